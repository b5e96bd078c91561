#pragma once
// An actor's weapon holder: hands its current weapon template to the attacker on the same object
// at creation (LoadWeapon, then AddItem) and again whenever the weapon changes.

#include <memory>

#include "combat/Weapon.h"
#include "combat/WeaponTemplate.h"
#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::core::character::attacks {
class Attacker;
}

namespace lootvale::core::weapons {

class WeaponManager : public platform::Component {
public:
    ~WeaponManager() override = 0;

    // The weapon in use; the content value is the starting weapon and must be set.
    std::shared_ptr<WeaponTemplate> CurrentWeaponTemplate;

    // The visible weapon model in use; empty for enemies. (A subclass that declares its own
    // SetWeapon overload hides this one: call WeaponManager::SetWeapon.)
    const platform::Ref<weapons::Weapon>& Weapon() const { return _weapon; }
    void SetWeapon(platform::Ref<weapons::Weapon> weapon) { _weapon = std::move(weapon); }
    const platform::Ref<character::attacks::Attacker>& GetAttacker() const { return Attacker; }

    // Creation step: Attacker = own attacker, then LoadWeapon(), then AddItem().
    void OnCreate() override;
    // Empty in every holder.
    virtual void AddItem() {}
    // Attacker.SetAttackData(CurrentWeaponTemplate), then Attacker.SetAttackType(its Type):
    // a new attack object every call (and a new projectile pool for a long-range weapon).
    virtual void LoadWeapon();

protected:
    platform::Ref<character::attacks::Attacker> Attacker;

private:
    platform::Ref<weapons::Weapon> _weapon;
};

inline WeaponManager::~WeaponManager() = default;

}  // namespace lootvale::core::weapons
