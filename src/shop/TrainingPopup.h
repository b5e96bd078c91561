#pragma once
// The training screen: buys one more bag slot or one more health level for coins. Each row has a
// buy button, a price label and a strip of level images lit up to the current level. (The health
// row's members say "power": the row trains health.) Prices and purchases are the shop rules.

#include <string>
#include <vector>

#include "platform/Handle.h"
#include "shop/Shop.h"
#include "ui/Popup.h"

namespace lootvale::game {
void RegisterShopTypes();
}
namespace lootvale::platform {
class Button;
class Image;
class Text;
}  // namespace lootvale::platform

namespace lootvale::core::shop {

class TrainingPopup : public ui::Popup {
public:
    // Shows the screen, then RefreshValues when it has a player.
    void Open() override;
    void UpgradeBag();
    void UpgradePower();
    // Lights the images up to the bag size and the health level, writes both prices, then
    // CheckValues.
    void RefreshValues();
    // Each buy button is clickable exactly when the coins cover its price and there is a level
    // left to buy.
    void CheckValues();

    const Shop& GetShop() const { return _shop; }

    void OnEnable() override;
    void OnFirstFrame() override;

private:
    friend void lootvale::game::RegisterShopTypes();

    platform::Ref<platform::Button> _upgradeBagButton;
    platform::Ref<platform::Button> _upgradePowerButton;
    platform::Ref<platform::Button> _closeButton;
    std::string _levelSpriteActive;
    std::vector<platform::Ref<platform::Image>> _levelBagImages;
    std::vector<platform::Ref<platform::Image>> _levelPowerImages;
    platform::Ref<platform::Text> _bagPrice;
    platform::Ref<platform::Text> _powerPrice;
    Shop _shop;
};

}  // namespace lootvale::core::shop
