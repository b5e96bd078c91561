#pragma once
// Keeps an aim point in front of an actor's model, or over its current target at a fixed height.

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::game {
void RegisterCharacterTypes();
}
namespace lootvale::platform {
class Transform;
}

namespace lootvale {

class AimManager : public platform::Component {
public:
    static constexpr float kAimHeight = 0.8f;
    static constexpr float kAimDistance = 3.0f;

    void OnCreate() override;
    void OnUpdate() override;

    // May be empty: the aim point then stays ahead of the model.
    void SetCurrentTarget(platform::Ref<platform::Transform> target) { _currentTarget = target; }
    platform::Ref<platform::Transform> CurrentTarget() const { return _currentTarget; }

private:
    friend void lootvale::game::RegisterCharacterTypes();

    platform::Ref<platform::Transform> _currentTarget;
    platform::Ref<platform::Transform> _aimPoint;
    platform::Ref<platform::Transform> _transform;
};

}  // namespace lootvale
