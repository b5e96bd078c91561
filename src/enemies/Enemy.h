#pragma once
// Base of the enemy kinds: a Character that can be attacked, and whose death plays out as
// animation, loot, removal from the dungeon's count, then (after _disableTime) a camera shake,
// the death effect left where the enemy stood, and the enemy hidden (never destroyed).
//
// Companions on the same object besides the Character ones: EnemyLootDropper,
// EnemyWeaponManager and an ImpulseSource.

#include <glm/vec3.hpp>

#include "characters/Character.h"
#include "combat/IAttackable.h"
#include "platform/Handle.h"

namespace lootvale::game {
void RegisterEnemyTypes();
}
namespace lootvale::platform {
class ImpulseSource;
class ParticleEffect;
}  // namespace lootvale::platform
namespace lootvale::core::containers {
class EnemyLootDropper;
}

namespace lootvale::core::enemies {

class Enemy : public character::Character, public interfaces::IAttackable {
public:
    ~Enemy() override = 0;  // abstract: MeleeEnemy and LongRangeEnemy are the kinds

    // Takes the impulse source, the loot dropper and the weapon holder of its own object.
    void Initialize() override;
    // Character's death, the loot, no more turning, "Disable" after _disableTime, and out of the
    // dungeon's count at once. Runs once (Vitality raises Death once).
    void Death() override;
    // The end of the death sequence, run by name as a delayed call: shake, death effect moved out
    // and played, own object deactivated.
    void Disable();

    // IAttackable
    glm::vec3 Position() const override;
    platform::Transform& Transform() const override;
    // True from the moment of death on, not only once the enemy is hidden.
    bool WasDisabled() const override;
    void GetAttack(int damage) override { Character::GetAttack(damage); }

    platform::Ref<containers::EnemyLootDropper> EnemyLootDropper() const { return _enemyLootDropper; }
    void SetEnemyLootDropper(platform::Ref<containers::EnemyLootDropper> d) { _enemyLootDropper = d; }
    float DisableTime() const { return _disableTime; }

private:
    friend void lootvale::game::RegisterEnemyTypes();

    float _disableTime = 0;
    platform::Ref<platform::ParticleEffect> _deadParticle;
    platform::Ref<containers::EnemyLootDropper> _enemyLootDropper;
    platform::Ref<platform::ImpulseSource> _impulseSource;
};

inline Enemy::~Enemy() = default;

}  // namespace lootvale::core::enemies
