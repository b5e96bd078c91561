/*
 * Places the aim point on each update: over the current target if there is one, otherwise ahead of
 * the model.
 */
#include "characters/AimManager.h"

#include "platform/SceneObject.h"
#include "platform/Transform.h"

namespace lootvale {

void AimManager::OnCreate() {
    if (GetTransform().ChildCount() > 0)
        _transform = platform::Ref<platform::Transform>(GetTransform().GetChild(0));
}

void AimManager::OnUpdate() {
    platform::Transform* aim = _aimPoint.Get();
    if (!aim) return;
    if (platform::Transform* target = _currentTarget.Get()) {
        const glm::vec3 p = target->Position();
        // The target's own height is dropped, so a target at (4, 2, 5) gives (4, 0.8, 5).
        aim->SetPosition({p.x, kAimHeight, p.z});
        return;
    }
    // Without a model the actor's own forward stands in for it.
    const glm::vec3 forward = _transform ? _transform->Forward() : GetTransform().Forward();
    // An actor at the origin facing (0, 0, 1) aims at (0, 0.8, 3).
    aim->SetPosition(GetTransform().Position() + kAimDistance * forward + glm::vec3(0.0f, kAimHeight, 0.0f));
}

}  // namespace lootvale
