/*
 * Runs the craft screen from opening to closing. Opening loads the item assets and puts the bag's
 * entries into the grid slots; a tap on one reaches AddToSlot, which points `_first` or `_second`
 * at that grid slot. Craft takes the fee, looks for a product by the two weapon ids, changes the
 * bag, redraws the grid and only then empties the ingredient slots. `_first` and `_second` refer
 * to grid slots, not bag entries, so refilling the grid changes the items they lead to. A filled
 * ingredient slot goes with `isSelected` on its grid slot, and both are reset together.
 */
#include "craft/CraftPopup.h"

#include <algorithm>
#include <array>
#include <string>

#include "buildings/Craft.h"
#include "characters/Player.h"
#include "craft/CraftItem.h"
#include "economy/Economy.h"
#include "economy/Inventory.h"
#include "equipment/PlayersWeaponManager.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Text.h"
#include "platform/VirtualCamera.h"
#include "presentation/MainVirtualCamera.h"
#include "ui/UiManager.h"

namespace lootvale::core::ui {

namespace {

// Null when either the player or its wallet is empty, so callers test one pointer for both cases.
player::Economy* WalletOf(const platform::Ref<player::Player>& p) {
    return p ? p->Economy().Get() : nullptr;
}

player::Inventory* BagOf(const platform::Ref<player::Player>& p) {
    return p ? p->Inventory().Get() : nullptr;
}

void SetText(const platform::Ref<platform::Text>& label, std::string text) {
    if (auto* t = label.Get()) t->SetText(std::move(text));
}

void SwitchOff(platform::Image* icon) {
    if (icon) icon->SetEnabled(false);
}

}  // namespace

void CraftPopup::OnEnable() { CheckCoins(); }

void CraftPopup::OnFirstFrame() {
    if (auto* b = _closeBtn.Get()) b->AddClickHandler(this, [this] { SetClose(); });
    if (auto* b = _craftBtn.Get()) b->AddClickHandler(this, [this] { Craft(); });
    if (auto* b = _firstItemSlotBtn.Get()) b->AddClickHandler(this, [this] { RemoveFromSlot(_idFirstPos); });
    if (auto* b = _secondItemSlotBtn.Get()) b->AddClickHandler(this, [this] { RemoveFromSlot(_idSecondPos); });
    ClearText();
    SetText(_costText, std::to_string(_craftCost));
}

void CraftPopup::OnDisable() {
    if (auto* picture = _firstItem.Get()) {
        picture->SetSprite(_defaultFirstSlotSprite);
        picture->SetNativeSize();
    }
    if (auto* picture = _secondItem.Get()) {
        picture->SetSprite(_defaultSecondSlotSprite);
        picture->SetNativeSize();
    }
    ClearText();
    // However the screen was closed, the ingredient slots now look empty; keep them so, or the
    // next opening would craft from slots the player cannot see.
    ReleaseIngredient(_first, _firstElementIco.Get());
    ReleaseIngredient(_second, _secondElementIco.Get());
}

void CraftPopup::Open() {
    Popup::Open();
    // Must come before FillBagItems, which picks each slot's element icon from `_orbs`.
    LoadCraftable();
    FillBagItems();
}

void CraftPopup::LoadCraftable() {
    // Assets are kept between openings; if the load gave none, the next opening tries again. The
    // orbs are picked out anew each time.
    if (_craftableItems.empty()) _craftableItems = game::LoadBaseItems(GetWorld(), "CraftPopup");
    _orbs = game::OnlyOrbs(_craftableItems);
}

void CraftPopup::FillBagItems() {
    const player::Inventory* bag = BagOf(player);
    if (!bag) return;
    const auto& entries = bag->Items();
    // The smaller of entry count and bag size: 12 entries with a size of 10 give 10. A negative
    // size is raised to 0 before the cast, as it would otherwise wrap to a huge unsigned number
    // and lift the limit.
    const size_t wanted = std::min(entries.size(), static_cast<size_t>(std::max(bag->MaxSize(), 0)));
    if (wanted > _craftItems.size())
        platform::Log::Error("CraftPopup on " + Object().Path() + ": " + std::to_string(_craftItems.size()) +
                             " slots in _craftItems are too few for the bag");
    for (size_t i = 0; i < _craftItems.size(); ++i) {
        CraftItem* slot = _craftItems[i].Get();
        if (!slot) continue;
        if (i >= wanted) {
            // A slot past the bag's end still named the entry it showed before, which may have
            // been crafted away or sold: picked, it would craft from an item no longer owned.
            slot->item.reset();
            SwitchOff(slot->elementIco.Get());
            continue;
        }
        slot->item = entries[i];
        if (auto* f = slot->foreground.Get()) f->SetSprite(entries[i]->miniSprite);
        SetSpriteEffect(*slot);
        if (auto* f = slot->foreground.Get()) f->SetNativeSize();
        slot->Object().SetActive(true);
    }
}

void CraftPopup::SetSpriteEffect(CraftItem& item) {
    const items::BaseItemData* orb = item.item ? game::LastElementOrb(*item.item, _orbs) : nullptr;
    game::ShowElementIcon(item.elementIco.Get(), orb);
}

// The first ingredient slot has priority: if it was emptied while the second is still filled, the
// next tap fills the first again. The `isSelected` test keeps one bag entry from serving as both
// ingredients.
void CraftPopup::AddToSlot(CraftItem& item) {
    if (!item.item || item.isSelected) return;
    if (!_first) {
        _first = platform::Ref<CraftItem>(&item);
        FillIngredient(item, _firstItem.Get(), _firstItemText.Get(), _firstElementIco.Get());
        return;
    }
    if (_second) {
        platform::Log::Info("All slots are busy");
        return;
    }
    _second = platform::Ref<CraftItem>(&item);
    FillIngredient(item, _secondItem.Get(), _secondItemText.Get(), _secondElementIco.Get());
}

// `slot.item` must not be null; AddToSlot checks it before calling. With no matching orb the icon
// is left as it is, which relies on it having been switched off when the ingredient slot was last
// emptied.
void CraftPopup::FillIngredient(CraftItem& slot, platform::Image* picture, platform::Text* name,
                                platform::Image* icon) {
    slot.isSelected = true;
    const items::BaseItemData& entry = *slot.item;
    if (picture) picture->SetSprite(entry.standartSprite);
    if (name) name->SetText(entry.Name());
    // Unlike the bag slots, the ingredient slot takes the first orb of the element.
    if (const items::BaseItemData* orb = items::FindElementOrb(entry, _orbs)) game::ShowElementIcon(icon, orb);
    if (picture) picture->SetNativeSize();
}

void CraftPopup::RemoveFromSlot(int idPos) {
    // A reference to the member itself, so the assignment at the end empties `_first` or `_second`
    // and not a copy.
    platform::Ref<CraftItem>& slot = SlotAt(idPos);
    CraftItem* bagSlot = slot.Get();
    if (!bagSlot) return;
    SetText(idPos == _idFirstPos ? _firstItemText : _secondItemText, "");
    SetDefaultBackground(idPos);
    bagSlot->RemoveFromSlot();
    slot = {};
}

void CraftPopup::SetDefaultBackground(int idPos) {
    const bool first = idPos == _idFirstPos;
    if (auto* picture = (first ? _firstItem : _secondItem).Get()) {
        picture->SetSprite(first ? _defaultFirstSlotSprite : _defaultSecondSlotSprite);
        SwitchOff((first ? _firstElementIco : _secondElementIco).Get());
        picture->SetNativeSize();
    } else {
        SwitchOff((first ? _firstElementIco : _secondElementIco).Get());
    }
}

void CraftPopup::Craft() {
    player::Economy* wallet = WalletOf(player);
    // Craft is public, so it tests the coins itself and does not rely on the button being
    // unclickable.
    if (!wallet || wallet->Coins() < _craftCost) return;
    // The fee pays for the attempt: it is gone even when no recipe matches below.
    wallet->DecCoins(_craftCost);
    if (!_first || !_second) return;
    const int id = CheckCraftAndReturnId();
    // A negative id means no product was found; the bag and both ingredient slots then stay as
    // they are.
    if (id < 0) return;

    platform::Log::Info("Crafted id: " + std::to_string(id));
    if (auto* smithy = buildings::Craft::Instance.Get()) smithy->SetCraftedView(id);
    // Has to run before the grid is refilled, while both refs still lead to the ingredients. With
    // `_first` on grid slot 0, a refill would put whatever entry now comes first in the bag there,
    // and that one would be removed instead.
    RemoveOldItemsAndAddNew(id);
    ClearText();
    // Goes before FillBagItems, which does not touch the picture of slots past the bag's end. When
    // the bag shrinks from 5 entries to 4, the slot at index 4 would otherwise go on showing its
    // old item.
    ClearForeground();
    FillBagItems();
    if (player) {
        if (auto hand = player->GetComponent<weapons::PlayersWeaponManager>())
            hand->SetWeapon(id, -1);
        else
            platform::Log::Error("CraftPopup: the player has no PlayersWeaponManager");
    }
    // Emptied only now because the removal above reads both refs. This also clears `isSelected`,
    // so the entries that moved into those grid slots can be tapped.
    RemoveFromSlot(_idFirstPos);
    RemoveFromSlot(_idSecondPos);
    CheckCoins();
}

int CraftPopup::CheckCraftAndReturnId() const {
    const CraftItem* first = _first.Get();
    const CraftItem* second = _second.Get();
    if (!first || !second || !first->item || !second->item) return -1;
    std::array<int32_t, 2> pair{first->item->weaponId, second->item->weaponId};
    // Sorting makes the tap order irrelevant and meets GetCanCraft's precondition: weapon ids 7
    // and 3 become {3, 7}, which a recipe written as {7, 3} also matches once sorted.
    std::sort(pair.begin(), pair.end());
    for (const auto& asset : _craftableItems)
        if (asset && GetCanCraft(asset->recipe, pair)) return asset->weaponId;
    return -1;
}

bool CraftPopup::GetCanCraft(std::span<const int32_t> id, std::span<const int32_t> items) {
    std::vector<int32_t> sorted(id.begin(), id.end());
    std::stable_sort(sorted.begin(), sorted.end());
    // Without this test the loop below would run zero times and return true, so an asset with no
    // recipe would match any pair.
    if (sorted.empty()) return false;
    // A recipe longer than the pair cannot be made from two items.
    if (sorted.size() > items.size()) return false;
    // Compares from the smallest id up: against {3, 7}, recipe {3} matches at index 0, while {7}
    // fails there although 7 is in the pair.
    for (size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i] != items[i]) return false;
    return true;
}

// Two kinds of id are used here: ingredients are removed by their entry's `id`, while the
// parameter is the product's weapon id. A missing ingredient is passed to the bag as -1.
void CraftPopup::RemoveOldItemsAndAddNew(int id) {
    player::Inventory* bag = BagOf(player);
    if (!bag) return;
    // Ids first: removal may drop the last owner of an entry.
    const int firstId = _first && _first->item ? _first->item->id : -1;
    const int secondId = _second && _second->item ? _second->item->id : -1;
    bag->RemoveItem(firstId);
    bag->RemoveItem(secondId);
    bag->AddItem(id, true);
}

void CraftPopup::CheckCoins() {
    const player::Economy* wallet = WalletOf(player);
    // With no player or no wallet the button is not clickable.
    if (auto* b = _craftBtn.Get()) b->SetClickable(wallet && wallet->Coins() >= _craftCost);
}

void CraftPopup::ClearText() {
    SetText(_firstItemText, "");
    SetText(_secondItemText, "");
}

// Resets pictures only; the slots keep their `item` until FillBagItems runs.
void CraftPopup::ClearForeground() {
    for (auto& slot : _craftItems)
        if (auto* s = slot.Get()) s->ClearSlot();
}

void CraftPopup::SetClose() {
    if (auto* ui = UiManager::Instance.Get()) ui->ClosePopup(popupType);
    if (auto* main = camera_blends::MainVirtualCamera::Instance.Get())
        if (auto* cam = main->VirtualCamera().Get()) cam->SetEnabled(true);
    if (auto* smithy = buildings::Craft::Instance.Get()) smithy->DisableCraftedView();
    ReleaseIngredient(_first, _firstElementIco.Get());
    ReleaseIngredient(_second, _secondElementIco.Get());
}

// May run twice for one closing, from SetClose and from OnDisable; once the ref is empty, a
// further call just switches the icon off again. Unlike RemoveFromSlot, it leaves the ingredient's
// picture and name to the caller.
void CraftPopup::ReleaseIngredient(platform::Ref<CraftItem>& slot, platform::Image* icon) {
    SwitchOff(icon);
    if (auto* s = slot.Get()) s->isSelected = false;
    slot = {};
}

}  // namespace lootvale::core::ui
