/*
 * Fetches camera and transform at the first frame and leaves the turning to FaceCameraForward,
 * which may replace `_camera` and uses `_facing` to skip turns that change nothing.
 */
#include "presentation/Billboard.h"

#include "platform/Camera.h"
#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "presentation/FaceCamera.h"

namespace lootvale::core::custom_components {

void Billboard::OnFirstFrame() {
    _camera = platform::Camera::Main(GetWorld());
    _transform = &GetTransform();
    RefreshRotation();
}

void Billboard::OnAfterUpdate() {
    if (_updateRotation) RefreshRotation();
}

void Billboard::RefreshRotation() { presentation::FaceCameraForward(GetWorld(), _camera, _transform, _facing); }

}  // namespace lootvale::core::custom_components
