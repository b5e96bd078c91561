#pragma once
// A weapon as data: damage, cooldown, melee or long range, the projectile a long-range weapon
// fires and the attack animation to play. Its `id` is the weapon id the player's choice uses.

#include "combat/AttackTypes.h"
#include "items/ItemData.h"
#include "platform/Content.h"

namespace lootvale::game {
void RegisterCombatTypes();
}

namespace lootvale::core::weapons {

class WeaponTemplate : public items::ItemData {
public:
    // Which attack trigger to set: 0 sword, 1 bow, 2 crossbow, 3 glaive, 4 enemy.
    int AttackAnimationId() const { return _attackAnimationId; }
    character::attacks::AttackTypes Type() const { return _type; }
    // Fired by a long-range weapon; ignored by melee weapons.
    const platform::TemplateRef& Projectile() const { return _projectile; }
    int Damage() const { return _damage; }
    float AttackCooldown() const { return _attackCooldown; }

    // For content built in code (tests, tools); the game only reads templates.
    void Set(int attackAnimationId, character::attacks::AttackTypes type, platform::TemplateRef projectile, int damage,
             float attackCooldown) {
        _attackAnimationId = attackAnimationId;
        _type = type;
        _projectile = std::move(projectile);
        _damage = damage;
        _attackCooldown = attackCooldown;
    }

private:
    friend void lootvale::game::RegisterCombatTypes();

    int _attackAnimationId = 0;
    character::attacks::AttackTypes _type = character::attacks::AttackTypes::Melee;
    platform::TemplateRef _projectile;
    int _damage = 0;
    float _attackCooldown = 0;
};

}  // namespace lootvale::core::weapons
