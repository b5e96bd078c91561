/*
 * Registers the enemy components with their base types, so both concrete kinds are declared as
 * derived from Enemy and the mover from ObjectsHandler. Enemy's private fields and its delayed
 * method are bound once, on the base.
 */
#include "combat/ObjectsHandler.h"
#include "enemies/Enemy.h"
#include "enemies/EnemyMover.h"
#include "enemies/LongRangeEnemy.h"
#include "enemies/MeleeEnemy.h"
#include "game/GameModule.h"
#include "platform/Content.h"
#include "platform/ParticleEffect.h"
#include "platform/Reflection.h"

namespace lootvale::game {

void RegisterEnemyTypes() {
    using namespace core::enemies;
    using core::character::Character;
    using core::object_handler::ObjectsHandler;
    using platform::TypeRegistry;

    // "Disable" is the name Enemy::Death hands to Invoke; changing it here alone would leave dead
    // enemies visible.
    TypeRegistry::Component<Enemy, Character>("Enemy")
        .Field("_disableTime", &Enemy::_disableTime)
        .Field("_deadParticle", &Enemy::_deadParticle)
        .Method("Disable", &Enemy::Disable);
    TypeRegistry::Component<MeleeEnemy, Enemy>("MeleeEnemy");
    TypeRegistry::Component<LongRangeEnemy, Enemy>("LongRangeEnemy");

    TypeRegistry::Component<EnemyMover, ObjectsHandler>("EnemyMover");
}

}  // namespace lootvale::game
