#pragma once
// Sits on the main camera's object and puts the camera where the virtual camera in charge wants
// it. When another virtual camera takes charge, position, rotation and field of view blend from
// where the camera is to the new one's (moving) pose over `_blendTime` seconds, eased in and out;
// the very first one is cut to. Camera-shake impulses are added on top. With no virtual camera
// enabled the camera stays where it is.

#include <glm/vec3.hpp>

#include "platform/Component.h"
#include "platform/VirtualCamera.h"

namespace lootvale::platform {

class CameraBrain : public Component {
public:
    Ref<VirtualCamera> ActiveVirtualCamera() const { return _active; }
    bool IsBlending() const { return _blending; }
    // 0 at the start of a blend, 1 when it is done (and when there is none).
    float BlendProgress() const;

    // Places the camera for this frame; the camera system calls it after the virtual cameras moved.
    void LateStep(VirtualCamera* inCharge);

    void OnEnable() override;
    void OnDisable() override;

    float _blendTime = 2;           // seconds; 0 cuts
    bool _ignoreTimeScale = false;  // blend in real time

private:
    Ref<VirtualCamera> _active;
    CameraPose _from;
    float _elapsed = 0;
    bool _blending = false;
    bool _placed = false;       // a virtual camera has placed the camera before
    glm::vec3 _shake{0, 0, 0};  // offset added last frame, taken off before placing again
};

}  // namespace lootvale::platform
