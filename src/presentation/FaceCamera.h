#pragma once
// The one facing rule shared by Billboard and ToCameraRotator.

#include "platform/Handle.h"

namespace lootvale::platform {
class Camera;
class Transform;
class World;
}  // namespace lootvale::platform

namespace lootvale::presentation {

// Gives `transform` the forward of `camera` (found again as the main camera when it has gone).
// Nothing when there is no transform or no camera.
void FaceCameraForward(platform::World& world, platform::Ref<platform::Camera>& camera,
                       const platform::Ref<platform::Transform>& transform);

}  // namespace lootvale::presentation
