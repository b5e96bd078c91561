/*
 * Prices bag, health, building and power levels from fixed tables, and carries out purchases
 * against the given player's Economy. Upgrades read the current level from the player's Inventory
 * or Vitality, look up its price, pay through Buy and only then call the player's upgrade method.
 * The currency exchanges and item sales go to the wallet directly instead. A missing component is
 * logged as an error and ends the transaction before anything is changed, while a lack of funds is
 * logged as plain information.
 */
#include "shop/Shop.h"

#include "characters/Player.h"
#include "characters/Vitality.h"
#include "economy/Economy.h"
#include "economy/Inventory.h"
#include "platform/Log.h"

namespace lootvale::core::shop {

namespace {

constexpr const char* kNeedMoreCoins = "Need more coins";
constexpr const char* kNeedMoreDiamonds = "Need more diamonds";
constexpr const char* kBuySuccessful = "Buy was successful";

// Logs the missing wallet once here, so callers just stop on null and add no message of their own.
player::Economy* WalletOf(player::Player& player) {
    player::Economy* economy = player.Economy().Get();
    if (!economy) platform::Log::Error("Shop: the player has no Economy");
    return economy;
}

}  // namespace

int Shop::GetPriceBag(int levelBag) {
    switch (levelBag) {
        case 2: return 50;
        case 3: return 80;
        case 4: return 100;
        default: return kPriceOutOfTable;
    }
}

int Shop::GetPriceHealth(int levelHealth) {
    switch (levelHealth) {
        case 1: return 50;
        case 2: return 100;
        case 3: return 200;
        case 4: return 300;
        default: return kPriceOutOfTable;
    }
}

int Shop::GetPriceBuilding(int buildingsCount) {
    switch (buildingsCount) {
        case 0: return 10;
        case 1: return 20;
        case 2: return 50;
        case 3: return 80;
        case 4: return 100;
        default: return kPriceOutOfTable;
    }
}

// Both ends are tested because the formula would give a price for any number: level 0 costs 100,
// level 4 costs 300, and -1 or 5 gets kPriceOutOfTable.
int Shop::GetPricePower(int levelPower) {
    if (levelPower < 0 || levelPower > 4) return kPriceOutOfTable;
    return 100 + 50 * levelPower;
}

bool Shop::Buy(int price, player::Player& player) {
    player::Economy* economy = WalletOf(player);
    if (!economy) return false;
    // An exact balance is enough: 50 coins against a price of 50 passes. Testing before DecCoins
    // keeps a refused purchase from touching the wallet.
    if (economy->Coins() < price) {
        platform::Log::Info(kNeedMoreCoins);
        return false;
    }
    economy->DecCoins(price);
    platform::Log::Info(kBuySuccessful);
    return true;
}

void Shop::UpgradeBag(player::Player& player) {
    player::Inventory* bag = player.Inventory().Get();
    if (!bag) {
        platform::Log::Error("Shop: the player has no Inventory");
        return;
    }
    // The top size still has a price (99999), but paying it would buy nothing.
    if (bag->MaxSize() >= bag->MaxCapacity()) {
        platform::Log::Info("Bag is already at its largest size");
        return;
    }
    // The price belongs to the size held now, so it is read before the upgrade: a bag of 3 slots
    // pays 80.
    if (Buy(GetPriceBag(bag->MaxSize()), player)) player.UpgradeInventory();
}

void Shop::UpgradeHealth(player::Player& player) {
    character::Vitality* vitality = player.Vitality().Get();
    if (!vitality) {
        platform::Log::Error("Shop: the player has no Vitality");
        return;
    }
    // As with the bag: the top level is priced, but nothing is left to buy there.
    if (vitality->LevelHealth() >= character::Vitality::kMaxLevelHealth) {
        platform::Log::Info("Health is already at its top level");
        return;
    }
    if (Buy(GetPriceHealth(vitality->LevelHealth()), player)) player.UpgradeHealth();
}

void Shop::UpgradePower(player::Player& player) {
    const character::Vitality* vitality = player.Vitality().Get();
    if (!vitality) {
        platform::Log::Error("Shop: the player has no Vitality");
        return;
    }
    if (Buy(GetPricePower(vitality->LevelPower()), player)) player.UpgradePower();
}

void Shop::SellItem(player::Player& player, int price) {
    if (player::Economy* economy = WalletOf(player)) economy->AddCoins(price);
}

void Shop::BuyCoins(player::Player& player) {
    player::Economy* economy = WalletOf(player);
    if (!economy) return;
    // Despite the names, _priceCoin counts diamonds and _priceDiamond counts coins: 1 diamond goes
    // out and 25 coins come in.
    if (economy->Diamonds() < _priceCoin) {
        platform::Log::Info(kNeedMoreDiamonds);
        return;
    }
    economy->DecDiamonds(_priceCoin);
    economy->AddCoins(_priceDiamond);
    platform::Log::Info(kBuySuccessful);
}

void Shop::BuyDiamonds(player::Player& player) {
    player::Economy* economy = WalletOf(player);
    if (!economy) return;
    if (economy->Coins() < _priceDiamond) {
        platform::Log::Info(kNeedMoreCoins);
        return;
    }
    economy->DecCoins(_priceDiamond);
    economy->AddDiamonds(_priceCoin);
    platform::Log::Info(kBuySuccessful);
}

}  // namespace lootvale::core::shop
