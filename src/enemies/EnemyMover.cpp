/*
 * Steers an enemy with one target handle, written by the scan callbacks and read every update. An
 * entry sets the target, an exit clears it, and HandleMoving turns it into a movement vector for
 * the enemy's MovementsManager. Without an enemy or a MovementsManager no movement is passed on.
 */
#include "enemies/EnemyMover.h"

#include <glm/geometric.hpp>

#include "characters/MovementsManager.h"
#include "enemies/Enemy.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "platform/World.h"

namespace lootvale::core::enemies {

void EnemyMover::OnCreate() {
    _enemy = GetComponent<Enemy>();
    if (!_enemy) platform::Log::Error(Object().Path() + ": EnemyMover needs an Enemy on the same object");
    ObjectsHandler::OnCreate();
}

void EnemyMover::ObjectAdded(const platform::Ref<platform::Collider>& item) {
    ObjectsHandler::ObjectAdded(item);
    // A later entry replaces the current target, so the chase follows the newest arrival, not the
    // nearest.
    if (platform::Collider* collider = item.Get()) _target = platform::Ref<platform::Transform>(&collider->GetTransform());
}

void EnemyMover::ObjectRemoved(const platform::Ref<platform::Collider>& item) {
    ObjectsHandler::ObjectRemoved(item);
    // Whichever collider left: the enemy waits for the next entry rather than picking another.
    _target.Reset();
}

void EnemyMover::HandleMoving() {
    Enemy* enemy = _enemy.Get();
    if (!enemy) return;
    character::MovementsManager* movement = enemy->MovementsManager().Get();
    if (!movement) return;
    glm::vec3 move(0.0f);
    if (const platform::Transform* target = _target.Get(); target && CheckDistance(*target)) move = GetDirection(*target);
    // The direction has length 1, so a 0.02 s frame passes a vector of length 0.02.
    movement->Move(move * GetWorld().Clock().deltaTime);
}

bool EnemyMover::CheckDistance(const platform::Transform& target) const {
    const float range = _enemy ? _enemy->AttackRange() : 0.0f;
    const glm::vec3 d = target.Position() - GetTransform().Position();
    // Comparing squares avoids a square root. With range 2, a target 2 away gives 4 > 4, false, so
    // the enemy stops exactly at the range; at 3 away, 9 > 4 keeps it walking.
    return glm::dot(d, d) > range * range;
}

glm::vec3 EnemyMover::GetDirection(const platform::Transform& target) const {
    const glm::vec3 d = target.Position() - GetTransform().Position();
    const float length = glm::length(d);
    // Normalising a zero vector gives NaN, which would poison the body's position.
    return length > 0.0f ? d / length : glm::vec3(0.0f);
}

}  // namespace lootvale::core::enemies
