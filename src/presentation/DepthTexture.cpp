/*
 * Looks for the camera once, at the first frame; without one, nothing is requested.
 */
#include "presentation/DepthTexture.h"

#include "platform/Camera.h"
#include "platform/SceneObject.h"

namespace lootvale {

void DepthTexture::OnFirstFrame() {
    cam = GetComponent<platform::Camera>();
    if (platform::Camera* c = cam.Get()) c->SetDepthTexture(true);
}

}  // namespace lootvale
