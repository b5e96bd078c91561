#pragma once
// A camera position the brain can follow. Enabled virtual cameras compete by `_priority`; of
// equal ones the one enabled last is in charge. Each frame it computes its desired pose and
// moves its own object there: at `_follow`'s position plus `_offset` (world axes), or where its
// object stands; turned toward `_lookAt`, or as its object is turned.

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/Component.h"
#include "platform/Transform.h"

namespace lootvale::platform {

struct CameraPose {
    glm::vec3 position{0, 0, 0};
    glm::quat rotation{1, 0, 0, 0};
    float fieldOfView = 60;
};

class VirtualCamera : public Component {
public:
    int Priority() const { return _priority; }
    void SetPriority(int priority) { _priority = priority; }
    // The pose computed by the last UpdatePose().
    const CameraPose& Pose() const { return _pose; }
    // Computes the desired pose now and moves the object there. The camera system calls it each frame.
    const CameraPose& UpdatePose();
    // Order of the last enabling among all virtual cameras of the world (higher is later).
    uint64_t EnableSerial() const { return _enableSerial; }

    void OnEnable() override;
    void OnDisable() override;

    int _priority = 10;
    Ref<Transform> _follow;
    Ref<Transform> _lookAt;
    glm::vec3 _offset{0, 0, 0};
    float _fieldOfView = 60;

private:
    friend class CameraSystem;
    CameraPose _pose;
    uint64_t _enableSerial = 0;
};

}  // namespace lootvale::platform
