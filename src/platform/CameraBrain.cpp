#include "platform/CameraBrain.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "platform/Camera.h"
#include "platform/CameraShake.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace lootvale::platform {

float CameraBrain::BlendProgress() const {
    if (!_blending || _blendTime <= 0) return 1;
    return std::clamp(_elapsed / _blendTime, 0.0f, 1.0f);
}

void CameraBrain::LateStep(VirtualCamera* inCharge) {
    Transform& t = GetTransform();
    Ref<Camera> camera = GetComponent<Camera>();
    // Take last frame's shake off first, so shakes never accumulate into the placement.
    const CameraPose current{t.Position() - _shake, t.Rotation(), camera ? camera->FieldOfView() : 60.0f};

    if (inCharge != _active.Get()) {
        _active = Ref<VirtualCamera>(inCharge);
        _elapsed = 0;
        // A switch blends from wherever the camera is now, which may be the middle of a blend.
        _blending = inCharge && _placed && _blendTime > 0;
        _from = current;
    }

    CameraPose pose = current;
    if (inCharge) {
        const CameraPose& target = inCharge->Pose();
        pose = target;
        if (_blending) {
            const World& w = GetWorld();
            _elapsed += _ignoreTimeScale ? w.Clock().unscaledDeltaTime : w.Clock().deltaTime;
            const float u = std::clamp(_elapsed / _blendTime, 0.0f, 1.0f);
            const float k = u * u * (3 - 2 * u);
            pose.position = glm::mix(_from.position, target.position, k);
            pose.rotation = glm::slerp(_from.rotation, target.rotation, k);
            pose.fieldOfView = _from.fieldOfView + (target.fieldOfView - _from.fieldOfView) * k;
            if (u >= 1) _blending = false;
        }
        _placed = true;
    }

    _shake = GetWorld().Service<CameraImpulses>().Offset();
    t.SetPosition(pose.position + _shake);
    t.SetRotation(pose.rotation);
    if (camera) camera->SetFieldOfView(pose.fieldOfView);
}

void CameraBrain::OnEnable() { GetWorld().Service<CameraSystem>().Add(*this); }

void CameraBrain::OnDisable() {
    if (auto* system = GetWorld().FindService<CameraSystem>()) system->Remove(*this);
    // Leave the camera where it was placed, without the shake.
    GetTransform().SetPosition(GetTransform().Position() - _shake);
    _shake = glm::vec3(0);
}

}  // namespace lootvale::platform
