#pragma once
// The home screen: the bag's entries in a row of slots, the equipped one first; the player picks
// an entry and equips it as the weapon in hand (through PlayersWeaponManager::SetWeapon, which
// also marks the bag entry). Orbs and empty slots cannot be picked.

#include <vector>

#include "game/ElementIcon.h"
#include "platform/Handle.h"
#include "ui/Popup.h"

namespace lootvale::game {
void RegisterHomeTypes();
}
namespace lootvale::platform {
class Button;
}

namespace lootvale::core::ui {

class HomeItem;

class HomePopup : public Popup {
public:
    static constexpr const char* _itemsPath = "Items/Base/";

    // Shows the screen, then loads the orbs and fills the slots.
    void Open() override;
    // Each slot's button selects its slot.
    void InitItems();
    // Selects a slot holding a non-orb entry; the previous selection is unselected. The slot
    // already selected stays as it is.
    void SelectWeapon(HomeItem& item);
    // Puts the selected slot's entry in hand and moves the equipped marker to it. Nothing without
    // a selection, for the entry already equipped, or when no weapon answers to the entry's kind.
    void EquipWeapon();
    // Equipped entries first, then the rest in bag order, one per slot up to the bag size; later
    // slots hold nothing.
    void FillItems();
    // The slot's element icon: the last orb of the item's element in the orb list, or none.
    void SetSpriteEffect(HomeItem& item);
    // Fills the orb list once.
    void LoadItems();
    void SetClose();

    const platform::Ref<HomeItem>& LastSelectedItem() const { return _lastSelectedItem; }
    const platform::Ref<HomeItem>& LastEquippedItem() const { return _lastEquippedItem; }
    const game::ItemAssets& ItemsEffect() const { return _itemsEffect; }

    void OnFirstFrame() override;
    // Closing drops the selection: a reopened screen may show other entries in the same slots.
    void OnDisable() override;

private:
    friend void lootvale::game::RegisterHomeTypes();

    platform::Ref<platform::Button> _closeButton;
    platform::Ref<platform::Button> _equipButton;
    std::vector<platform::Ref<HomeItem>> _homeItems;
    platform::Ref<HomeItem> _lastSelectedItem;
    platform::Ref<HomeItem> _lastEquippedItem;
    game::ItemAssets _itemsEffect;
};

}  // namespace lootvale::core::ui
