/*
 * Shows the bag and health levels with their prices and sells the next level of each. A tap hands
 * the player to Shop, which does its own checks and payment, and then RefreshValues redraws images
 * and prices whether or not the purchase went through. RefreshValues ends in CheckValues, which
 * switches the buttons by coins and remaining levels; OnEnable runs CheckValues alone.
 */
#include "shop/TrainingPopup.h"

#include <algorithm>

#include "characters/Player.h"
#include "characters/Vitality.h"
#include "economy/Economy.h"
#include "economy/Inventory.h"
#include "game/Format.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "ui/UiManager.h"

namespace lootvale::core::shop {

namespace {

// Only switches images on; those above the level keep their sprite. The level is limited to 0
// through the number of images, so level 6 with 4 images lights all 4.
void LightUpTo(const std::vector<platform::Ref<platform::Image>>& images, int level, const std::string& sprite) {
    const size_t lit = std::min(images.size(), static_cast<size_t>(std::max(level, 0)));
    for (size_t i = 0; i < lit; ++i)
        if (auto* image = images[i].Get()) image->SetSprite(sprite);
}

}  // namespace

void TrainingPopup::OnEnable() { CheckValues(); }

void TrainingPopup::OnFirstFrame() {
    if (auto* b = _upgradeBagButton.Get()) b->AddClickHandler(this, [this] { UpgradeBag(); });
    if (auto* b = _upgradePowerButton.Get()) b->AddClickHandler(this, [this] { UpgradePower(); });
    if (auto* b = _closeButton.Get())
        b->AddClickHandler(this, [] {
            if (auto* ui = ui::UiManager::Instance.Get()) ui->ClosePopup(ui::TypePopup::Training);
        });
}

void TrainingPopup::Open() {
    Popup::Open();
    if (player) RefreshValues();
}

void TrainingPopup::UpgradeBag() {
    if (auto* p = player.Get()) _shop.UpgradeBag(*p);
    RefreshValues();
}

void TrainingPopup::UpgradePower() {
    // The power row trains health, so this goes to UpgradeHealth and not to the shop's
    // UpgradePower.
    if (auto* p = player.Get()) _shop.UpgradeHealth(*p);
    RefreshValues();
}

void TrainingPopup::RefreshValues() {
    const player::Player* p = player.Get();
    if (!p) return;
    const player::Inventory* bag = p->Inventory().Get();
    const character::Vitality* vitality = p->Vitality().Get();
    if (bag) {
        LightUpTo(_levelBagImages, bag->MaxSize(), _levelSpriteActive);
        if (auto* t = _bagPrice.Get()) t->SetText(game::Format("{0}", Shop::GetPriceBag(bag->MaxSize())));
    }
    if (vitality) {
        LightUpTo(_levelPowerImages, vitality->LevelHealth(), _levelSpriteActive);
        if (auto* t = _powerPrice.Get()) t->SetText(game::Format("{0}", Shop::GetPriceHealth(vitality->LevelHealth())));
    }
    // Runs even when the bag or vitality is absent, so that row's button is switched off.
    CheckValues();
}

void TrainingPopup::CheckValues() {
    const player::Player* p = player.Get();
    const player::Economy* wallet = p ? p->Economy().Get() : nullptr;
    const player::Inventory* bag = p ? p->Inventory().Get() : nullptr;
    const character::Vitality* vitality = p ? p->Vitality().Get() : nullptr;
    const int coins = wallet ? wallet->Coins() : 0;
    // At the top the price still reads 99999, but there is nothing left to buy.
    if (auto* b = _upgradeBagButton.Get())
        b->SetClickable(wallet && bag && bag->MaxSize() < bag->MaxCapacity() &&
                        coins >= Shop::GetPriceBag(bag->MaxSize()));
    // At health level 2 the button needs 100 coins, the same limit Shop::Buy applies.
    if (auto* b = _upgradePowerButton.Get())
        b->SetClickable(wallet && vitality && vitality->LevelHealth() < character::Vitality::kMaxLevelHealth &&
                        coins >= Shop::GetPriceHealth(vitality->LevelHealth()));
}

}  // namespace lootvale::core::shop
