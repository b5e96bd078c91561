#pragma once
// The player's weapon holder: knows every weapon template the hero can hold, selects the one in
// hand by weapon id, marks the matching bag entry as equipped, hands the weapon to the attacker
// and shows its model in the hero's hand. SetWeapon is the one way the weapon in hand changes.

#include <memory>
#include <vector>

#include "combat/WeaponManager.h"
#include "combat/WeaponTemplate.h"
#include "equipment/ItemViewContainer.h"
#include "platform/Handle.h"

namespace lootvale::game {
void RegisterWeaponViewTypes();
}
namespace lootvale::core::player {
class Inventory;
}

namespace lootvale::core::weapons {

class PlayersWeaponManager : public WeaponManager {
public:
    const std::vector<std::shared_ptr<WeaponTemplate>>& WeaponTemplates() const { return _weaponTemplates; }
    const std::vector<WeaponViewContainer>& WeaponViewContainers() const { return _weaponViewContainers; }
    const platform::Ref<player::Inventory>& GetInventory() const { return _inventory; }

    // Takes the first template whose id is `weaponId` and, when `itemId` >= 0, makes that bag entry
    // the equipped one; then reloads the weapon in any case (an unknown id re-applies the current one).
    void SetWeapon(int weaponId, int itemId);
    // The base step (attacker takes the template), then the model of the current template.
    void LoadWeapon() override;
    // Shows every model whose id is `id` and hides the others; Weapon becomes the last shown
    // model's Weapon component. No match: all hidden, Weapon unchanged.
    void SetView(int id);
    void AddItem() override {}

    void OnCreate() override;

    // For set-ups built in code.
    void SetUp(std::vector<std::shared_ptr<WeaponTemplate>> templates, std::vector<WeaponViewContainer> views,
               platform::Ref<player::Inventory> inventory) {
        _weaponTemplates = std::move(templates);
        _weaponViewContainers = std::move(views);
        _inventory = std::move(inventory);
    }

private:
    friend void lootvale::game::RegisterWeaponViewTypes();

    std::vector<std::shared_ptr<WeaponTemplate>> _weaponTemplates;
    std::vector<WeaponViewContainer> _weaponViewContainers;
    platform::Ref<player::Inventory> _inventory;
};

}  // namespace lootvale::core::weapons
