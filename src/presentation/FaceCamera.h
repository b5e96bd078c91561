#pragma once
// The one facing rule shared by Billboard and ToCameraRotator.

#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/Handle.h"

namespace lootvale::platform {
class Camera;
class Transform;
class World;
}  // namespace lootvale::platform

namespace lootvale::presentation {

// What a label turned every frame remembers of its last turn. Every enemy's bar turns every
// frame and most enemies stand still: with nothing changed since, the turn would set the same
// rotation again.
struct FacingMemo {
    uint64_t turnStamp = 0;      // change stamp taken after the label's last turn (0: none yet)
    glm::quat look{1, 0, 0, 0};  // the world rotation it was given then
};

// Gives `transform` the forward of `camera` (found again as the main camera when it has gone).
// Nothing when there is no transform or no camera. Skips setting the rotation when neither it nor
// the label changed since the last call with `memo` (the result is the same).
void FaceCameraForward(platform::World& world, platform::Ref<platform::Camera>& camera,
                       const platform::Ref<platform::Transform>& transform, FacingMemo& memo);

// The world rotation whose forward (+Z) is `forward` (not zero), with up as close to +Y as it gets.
glm::quat LookAlong(glm::vec3 forward);

}  // namespace lootvale::presentation
