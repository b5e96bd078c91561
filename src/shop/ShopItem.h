#pragma once
// One row of the shop's sell list: a bag entry with its picture, its element icon and a sell
// button. The popup fills and shows the rows; a row only forwards its tap.

#include <cstdint>
#include <memory>

#include "items/BaseItemData.h"
#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::game {
void RegisterShopTypes();
}
namespace lootvale::platform {
class Button;
class Image;
}  // namespace lootvale::platform

namespace lootvale::core::shop {

class ShopPopup;

class ShopItem : public platform::Component {
public:
    // The bag entry this row offers, and its entry id; set by the popup.
    std::shared_ptr<items::BaseItemData> item;
    int32_t itemId = 0;
    platform::Ref<platform::Image> foreground;
    platform::Ref<platform::Image> orbIcon;

    // A tap on the sell button sells this row's entry through the popup.
    void OnFirstFrame() override;

private:
    friend void lootvale::game::RegisterShopTypes();

    platform::Ref<platform::Button> _sellBtn;
    platform::Ref<ShopPopup> _popup;
};

}  // namespace lootvale::core::shop
