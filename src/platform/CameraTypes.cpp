/*
 * Registers the camera, virtual camera and brain components, tying each field name to the member
 * it stands for.
 */
#include "platform/Camera.h"
#include "platform/CameraBrain.h"
#include "platform/PlatformTypes.h"
#include "platform/Reflection.h"
#include "platform/VirtualCamera.h"

namespace lootvale::platform {

// The name strings are separate from the member pointers, so a member can be renamed in code while
// its registered name stays the same. A camera's render target is not among the fields; it is set
// through SetRenderTarget.
void RegisterCameraTypes() {
    TypeRegistry::Component<Camera>("Camera")
        .Field("_fieldOfView", &Camera::_fieldOfView)
        .Field("_near", &Camera::_near)
        .Field("_far", &Camera::_far)
        .Field("_isMain", &Camera::_isMain)
        .Field("_depthTexture", &Camera::_depthTexture);
    TypeRegistry::Component<VirtualCamera>("VirtualCamera")
        .Field("_priority", &VirtualCamera::_priority)
        .Field("_follow", &VirtualCamera::_follow)
        .Field("_lookAt", &VirtualCamera::_lookAt)
        .Field("_offset", &VirtualCamera::_offset)
        .Field("_fieldOfView", &VirtualCamera::_fieldOfView);
    TypeRegistry::Component<CameraBrain>("CameraBrain")
        .Field("_blendTime", &CameraBrain::_blendTime)
        .Field("_ignoreTimeScale", &CameraBrain::_ignoreTimeScale);
}

}  // namespace lootvale::platform
