/*
 * Calls Shop directly, with no screen in the scene, and checks what each purchase does to the
 * hero's wallet, bag, levels and stored settings. Load stores the levels, loads a fresh hero and
 * then sets the wallet, so one test can run many cases on the same world. Refusals are checked as
 * closely as purchases: the balance must stay as it was and the log must say why.
 */
#include "shop/Shop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/Vitality.h"
#include "platform/Log.h"
#include "shop/ScreenTestKit.h"

namespace lootvale::core::shop {
namespace {

using namespace lootvale::testing;

TEST(ShopPricesTest, TablesAndTheirOutsideValue) {
    // 99999 is the answer for a level outside a table. The tables cover different ranges: bag
    // prices run from 2 to 4, health from 1 to 4, building and power from 0 to 4. Rows -1 and 6
    // lie beyond both ends of every table.
    struct Case {
        int level, bag, health, building, power;
    } cases[] = {
        {-1, 99999, 99999, 99999, 99999}, {0, 99999, 99999, 10, 100}, {1, 99999, 50, 20, 150},
        {2, 50, 100, 50, 200},            {3, 80, 200, 80, 250},      {4, 100, 300, 100, 300},
        {5, 99999, 99999, 99999, 99999},  {6, 99999, 99999, 99999, 99999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        EXPECT_EQ(Shop::GetPriceBag(c.level), c.bag);
        EXPECT_EQ(Shop::GetPriceHealth(c.level), c.health);
        EXPECT_EQ(Shop::GetPriceBuilding(c.level), c.building);
        EXPECT_EQ(Shop::GetPricePower(c.level), c.power);
    }
    // These agree with the exchange cases below, where one diamond brings 25 coins and 25 coins
    // bring one diamond.
    Shop shop;
    EXPECT_EQ(shop.PriceCoin(), 1);
    EXPECT_EQ(shop.PriceDiamond(), 25);
}

class ShopTest : public ::testing::Test {
protected:
    // The settings come first because the hero reads them while loading, and the wallet last
    // because it belongs to the hero that was just loaded.
    void Load(int bagSlots, int healthLevel, int coins, int diamonds = 0) {
        StoreLevels(w, bagSlots, healthLevel);
        // The stored health follows the level: level 1 stores 6 and level 4 stores 9.
        w->GetSettings().SetInt("PlayerHealth", 5 + healthLevel);
        w.LoadJson(SceneOf({ScreenHero()}));
        w.Step();
        SetWallet(w, coins, diamonds);
    }
    // Looked up on each call, since every Load brings a new hero.
    character::Vitality& Health() { return *HeroOf(w).Vitality(); }
    // Every change of the wallet, as "coins N" / "diamonds N", in the order raised.
    std::vector<std::string> events;
    // The signals are static members of Economy, so they are heard whichever hero is loaded. The
    // list is declared above both connections, so it exists before a callback can add to it and is
    // destroyed after them.
    platform::Connection coinsSeen = player::Economy::MoneyUpdate.Connect(
        [this](int v) { events.push_back("coins " + std::to_string(v)); });
    platform::Connection diamondsSeen = player::Economy::DiamondsUpdate.Connect(
        [this](int v) { events.push_back("diamonds " + std::to_string(v)); });

    // The world below is initialised from this folder, so the order of the two members matters.
    ScreenContent content;
    TestWorld w{{.contentDir = content.Root()}};
    Shop shop;
};

TEST_F(ShopTest, UpgradeBagPaysTheSizesPriceForOneSlot) {
    // The price goes by the current size: 2 slots cost 50, so 50 coins leave 0 and 49 are refused
    // untouched. At 3 slots the price is 80, and 100 coins leave 20.
    struct Case {
        const char* name;
        int slots, coins;
        int coinsAfter, slotsAfter;
        const char* log;
    } cases[] = {
        {"2 slots, exactly 50 coins", 2, 50, 0, 3, "Buy was successful"},
        {"2 slots, 49 coins", 2, 49, 49, 2, "Need more coins"},
        {"3 slots, 80 coins", 3, 100, 20, 4, "Buy was successful"},
        {"4 slots, 100 coins", 4, 100, 0, 5, "Buy was successful"},
        // The top size is priced 99999, but paying it would buy nothing: refused, nothing paid.
        {"5 slots with 99999 coins", 5, 99999, 99999, 5, "Bag is already at its largest size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.slots, 1, c.coins);
        // Created after Load and anew for each case, so the text looked for comes from this
        // purchase.
        platform::LogCapture log;
        shop.UpgradeBag(HeroOf(w));
        EXPECT_EQ(WalletOf(w).Coins(), c.coinsAfter);
        EXPECT_EQ(BagOf(w).MaxSize(), c.slotsAfter);
        // The new size must also be stored, or it would be lost at the next load. The fallback 0
        // matches no case, so a missing key fails.
        EXPECT_EQ(w->GetSettings().GetInt("InventoryCapacity", 0), c.slotsAfter);
        EXPECT_TRUE(log.Contains(c.log));
    }
}

TEST_F(ShopTest, UpgradeHealthPaysTheLevelsPriceForOneLevel) {
    struct Case {
        const char* name;
        int level, coins;
        int coinsAfter, levelAfter;
        const char* log;
    } cases[] = {
        {"level 1, exactly 50 coins", 1, 50, 0, 2, "Buy was successful"},
        {"level 1, 49 coins", 1, 49, 49, 1, "Need more coins"},
        {"level 4 costs 300", 4, 300, 0, 5, "Buy was successful"},
        {"level 5 with 99999 coins", 5, 99999, 99999, 5, "Health is already at its top level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(2, c.level, c.coins);
        // Read before the purchase because the check below compares the gain, not a fixed maximum.
        const int maxBefore = Health().MaximumHealth();
        platform::LogCapture log;
        shop.UpgradeHealth(HeroOf(w));
        EXPECT_EQ(WalletOf(w).Coins(), c.coinsAfter);
        EXPECT_EQ(Health().LevelHealth(), c.levelAfter);
        // One point for each level gained: from level 1 to 2 it is +1, and for a refused purchase
        // +0.
        EXPECT_EQ(Health().MaximumHealth(), maxBefore + (c.levelAfter - c.level));
        EXPECT_EQ(w->GetSettings().GetInt("LevelHealth", 0), c.levelAfter);
        EXPECT_TRUE(log.Contains(c.log));
    }
}

TEST_F(ShopTest, ExchangesTakeBeforeTheyGive) {
    // The events list proves the order: for a diamond purchase "coins 0" has to come before
    // "diamonds 1". A refused exchange must raise no event at all.
    struct Case {
        const char* name;
        bool buyCoins;
        int coins, diamonds;
        int coinsAfter, diamondsAfter;
        std::vector<std::string> events;
        const char* log;
    } cases[] = {
        {"one diamond for 25 coins", true, 0, 1, 25, 0, {"diamonds 0", "coins 25"}, "Buy was successful"},
        {"no diamond", true, 40, 0, 40, 0, {}, "Need more diamonds"},
        {"exactly 25 coins for a diamond", false, 25, 0, 0, 1, {"coins 0", "diamonds 1"}, "Buy was successful"},
        {"24 coins", false, 24, 3, 24, 3, {}, "Need more coins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(2, 1, c.coins, c.diamonds);
        // Setting the wallet in Load may have raised events of its own, which are not part of the
        // exchange.
        events.clear();
        platform::LogCapture log;
        if (c.buyCoins)
            shop.BuyCoins(HeroOf(w));
        else
            shop.BuyDiamonds(HeroOf(w));
        EXPECT_EQ(WalletOf(w).Coins(), c.coinsAfter);
        EXPECT_EQ(WalletOf(w).Diamonds(), c.diamondsAfter);
        EXPECT_EQ(events, c.events);
        EXPECT_TRUE(log.Contains(c.log));
    }
}

TEST_F(ShopTest, BuyAcceptsAnEqualBalanceAndSellGivesWithoutTest) {
    Load(2, 1, 30);
    platform::LogCapture log;
    // One coin too many comes first. As a refusal takes nothing, the 30 coins are still there for
    // the equal price that follows.
    EXPECT_FALSE(shop.Buy(31, HeroOf(w)));
    EXPECT_TRUE(log.Contains("Need more coins"));
    EXPECT_TRUE(shop.Buy(30, HeroOf(w)));
    EXPECT_TRUE(log.Contains("Buy was successful"));
    EXPECT_EQ(WalletOf(w).Coins(), 0);
    shop.SellItem(HeroOf(w), 25);
    EXPECT_EQ(WalletOf(w).Coins(), 25);
}

TEST_F(ShopTest, PowerPurchasePaysAndRaisesNothing) {
    Load(2, 1, 120);
    shop.UpgradePower(HeroOf(w));
    // The power level is 0, which costs 100, so 120 coins leave 20.
    EXPECT_EQ(WalletOf(w).Coins(), 20);
    EXPECT_EQ(Health().LevelPower(), 0);
    EXPECT_EQ(Health().LevelHealth(), 1);
}

TEST_F(ShopTest, APlayerWithoutAWalletIsRefusedWithAnError) {
    // Loads a hero without an Economy in place of ScreenHero. The Load helper cannot be used here,
    // because it sets the wallet.
    w.LoadJson(SceneOf({HeroObject()}));
    w.Step();
    platform::LogCapture log;
    // The price is 0, so the refusal cannot come from a lack of coins; it has to come from the
    // missing wallet.
    EXPECT_FALSE(shop.Buy(0, HeroOf(w)));
    shop.BuyCoins(HeroOf(w));
    EXPECT_TRUE(log.Contains("Shop: the player has no Economy"));
}

}  // namespace
}  // namespace lootvale::core::shop
