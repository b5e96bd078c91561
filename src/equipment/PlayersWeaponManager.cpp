/*
 * Changes the weapon in the hero's hand. SetWeapon picks the template and equips the bag entry,
 * then LoadWeapon runs the base step and SetView switches the models, handing the shown model's
 * Weapon to the base class.
 */
#include "equipment/PlayersWeaponManager.h"

#include "combat/Weapon.h"
#include "economy/Inventory.h"
#include "platform/SceneObject.h"

namespace lootvale::core::weapons {

void PlayersWeaponManager::OnCreate() {
    // The bag sits on the same object; a set-up that forgot the link still marks entries.
    if (!_inventory) _inventory = GetComponent<player::Inventory>();
    WeaponManager::OnCreate();
}

void PlayersWeaponManager::SetWeapon(int weaponId, int itemId) {
    for (const auto& weaponTemplate : _weaponTemplates) {
        if (!weaponTemplate || weaponTemplate->id != weaponId) continue;
        if (auto* inventory = _inventory.Get()) inventory->SelectItem(itemId);
        CurrentWeaponTemplate = weaponTemplate;
        break;
    }
    LoadWeapon();
}

void PlayersWeaponManager::LoadWeapon() {
    WeaponManager::LoadWeapon();
    if (CurrentWeaponTemplate) SetView(CurrentWeaponTemplate->id);
}

void PlayersWeaponManager::SetView(int id) {
    for (const WeaponViewContainer& container : _weaponViewContainers) {
        if (container.ItemId() != id) {
            container.Disable();
            continue;
        }
        container.Enable();
        platform::Ref<weapons::Weapon> weapon;
        if (auto* view = container.View().Get()) weapon = view->GetComponentInChildren<weapons::Weapon>(true);
        // The base must be named: this class's SetWeapon(int, int) hides the one-argument version.
        // The weapon is null when the model is missing or has no Weapon, and that null is handed
        // on too.
        WeaponManager::SetWeapon(weapon);
    }
}

}  // namespace lootvale::core::weapons
