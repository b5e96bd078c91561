#pragma once
// Strikes on its own: a detection scan keeps the attackable things in range, and once per weapon
// cooldown, while the actor stands still, a pass drops the disabled ones, aims, arms the current
// attack and starts the weapon's attack animation, whose release frame delivers the blow.
// Weapon values come from WeaponManager::LoadWeapon (SetAttackData, then SetAttackType).
//
// On the object, put the Character and the weapon holder before the Attacker: the attacker's first
// scan and first pass run inside its creation step, and only then do they already have the
// weapon's scan radius and attack and the character's animation.

#include <memory>
#include <vector>

#include "combat/Attack.h"
#include "combat/AttackLauncher.h"
#include "combat/AttackTypes.h"
#include "combat/IAttackable.h"
#include "combat/ObjectsHandler.h"
#include "platform/Content.h"

namespace lootvale {
class AimManager;
}
namespace lootvale::core::character {
class Character;
}
namespace lootvale::core::weapons {
class WeaponTemplate;
}

namespace lootvale::core::character::attacks {

class Attacker : public object_handler::ObjectsHandler {
public:
    // The launcher of the actor's model; its Throw delivers the armed blow.
    platform::Ref<AttackLauncher> attackLauncher;

    // Creation step: the scan starts (first scan at once), the character is fetched, the attack
    // routine starts (first pass at once).
    void OnCreate() override;
    void OnUpdate() override;

    // Copies projectile, animation id, damage and cooldown. Must run before SetAttackType.
    void SetAttackData(const weapons::WeaponTemplate& weaponTemplate);
    // Builds the attack of that kind (the old one stops following the launcher) and the scan
    // area: the matching sphere's radius, or the attack's reach (3 melee, 5 long range) without one.
    void SetAttackType(AttackTypes type);
    // Stops the attack routine, if one was started.
    void StopAttack();
    // Stops turning toward the target.
    void StopLooking() { _rotateToTarget = false; }
    // Turns the actor to face the most recently found collider, if any.
    void LookAtTarget();

    const std::vector<platform::Ref<interfaces::IAttackable>>& Attackables() const { return _attackables; }
    Attack* CurrentAttack() const { return _attack.get(); }
    const platform::Ref<platform::Transform>& Target() const { return _target; }
    int Damage() const { return _damage; }
    float AttackCooldown() const { return _attackCooldown; }
    int AttackAnimationId() const { return _attackAnimationId; }
    bool RotateToTarget() const { return _rotateToTarget; }

protected:
    void ObjectAdded(const platform::Ref<platform::Collider>& item) override;
    void ObjectRemoved(const platform::Ref<platform::Collider>& item) override;

private:
    friend void lootvale::game::RegisterCombatTypes();

    platform::Routine AttackLoop();
    bool CharacterMoving() const;
    void SetTrailActive(bool active) const;
    void ClearAim() const;

    platform::Ref<platform::Transform> _gunpoint;
    platform::Ref<platform::SphereCollider> _longRangeArea;
    platform::Ref<platform::SphereCollider> _meleeArea;
    platform::Ref<AimManager> _aimManager;
    std::vector<platform::Ref<interfaces::IAttackable>> _attackables;
    std::unique_ptr<Attack> _attack;
    platform::RoutineHandle _attackRoutine;
    platform::Ref<character::Character> _character;
    platform::Ref<platform::Transform> _target;
    int _attackAnimationId = 0;
    platform::TemplateRef _projectile;
    int _damage = 0;
    float _attackCooldown = 0;
    bool _rotateToTarget = false;
};

}  // namespace lootvale::core::character::attacks
