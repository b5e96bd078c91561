#pragma once
// The tutorial's world-space arrow. After every frame it turns its object, about the vertical
// axis only, toward the target, and shows its first child (the arrow's picture) while there is a
// target and hides it while there is none. It never shows or hides its own object: where the arrow
// stands is the scene's business.

#include "platform/Component.h"
#include "platform/Handle.h"
#include "tutorial/IPointerTarget.h"

namespace lootvale::game {
void RegisterTutorialTypes();
}

namespace lootvale::core::pointer {

class Pointer : public platform::Component {
public:
    // The pointer of the current scene; set at creation, never cleared.
    static platform::Ref<Pointer> Instance;

    void OnCreate() override;
    void OnAfterUpdate() override;

    // Empty hides the arrow; the change shows at the next after-frame step. A target that is
    // destroyed reads as empty, so the arrow hides then too.
    void SetTarget(platform::Ref<interfaces::IPointerTarget> target) { _target = target; }
    platform::Ref<interfaces::IPointerTarget> Target() const { return _target; }

private:
    friend void lootvale::game::RegisterTutorialTypes();

    platform::Ref<interfaces::IPointerTarget> _target;
};

}  // namespace lootvale::core::pointer
