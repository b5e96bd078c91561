#include "presentation/FaceCamera.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/Camera.h"
#include "platform/Transform.h"

namespace lootvale::presentation {

void FaceCameraForward(platform::World& world, platform::Ref<platform::Camera>& camera,
                       const platform::Ref<platform::Transform>& transform, FacingMemo& memo) {
    // The camera of a scene can be replaced (a new scene's camera, a camera switched off); a
    // label should keep facing whichever camera now draws.
    if (!camera || !camera->IsActiveAndEnabled()) {
        platform::Ref<platform::Camera> main = platform::Camera::Main(world);
        if (main) camera = main;
    }
    platform::Camera* cam = camera.Get();
    platform::Transform* t = transform.Get();
    if (!cam || !t) return;
    // The camera's viewing direction, not the direction toward it: every label stays parallel
    // to the screen wherever it stands. The rotation is set straight from the direction (what
    // SetForward does), without working out where the label stands first: every enemy's bar
    // turns every frame, and its place costs two walks up the hierarchy. The camera is placed
    // again every frame as it follows the hero, so its forward is read every time.
    const glm::vec3 forward = cam->Forward();
    if (glm::dot(forward, forward) < 1e-12f) return;
    const glm::quat look = LookAlong(forward);
    // Neither the label nor a parent changed since its last turn to this same rotation: setting it
    // again would compute the same local rotation.
    if (memo.turnStamp != 0 && memo.look == look && !t->ChangedSince(memo.turnStamp)) return;
    t->SetRotation(look);
    memo.look = look;
    memo.turnStamp = platform::Transform::TakeChangeStamp();
}

glm::quat LookAlong(glm::vec3 forward) {
    // Every label of a crowd asks with the same camera direction in a frame: work it out once.
    static thread_local glm::vec3 lastForward{0, 0, 0};
    static thread_local glm::quat lastLook{1, 0, 0, 0};
    if (forward == lastForward) return lastLook;
    glm::vec3 dir = glm::normalize(forward);
    glm::vec3 up{0, 1, 0};
    if (std::abs(glm::dot(dir, up)) > 0.9999f) up = {0, 0, 1};
    // quatLookAtLH: forward is +Z, matching Transform::Forward().
    lastForward = forward;
    lastLook = glm::quatLookAtLH(dir, up);
    return lastLook;
}

}  // namespace lootvale::presentation
