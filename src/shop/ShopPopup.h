#pragma once
// The shop screen: sells bag entries for coins and exchanges coins and diamonds. The sell list
// shows every entry but the equipped one, one row each, in bag order; the scroll content grows
// with the bag. The prices and transactions are the shop rules (Shop).

#include <vector>

#include "game/ElementIcon.h"
#include "platform/Handle.h"
#include "shop/Shop.h"
#include "ui/Popup.h"

namespace lootvale::game {
void RegisterShopTypes();
}
namespace lootvale::platform {
class Button;
class ScrollContent;
}  // namespace lootvale::platform

namespace lootvale::core::player {
class Economy;
class Inventory;
}  // namespace lootvale::core::player

namespace lootvale::core::shop {

class ShopItem;

class ShopPopup : public ui::Popup {
public:
    // Content height per bag entry.
    static constexpr float _stepHeightScrollContent = 240.0f;
    static constexpr const char* _itemsPath = "Items/Base/";
    // Every item sells for this, whatever its kind.
    static constexpr int kSellPrice = 25;

    // Shows the screen, then loads the orbs and fills the sell list.
    void Open() override;
    // Sells the bag entry with that entry id for 25 coins and refills the list. An id the bag no
    // longer holds sells nothing.
    void SellWeapon(int id);
    void BuyCoins();
    void BuyDiamonds();
    // Coins-for-diamonds is clickable exactly when coins >= PriceDiamond, diamonds-for-coins
    // exactly when diamonds >= PriceCoin.
    void CheckCoinsAndDiamonds();
    // Sizes the content and fills one row per unequipped entry, from the first row on.
    void FillSellScrollView();
    // Hides every row and gives the content back its starting height.
    void SetNotActiveSellItems();
    // Content height = 240 x (entries, the equipped one included) - 1.
    void SetSizeContent();
    // The row's element icon: the last orb of the item's element in the orb list, or none.
    void SetSpriteEffect(ShopItem& item);
    // Fills the orb list from "Items/Base/" when it is still empty.
    void LoadItems();

    const Shop& GetShop() const { return _shop; }
    float DefaultHeight() const { return _defaultHeight; }
    const game::ItemAssets& ItemsOrb() const { return _itemsOrb; }

    // Records the content's starting height, before any opening has resized it.
    void OnCreate() override;
    void OnEnable() override;
    void OnFirstFrame() override;
    void OnDisable() override;

private:
    friend void lootvale::game::RegisterShopTypes();

    player::Economy* Wallet() const;
    player::Inventory* Bag() const;

    platform::Ref<platform::Button> _closeButton;
    platform::Ref<platform::Button> _buyCoins;
    platform::Ref<platform::Button> _buyDiamonds;
    platform::Ref<platform::ScrollContent> _content;
    float _defaultHeight = 0.0f;
    game::ItemAssets _itemsOrb;
    Shop _shop;
    std::vector<platform::Ref<ShopItem>> _shopItems;
};

}  // namespace lootvale::core::shop
