#pragma once
// Walks its enemy toward what its own scan (the sight radius, separate from the attack range)
// last reported entering, until that is within the enemy's attack range. Any report of something
// leaving stops the chase until the scan next reports something entering.
//
// Needs an Enemy on the same object.

#include <glm/vec3.hpp>

#include "combat/ObjectsHandler.h"
#include "platform/Handle.h"

namespace lootvale::game {
void RegisterEnemyTypes();
}
namespace lootvale::platform {
class Transform;
}

namespace lootvale::core::enemies {

class Enemy;

class EnemyMover : public object_handler::ObjectsHandler {
public:
    // Finds the enemy, then starts the scan (its first scan runs in here).
    void OnCreate() override;
    void OnUpdate() override { HandleMoving(); }

    // One chase step: toward the target while it is beyond attack range, otherwise a zero move,
    // scaled by the frame time. The zero move is passed too, so the body stops at once.
    void HandleMoving();
    // True when `target` is strictly farther than the enemy's attack range.
    bool CheckDistance(const platform::Transform& target) const;
    // Unit vector from here to `target`, vertical axis included; zero when they coincide.
    glm::vec3 GetDirection(const platform::Transform& target) const;

    const platform::Ref<platform::Transform>& Target() const { return _target; }

protected:
    void ObjectAdded(const platform::Ref<platform::Collider>& item) override;
    void ObjectRemoved(const platform::Ref<platform::Collider>& item) override;

private:
    friend void lootvale::game::RegisterEnemyTypes();

    platform::Ref<Enemy> _enemy;
    platform::Ref<platform::Transform> _target;
};

}  // namespace lootvale::core::enemies
