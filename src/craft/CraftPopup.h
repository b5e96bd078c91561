#pragma once
// The craft screen of the smithy. The bag's items fill a grid of bag slots; the player taps two
// of them into the ingredient slots and presses craft. The fee is paid first, whatever follows;
// then the first item asset (in load order) whose recipe matches the two items' weapon ids, in
// either order, is the product: the ingredients leave the bag, the product enters it equipped,
// goes into the hero's hand and is shown at the smithy.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/ElementIcon.h"
#include "platform/Handle.h"
#include "ui/Popup.h"

namespace lootvale::game {
void RegisterCraftTypes();
}
namespace lootvale::platform {
class Button;
class Image;
class Text;
class VirtualCamera;
}  // namespace lootvale::platform

namespace lootvale::core::ui {

class CraftItem;

class CraftPopup : public Popup {
public:
    static constexpr int _idFirstPos = 0;
    static constexpr int _idSecondPos = 1;
    static constexpr const char* _itemsPath = "Items/Base/";

    // Shows the screen, loads the recipe book once, fills the bag slots.
    void Open() override;
    // Puts a bag slot's item into the first free ingredient slot. Ignored for a slot without an
    // item or already in an ingredient slot; refused with "All slots are busy" when both are full.
    void AddToSlot(CraftItem& item);
    // Empties the first (0) or the second (any other value) ingredient slot; nothing if empty.
    void RemoveFromSlot(int idPos);
    // Takes the fee when the coins cover it, then crafts if both ingredients form a recipe.
    void Craft();
    // The product's weapon id for the two ingredients, or -1 (also when one is missing).
    int CheckCraftAndReturnId() const;
    // Whether `id` (a recipe, any order) matches `items` (sorted ascending) over the recipe's own
    // length: a one-id recipe matches every pair whose smaller id is that id; an empty recipe, or
    // one longer than the pair, never matches.
    static bool GetCanCraft(std::span<const int32_t> id, std::span<const int32_t> items);
    // Removes both ingredients from the bag and adds the product `id`, equipped (saving the bag).
    void RemoveOldItemsAndAddNew(int id);
    // The craft button is clickable exactly when the coins cover the fee.
    void CheckCoins();
    // One bag slot per bag entry, in bag order, up to the bag size; later slots hold no item.
    void FillBagItems();
    // Loads every item asset under "Items/Base/" the first time, then picks out the orbs.
    void LoadCraftable();
    void ClearText();
    void ClearForeground();
    // The ingredient slot's empty picture, its element icon off.
    void SetDefaultBackground(int idPos);
    // The bag slot's element icon: the last orb of the item's element, or none.
    void SetSpriteEffect(CraftItem& item);
    // Closes the screen, gives the view back to the main camera, hides the crafted model and
    // empties both ingredient slots.
    void SetClose();

    int CraftCost() const { return _craftCost; }
    const platform::Ref<CraftItem>& First() const { return _first; }
    const platform::Ref<CraftItem>& Second() const { return _second; }
    const game::ItemAssets& CraftableItems() const { return _craftableItems; }
    const game::ItemAssets& Orbs() const { return _orbs; }

    void OnEnable() override;
    void OnFirstFrame() override;
    void OnDisable() override;

private:
    friend void lootvale::game::RegisterCraftTypes();

    platform::Ref<CraftItem>& SlotAt(int idPos) { return idPos == _idFirstPos ? _first : _second; }
    void FillIngredient(CraftItem& slot, platform::Image* picture, platform::Text* name, platform::Image* icon);
    void ReleaseIngredient(platform::Ref<CraftItem>& slot, platform::Image* icon);

    int _craftCost = 0;
    platform::Ref<platform::Button> _closeBtn;
    platform::Ref<platform::Button> _craftBtn;
    platform::Ref<platform::Button> _firstItemSlotBtn;
    platform::Ref<platform::Button> _secondItemSlotBtn;
    platform::Ref<platform::Image> _firstItem;
    platform::Ref<platform::Image> _secondItem;
    platform::Ref<platform::Image> _firstElementIco;
    platform::Ref<platform::Image> _secondElementIco;
    std::string _defaultFirstSlotSprite;
    std::string _defaultSecondSlotSprite;
    platform::Ref<platform::Text> _firstItemText;
    platform::Ref<platform::Text> _secondItemText;
    platform::Ref<platform::Text> _costText;
    platform::Ref<CraftItem> _first;
    platform::Ref<CraftItem> _second;
    platform::Ref<platform::VirtualCamera> _vcamera;  // not used by the logic
    std::vector<platform::Ref<CraftItem>> _craftItems;
    game::ItemAssets _orbs;
    game::ItemAssets _craftableItems;
};

}  // namespace lootvale::core::ui
