/*
 * Moves a virtual camera's object to its wanted pose, keeps a copy of that pose, and enters the
 * camera in the world's CameraSystem while it is enabled.
 */
#include "platform/VirtualCamera.h"

#include "platform/Camera.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace lootvale::platform {

const CameraPose& VirtualCamera::UpdatePose() {
    Transform& t = GetTransform();
    // Position comes before rotation, because LookAt turns the object from where it now stands.
    if (Transform* follow = _follow.Get()) t.SetPosition(follow->Position() + _offset);
    if (Transform* target = _lookAt.Get()) t.LookAt(target->Position());
    _pose.position = t.Position();
    _pose.rotation = t.Rotation();
    _pose.fieldOfView = _fieldOfView;
    return _pose;
}

void VirtualCamera::OnEnable() {
    GetWorld().Service<CameraSystem>().Add(*this);
    UpdatePose();
}

void VirtualCamera::OnDisable() {
    if (auto* system = GetWorld().FindService<CameraSystem>()) system->Remove(*this);
}

}  // namespace lootvale::platform
