#include "presentation/FaceCamera.h"

#include "platform/Camera.h"
#include "platform/Transform.h"

namespace lootvale::presentation {

void FaceCameraForward(platform::World& world, platform::Ref<platform::Camera>& camera,
                       const platform::Ref<platform::Transform>& transform) {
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
    // to the screen wherever it stands.
    t->SetForward(cam->Forward());
}

}  // namespace lootvale::presentation
