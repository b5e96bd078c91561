/*
 * Fills the rows in _shopItems from the player's bag and turns taps into sales and currency
 * exchanges. Open loads the orb list and fills the rows; a row's tap comes back through
 * SellWeapon, which removes the entry, rebuilds the list and pays. Filling only switches rows on,
 * so SetNotActiveSellItems has to run before a refill, and it also runs when the popup is
 * disabled. Shop does the exchanges, and the two exchange buttons are re-evaluated after each one
 * and on enable.
 */
#include "shop/ShopPopup.h"

#include <algorithm>
#include <string>

#include "characters/Player.h"
#include "economy/Economy.h"
#include "economy/Inventory.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/ScrollContent.h"
#include "shop/ShopItem.h"
#include "ui/UiManager.h"

namespace lootvale::core::shop {

player::Economy* ShopPopup::Wallet() const {
    auto* p = player.Get();
    return p ? p->Economy().Get() : nullptr;
}

player::Inventory* ShopPopup::Bag() const {
    auto* p = player.Get();
    return p ? p->Inventory().Get() : nullptr;
}

void ShopPopup::OnCreate() {
    // Taken here rather than at the first frame: the first opening resizes the content before
    // the screen has had a frame, and that size must not become the one closing restores.
    if (auto* content = _content.Get()) _defaultHeight = content->Height();
}

void ShopPopup::OnEnable() { CheckCoinsAndDiamonds(); }

void ShopPopup::OnFirstFrame() {
    if (auto* b = _closeButton.Get())
        b->AddClickHandler(this, [this] {
            // The manager is looked up at the tap, so one that is missing then leaves the popup as
            // it is.
            if (auto* ui = ui::UiManager::Instance.Get()) ui->ClosePopup(popupType);
        });
    if (auto* b = _buyCoins.Get()) b->AddClickHandler(this, [this] { BuyCoins(); });
    if (auto* b = _buyDiamonds.Get()) b->AddClickHandler(this, [this] { BuyDiamonds(); });
}

void ShopPopup::OnDisable() { SetNotActiveSellItems(); }

void ShopPopup::Open() {
    Popup::Open();
    LoadItems();
    FillSellScrollView();
}

void ShopPopup::BuyCoins() {
    if (auto* p = player.Get()) _shop.BuyCoins(*p);
    CheckCoinsAndDiamonds();
}

void ShopPopup::BuyDiamonds() {
    if (auto* p = player.Get()) _shop.BuyDiamonds(*p);
    CheckCoinsAndDiamonds();
}

void ShopPopup::CheckCoinsAndDiamonds() {
    // These limits match the ones Shop tests, so 25 coins enable the diamond button and 1 diamond
    // the coin button. Without a wallet both are off.
    const player::Economy* wallet = Wallet();
    if (auto* b = _buyDiamonds.Get()) b->SetClickable(wallet && wallet->Coins() >= _shop.PriceDiamond());
    if (auto* b = _buyCoins.Get()) b->SetClickable(wallet && wallet->Diamonds() >= _shop.PriceCoin());
}

void ShopPopup::LoadItems() {
    // A list that came back empty is loaded again at the next opening; a filled one is kept.
    if (!_itemsOrb.empty()) return;
    _itemsOrb = game::OnlyOrbs(game::LoadBaseItems(GetWorld(), "ShopPopup"));
}

void ShopPopup::SetSizeContent() {
    const player::Inventory* bag = Bag();
    auto* content = _content.Get();
    if (!bag || !content) return;
    content->SetHeight(_stepHeightScrollContent * static_cast<float>(bag->Items().size()) - 1.0f);
}

void ShopPopup::FillSellScrollView() {
    const player::Inventory* bag = Bag();
    if (!bag) return;
    SetSizeContent();
    const auto& entries = bag->Items();
    // A negative MaxSize is raised to 0 before the cast, since size_t would turn it into a huge
    // count.
    const size_t shown = std::min(entries.size(), static_cast<size_t>(std::max(bag->MaxSize(), 0)));
    size_t r = 0;
    for (size_t i = 0; i < shown; ++i) {
        const auto& entry = entries[i];
        // Rows count separately from entries, so a skipped entry leaves no gap: with the second of
        // three equipped, the first and third take rows 0 and 1.
        if (entry->isEquipped) continue;
        if (r >= _shopItems.size()) {
            platform::Log::Error("ShopPopup on " + Object().Path() + ": " + std::to_string(_shopItems.size()) +
                                 " rows in _shopItems are too few for the bag");
            return;
        }
        ShopItem* row = _shopItems[r++].Get();
        if (!row) continue;
        row->item = entry;
        row->itemId = entry->id;
        if (auto* picture = row->foreground.Get()) {
            picture->SetSprite(entry->miniSprite);
            picture->SetNativeSize();
        }
        row->Object().SetActive(true);
        SetSpriteEffect(*row);
    }
}

void ShopPopup::SetSpriteEffect(ShopItem& item) {
    const items::BaseItemData* orb = item.item ? game::LastElementOrb(*item.item, _itemsOrb) : nullptr;
    game::ShowElementIcon(item.orbIcon.Get(), orb);
}

void ShopPopup::SetNotActiveSellItems() {
    for (auto& row : _shopItems)
        if (auto* r = row.Get()) r->Object().SetActive(false);
    if (auto* content = _content.Get()) content->SetHeight(_defaultHeight);
}

void ShopPopup::SellWeapon(int id) {
    player::Player* p = player.Get();
    player::Inventory* bag = Bag();
    if (!p || !bag) return;
    // Pay only for an entry that is really there and not in hand: a stale or forged id must not
    // turn into free coins, and the weapon in hand is never for sale.
    const auto& entries = bag->Items();
    const bool sellable = std::any_of(entries.begin(), entries.end(),
                                      [id](const auto& e) { return e->id == id && !e->isEquipped; });
    if (!sellable) return;
    bag->RemoveItem(id);
    // Three rows shown before a sale need only two after it; without hiding them first, the third
    // would keep showing its old entry.
    SetNotActiveSellItems();
    FillSellScrollView();
    _shop.SellItem(*p, kSellPrice);
}

}  // namespace lootvale::core::shop
