/*
 * Registers the shop row and both popups with the platform's TypeRegistry, tying each listed field
 * name to a member pointer.
 */
#include "game/GameModule.h"
#include "platform/Button.h"
#include "platform/Content.h"
#include "platform/Image.h"
#include "platform/Reflection.h"
#include "platform/ScrollContent.h"
#include "platform/Text.h"
#include "shop/ShopItem.h"
#include "shop/ShopPopup.h"
#include "shop/TrainingPopup.h"
#include "ui/Popup.h"

namespace lootvale::game {

void RegisterShopTypes() {
    using namespace core::shop;
    using core::ui::Popup;
    using platform::TypeRegistry;

    // Private members can be named here because each class declares RegisterShopTypes a friend.
    // The row's item pointer is not listed; the popup sets it when it fills the row.
    TypeRegistry::Component<ShopItem>("ShopItem")
        .Field("itemId", &ShopItem::itemId)
        .Field("foreground", &ShopItem::foreground)
        .Field("orbIcon", &ShopItem::orbIcon)
        .Field("_sellBtn", &ShopItem::_sellBtn)
        .Field("_popup", &ShopItem::_popup);
    TypeRegistry::Component<ShopPopup, Popup>("ShopPopup")
        .Field("_closeButton", &ShopPopup::_closeButton)
        .Field("_buyCoins", &ShopPopup::_buyCoins)
        .Field("_buyDiamonds", &ShopPopup::_buyDiamonds)
        .Field("_content", &ShopPopup::_content)
        .Field("_shopItems", &ShopPopup::_shopItems);
    // The power button, images and price label serve health training: TrainingPopup fills them
    // from LevelHealth and GetPriceHealth, so a change to these fields alters the health row.
    TypeRegistry::Component<TrainingPopup, Popup>("TrainingPopup")
        .Field("_upgradeBagButton", &TrainingPopup::_upgradeBagButton)
        .Field("_upgradePowerButton", &TrainingPopup::_upgradePowerButton)
        .Field("_closeButton", &TrainingPopup::_closeButton)
        .Field("_levelSpriteActive", &TrainingPopup::_levelSpriteActive)
        .Field("_levelBagImages", &TrainingPopup::_levelBagImages)
        .Field("_levelPowerImages", &TrainingPopup::_levelPowerImages)
        .Field("_bagPrice", &TrainingPopup::_bagPrice)
        .Field("_powerPrice", &TrainingPopup::_powerPrice);
}

}  // namespace lootvale::game
