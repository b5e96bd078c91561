#pragma once
// The village's prices and the transactions behind the shop and training screens. A plain rules
// object, not a component: each screen makes its own, and every Shop behaves the same because
// every price is fixed here. Transactions act on the wallet, bag and health of the player given.
//
// Refusals change nothing and say why only in the log ("Need more coins", "Need more diamonds").

namespace lootvale::core::player {
class Player;
}

namespace lootvale::core::shop {

class Shop {
public:
    // Any level outside a price table costs this much.
    static constexpr int kPriceOutOfTable = 99999;

    // Diamonds paid for one coin purchase, and received for one diamond purchase.
    int PriceCoin() const { return _priceCoin; }
    // Coins received for one coin purchase, and paid for one diamond purchase.
    int PriceDiamond() const { return _priceDiamond; }

    // Coins for one more slot on a bag of `levelBag` slots: 2 -> 50, 3 -> 80, 4 -> 100.
    static int GetPriceBag(int levelBag);
    // Coins for one more health level at `levelHealth`: 1 -> 50, 2 -> 100, 3 -> 200, 4 -> 300.
    static int GetPriceHealth(int levelHealth);
    // Not used by the game (each building site has its own price): by number of buildings,
    // 0 -> 10, 1 -> 20, 2 -> 50, 3 -> 80, 4 -> 100.
    static int GetPriceBuilding(int buildingsCount);
    // Not used by the game (no power upgrade exists): 100 + 50 x level for levels 0 to 4.
    static int GetPricePower(int levelPower);

    // Pays `price` coins when the player holds at least that many; false (and nothing paid)
    // otherwise, or when the player has no wallet.
    bool Buy(int price, player::Player& player);
    // One more bag slot for the price of the current size. Refused without payment when the bag
    // is already as large as it can be.
    void UpgradeBag(player::Player& player);
    // One more health level for the price of the current level. Refused without payment at the
    // top level.
    void UpgradeHealth(player::Player& player);
    // Pays the power price through Buy; raises nothing, as the player has no power upgrade.
    void UpgradePower(player::Player& player);
    // Gives the player `price` coins; no test, no message.
    void SellItem(player::Player& player, int price);
    // PriceCoin diamonds for PriceDiamond coins (diamonds are taken before coins are given).
    void BuyCoins(player::Player& player);
    // PriceDiamond coins for PriceCoin diamonds (coins are taken before diamonds are given).
    void BuyDiamonds(player::Player& player);

private:
    int _priceDiamond = 25;
    int _priceCoin = 1;
};

}  // namespace lootvale::core::shop
