/*
 * Connects the row's sell button to the popup, passing the itemId held at the moment of the tap.
 */
#include "shop/ShopItem.h"

#include "platform/Button.h"
#include "shop/ShopPopup.h"

namespace lootvale::core::shop {

void ShopItem::OnFirstFrame() {
    if (auto* button = _sellBtn.Get())
        button->AddClickHandler(this, [this] {
            if (auto* popup = _popup.Get()) popup->SellWeapon(itemId);
        });
}

}  // namespace lootvale::core::shop
