#pragma once
// An attack is armed with a target and a damage value (ApplyTo) and lands when the launcher's
// Throw is raised by the animation's release frame. One per attacker at a time; plain object.

#include <cstdint>

#include "combat/AttackLauncher.h"
#include "combat/IAttackable.h"
#include "platform/Handle.h"

namespace lootvale::core::character::attacks {

class Attack {
public:
    // Follows `launcher`'s Throw from now until UnfollowAction (or destruction).
    explicit Attack(platform::Ref<AttackLauncher> launcher);
    virtual ~Attack();
    Attack(const Attack&) = delete;
    Attack& operator=(const Attack&) = delete;

    float RangeRadius() const { return _rangeRadius; }
    void SetRangeRadius(float radius) { _rangeRadius = radius; }
    const platform::Ref<interfaces::IAttackable>& Attackable() const { return _attackable; }
    void SetAttackable(platform::Ref<interfaces::IAttackable> attackable) { _attackable = std::move(attackable); }
    int Damage() const { return _damage; }

    // The blow itself; empty here.
    virtual void ApplyAttack(const platform::Ref<interfaces::IAttackable>& attackable, int damage) {}
    // Arms the attack: only the last arming before a release frame counts. Hits nothing yet.
    virtual void ApplyTo(const platform::Ref<interfaces::IAttackable>& attackable, int i);

    // Stops following the launcher; the attacker calls it before replacing this attack.
    void UnfollowAction();
    bool Following() const { return _throwSubscription != 0; }

protected:
    platform::Ref<interfaces::IAttackable> _attackable;
    int _damage = 0;
    platform::Ref<AttackLauncher> _attackLauncher;

private:
    void AttackLauncher_OnThrow();

    float _rangeRadius = 0;
    uint64_t _throwSubscription = 0;
};

}  // namespace lootvale::core::character::attacks
