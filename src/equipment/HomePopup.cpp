/*
 * Runs the home screen's slots from opening to closing. Open loads the orbs and fills the slots
 * from the player's bag, a click moves the selection, and the equip button passes the selected
 * entry to the player's weapon manager. Two handles, to the last selected and last equipped slot,
 * let a change restore the slot it leaves behind. Slots share the bag's entry objects, so an
 * equipped flag changed in the bag is seen here directly.
 */
#include "equipment/HomePopup.h"

#include <algorithm>
#include <string>

#include "characters/Player.h"
#include "economy/Inventory.h"
#include "equipment/HomeItem.h"
#include "equipment/PlayersWeaponManager.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "ui/UiManager.h"

namespace lootvale::core::ui {

void HomePopup::OnFirstFrame() {
    if (auto* b = _closeButton.Get()) b->AddClickHandler(this, [this] { SetClose(); });
    if (auto* b = _equipButton.Get()) b->AddClickHandler(this, [this] { EquipWeapon(); });
    InitItems();
}

void HomePopup::OnDisable() {
    // Only the flag is cleared: HomeItem::OnDisable puts the plain background back, and calling
    // Unselected here could paint the remembered one over it.
    if (auto* selected = _lastSelectedItem.Get()) selected->isSelected = false;
    _lastSelectedItem = {};
}

void HomePopup::Open() {
    Popup::Open();
    // The orbs must be loaded before the slots are filled, since SetSpriteEffect looks up each
    // icon in _itemsEffect.
    LoadItems();
    FillItems();
}

void HomePopup::InitItems() {
    for (const auto& slot : _homeItems) {
        auto* s = slot.Get();
        if (!s) continue;
        // The handler captures the slot's handle and resolves it at click time, so a slot that is
        // gone by then is ignored.
        if (auto* b = s->button.Get())
            b->AddClickHandler(this, [this, slot] {
                if (auto* target = slot.Get()) SelectWeapon(*target);
            });
    }
}

void HomePopup::SelectWeapon(HomeItem& item) {
    if (!item.item || item.item->IsOrb()) return;
    // Selecting the selected slot again would remember the selected background as its own and
    // leave it looking selected after the selection moves on.
    if (_lastSelectedItem.Get() == &item) return;
    item.Selected();
    if (auto* last = _lastSelectedItem.Get()) last->Unselected();
    _lastSelectedItem = platform::Ref<HomeItem>(&item);
}

void HomePopup::EquipWeapon() {
    HomeItem* selected = _lastSelectedItem.Get();
    if (!selected || !selected->item) return;
    // This copy shares ownership, so the entry stays alive through SetWeapon, and it is the same
    // object whose flag is checked afterwards.
    const auto entry = selected->item;
    if (entry->isEquipped) return;
    player::Player* p = player.Get();
    auto hand = p ? p->GetComponent<weapons::PlayersWeaponManager>() : platform::Ref<weapons::PlayersWeaponManager>();
    if (!hand) {
        platform::Log::Error("HomePopup: the player has no PlayersWeaponManager");
        return;
    }
    // The first argument names the kind of weapon, the second the exact bag entry, which tells
    // apart two entries of the same kind.
    hand->SetWeapon(entry->weaponId, entry->id);
    // No weapon answers to this kind: the hand and the bag stayed as they were, so must the marker.
    if (!entry->isEquipped) return;
    selected->Equipped();
    // The test against the selected slot keeps the marker just shown from being hidden again when
    // both handles name one slot.
    if (auto* last = _lastEquippedItem.Get(); last && last != selected) last->Unequipped();
    _lastEquippedItem = _lastSelectedItem;
}

void HomePopup::FillItems() {
    const player::Player* p = player.Get();
    const player::Inventory* bag = p ? p->Inventory().Get() : nullptr;
    if (!bag) return;

    // Reordering works on a copy of the handles, so the bag keeps the order in which entries were
    // added.
    std::vector<player::Inventory::Entry> ordered(bag->Items().begin(), bag->Items().end());
    // The stable form keeps bag order within both groups: A, B, C with C equipped becomes C, A, B.
    std::stable_partition(ordered.begin(), ordered.end(), [](const auto& e) { return e->isEquipped; });

    // A negative bag size counts as zero; cast directly to size_t it would become a huge limit.
    // With 4 entries, bag size 3 and 5 slots, three slots are filled and the last two emptied.
    const size_t wanted = std::min(ordered.size(), static_cast<size_t>(std::max(bag->MaxSize(), 0)));
    if (wanted > _homeItems.size())
        platform::Log::Error("HomePopup on " + Object().Path() + ": " + std::to_string(_homeItems.size()) +
                             " slots in _homeItems are too few for the bag");
    const size_t filled = std::min(wanted, _homeItems.size());
    for (size_t i = 0; i < _homeItems.size(); ++i) {
        HomeItem* slot = _homeItems[i].Get();
        if (!slot) continue;
        if (i >= filled) {
            slot->item.reset();
            // An icon left from an entry shown here before would name an element of nothing.
            if (auto* icon = slot->elementIco.Get()) icon->SetEnabled(false);
            continue;
        }
        const auto& entry = ordered[i];
        if (auto* f = slot->foreground.Get()) f->SetSprite(entry->miniSprite);
        slot->item = entry;
        if (entry->isEquipped) {
            slot->Equipped();
            // Recorded so that the next EquipWeapon knows which slot has to lose its marker.
            _lastEquippedItem = _homeItems[i];
        }
        SetSpriteEffect(*slot);
        if (auto* f = slot->foreground.Get()) f->SetNativeSize();
    }
}

// An empty slot passes a null orb, the same value used when no orb fits the element.
void HomePopup::SetSpriteEffect(HomeItem& item) {
    const items::BaseItemData* orb = item.item ? game::LastElementOrb(*item.item, _itemsEffect) : nullptr;
    game::ShowElementIcon(item.elementIco.Get(), orb);
}

void HomePopup::LoadItems() {
    // Emptiness doubles as the "not loaded" mark, so a load that yields no orbs is tried again at
    // the next Open.
    if (!_itemsEffect.empty()) return;
    _itemsEffect = game::OnlyOrbs(game::LoadBaseItems(GetWorld(), "HomePopup"));
}

void HomePopup::SetClose() {
    if (auto* ui = UiManager::Instance.Get()) ui->ClosePopup(popupType);
}

}  // namespace lootvale::core::ui
