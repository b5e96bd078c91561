/*
 * Passes the current weapon template to the attacker on the same object as soon as the component
 * is created.
 */
#include "combat/WeaponManager.h"

#include "combat/Attacker.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"

namespace lootvale::core::weapons {

void WeaponManager::OnCreate() {
    Attacker = GetComponent<character::attacks::Attacker>();
    LoadWeapon();
    AddItem();
}

// If the attacker or the template is missing, an error is logged and neither setter runs, so the
// attacker keeps the data and attack type it had.
void WeaponManager::LoadWeapon() {
    character::attacks::Attacker* attacker = Attacker.Get();
    if (!attacker) {
        platform::Log::Error(Object().Name() + ": " + TypeName() + " needs an Attacker on the same object");
        return;
    }
    if (!CurrentWeaponTemplate) {
        platform::Log::Error(Object().Name() + ": " + TypeName() + ".CurrentWeaponTemplate is null");
        return;
    }
    // Data before kind: a long-range attack takes the projectile when it is built.
    attacker->SetAttackData(*CurrentWeaponTemplate);
    attacker->SetAttackType(CurrentWeaponTemplate->Type());
}

}  // namespace lootvale::core::weapons
