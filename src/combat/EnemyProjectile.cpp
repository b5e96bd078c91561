/*
 * Contact with the player is kept as one flag, changed only when the other collider's own object
 * has a Player component; other colliders leave it alone.
 */
#include "combat/EnemyProjectile.h"

#include "characters/Player.h"
#include "platform/Collider.h"
#include "platform/SceneObject.h"

namespace lootvale::core::items::projectiles {

void EnemyProjectile::OnTriggerEnter(platform::Collider& other) {
    if (other.Object().GetComponent<player::Player>()) _targetIsHere = true;
}

void EnemyProjectile::OnTriggerExit(platform::Collider& other) {
    if (other.Object().GetComponent<player::Player>()) _targetIsHere = false;
}

}  // namespace lootvale::core::items::projectiles
