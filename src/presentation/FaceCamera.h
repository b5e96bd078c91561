#pragma once
// The one facing rule shared by Billboard and ToCameraRotator.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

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

// The world rotation whose forward (+Z) is `forward` (not zero), with up as close to +Y as it gets.
glm::quat LookAlong(glm::vec3 forward);

}  // namespace lootvale::presentation
