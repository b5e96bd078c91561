#pragma once
// Asks the camera on its own object to render a depth texture (for the scene's shaders).

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::platform {
class Camera;
}

namespace lootvale {

class DepthTexture : public platform::Component {
public:
    void OnFirstFrame() override;

    // The camera on this object, found at the first frame.
    const platform::Ref<platform::Camera>& Cam() const { return cam; }

private:
    platform::Ref<platform::Camera> cam;
};

}  // namespace lootvale
