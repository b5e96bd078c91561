#pragma once
// Same rule as Billboard, for objects outside the game's groups: the object's forward takes the
// main camera's forward, at the first frame and after every frame while `_updateRotation` is set.

#include "platform/Component.h"
#include "platform/Handle.h"
#include "presentation/FaceCamera.h"

namespace lootvale::game {
void RegisterPresentationTypes();
}
namespace lootvale::platform {
class Camera;
class Transform;
}  // namespace lootvale::platform

namespace lootvale {

class ToCameraRotator : public platform::Component {
public:
    void OnFirstFrame() override;
    void OnAfterUpdate() override;

    // Turns the object now; nothing while the scene has no camera.
    void RefreshRotation();

    bool UpdateRotation() const { return _updateRotation; }
    void SetUpdateRotation(bool on) { _updateRotation = on; }

private:
    friend void lootvale::game::RegisterPresentationTypes();

    bool _updateRotation = false;  // turn once only unless content asks
    platform::Ref<platform::Camera> _camera;
    platform::Ref<platform::Transform> _transform;
    presentation::FacingMemo _facing;
};

}  // namespace lootvale
