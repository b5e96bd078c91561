/*
 * Both callbacks turn the object through FaceCameraForward. It takes `_camera` by reference, so a
 * replacement camera found there is kept for later frames.
 */
#include "presentation/ToCameraRotator.h"

#include "platform/Camera.h"
#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "presentation/FaceCamera.h"

namespace lootvale {

void ToCameraRotator::OnFirstFrame() {
    _camera = platform::Camera::Main(GetWorld());
    _transform = &GetTransform();
    RefreshRotation();
}

void ToCameraRotator::OnAfterUpdate() {
    if (_updateRotation) RefreshRotation();
}

void ToCameraRotator::RefreshRotation() { presentation::FaceCameraForward(GetWorld(), _camera, _transform, _facing); }

}  // namespace lootvale
