/*
 * Tests the training popup from the outside: stored levels and a coin count go in, and the texts,
 * images and buttons of the open screen are read back. A helper builds a world, stores the levels,
 * loads the scene, fills the wallet and opens the popup, in that order. Purchases go through a
 * button's click or straight to the popup's methods, and are then checked in the wallet, the bag
 * or health level, the saved settings and the screen.
 */
#include "shop/TrainingPopup.h"

#include <gtest/gtest.h>

#include <string>

#include "characters/Vitality.h"
#include "platform/Log.h"
#include "shop/ScreenTestKit.h"

namespace lootvale::core::shop {
namespace {

using namespace lootvale::testing;
using ui::TypePopup;

// One world per screen state: the UI is kept across scene loads, so a second load would keep
// the images lit by the first.
class TrainingScreen {
public:
    TrainingScreen(const ScreenContent& content, int bagSlots, int healthLevel, int coins)
        : w{{.contentDir = content.Root()}} {
        StoreLevels(w, bagSlots, healthLevel);
        w.LoadJson(SceneOf({ScreensUi({TrainingPopupSpec()}), ScreenHero()}));
        w.Step();
        // The wallet must be filled before the popup opens, because opening compares the coins
        // with the prices to set the buttons.
        SetWallet(w, coins);
        Open(w, TypePopup::Training);
    }
    // How many images of a row show the reached-level picture; lit ones come first, the others
    // keep the picture they were set up with.
    int Lit(const std::string& row) {
        int lit = 0;
        for (int i = 0; i < 5; ++i) {
            const std::string sprite = Shown(w, "UI/Training/" + row + std::to_string(i));
            if (sprite == "level_on") {
                // Checked before the count goes up, so it fails on a gap: with images on, off, on,
                // the third has i = 2 but lit = 1.
                EXPECT_EQ(lit, i) << row << " image " << i << " is lit after an unlit one";
                ++lit;
            } else {
                EXPECT_EQ(sprite, "level_off");
            }
        }
        return lit;
    }
    std::string BagPrice() { return TextAt(w, "UI/Training/BagPrice"); }
    std::string PowerPrice() { return TextAt(w, "UI/Training/PowerPrice"); }
    bool BagButton() { return ButtonAt(w, "UI/Training/UpBag").Clickable(); }
    bool PowerButton() { return ButtonAt(w, "UI/Training/UpPower").Clickable(); }
    character::Vitality& Health() { return *HeroOf(w).Vitality(); }
    TrainingPopup& Popup() { return *w.Find("UI/Training").GetComponent<TrainingPopup>(); }

    TestWorld w;
};

class TrainingPopupTest : public ::testing::Test {
protected:
    // Shared by the screens of one test. It outlives them, since each screen is a local of the
    // test body and keeps using the content folder.
    ScreenContent content;
};

// The rows pin both sides of each limit: 50 coins buy at a price of 50 and 49 do not. Bag and
// power are judged separately, so 90 coins enable the bag at 80 but not the power at 100.
TEST_F(TrainingPopupTest, OpeningShowsLevelsPricesAndWhatTheCoinsCanBuy) {
    struct Case {
        const char* name;
        int slots, level, coins;
        int bagLit, powerLit;
        const char* bagPrice;
        const char* powerPrice;
        bool bagButton, powerButton;
    } cases[] = {
        {"first start with 50 coins", 2, 1, 50, 2, 1, "50", "50", true, true},
        {"first start with 49 coins", 2, 1, 49, 2, 1, "50", "50", false, false},
        {"3 slots, level 2, 90 coins", 3, 2, 90, 3, 2, "80", "100", true, false},
        {"4 slots, level 4, 300 coins", 4, 4, 300, 4, 4, "100", "300", true, true},
        {"5 slots, level 3, 99998 coins", 5, 3, 99998, 5, 3, "99999", "200", false, true},
        // At the top both rows read 99999, and nothing is left to buy even with that many coins.
        {"the tops with 99999 coins", 5, 5, 99999, 5, 5, "99999", "99999", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrainingScreen s(content, c.slots, c.level, c.coins);
        EXPECT_EQ(s.Lit("Bag"), c.bagLit);
        EXPECT_EQ(s.Lit("Power"), c.powerLit);
        EXPECT_EQ(s.BagPrice(), c.bagPrice);
        EXPECT_EQ(s.PowerPrice(), c.powerPrice);
        EXPECT_EQ(s.BagButton(), c.bagButton);
        EXPECT_EQ(s.PowerButton(), c.powerButton);
    }
}

TEST_F(TrainingPopupTest, BuyingABagSlotWithExactlyFiftyCoins) {
    TrainingScreen s(content, 2, 1, 50);
    ASSERT_TRUE(ButtonAt(s.w, "UI/Training/UpBag").Click());
    EXPECT_EQ(BagOf(s.w).MaxSize(), 3);
    // The fallback of 0 makes an unsaved purchase fail here, even if the bag itself has grown.
    EXPECT_EQ(s.w->GetSettings().GetInt("InventoryCapacity", 0), 3);
    EXPECT_EQ(WalletOf(s.w).Coins(), 0);
    EXPECT_EQ(s.Lit("Bag"), 3);
    EXPECT_EQ(s.BagPrice(), "80");
    // The purchase must refresh both rows: with 0 coins left, the power button goes dark too,
    // although only the bag was bought.
    EXPECT_FALSE(s.BagButton());
    EXPECT_FALSE(s.PowerButton());
}

TEST_F(TrainingPopupTest, BuyingTheLastHealthLevel) {
    // Level 4 costs 300 to raise, so the coins are spent to exactly 0 and the row ends at level 5
    // with its top price of 99999.
    TrainingScreen s(content, 2, 4, 300);
    ASSERT_TRUE(ButtonAt(s.w, "UI/Training/UpPower").Click());
    EXPECT_EQ(s.Health().LevelHealth(), 5);
    EXPECT_EQ(s.w->GetSettings().GetInt("LevelHealth", 0), 5);
    EXPECT_EQ(WalletOf(s.w).Coins(), 0);
    EXPECT_EQ(s.Lit("Power"), 5);
    EXPECT_EQ(s.PowerPrice(), "99999");
    EXPECT_FALSE(s.PowerButton());
}

TEST_F(TrainingPopupTest, ARefusedPurchaseChangesNothing) {
    TrainingScreen s(content, 2, 1, 50);
    SetWallet(s.w, 49);  // the buttons were tested at opening; the purchase tests again
    platform::LogCapture log;
    // Direct calls bypass the buttons, so it is the purchase's own coin check that has to refuse:
    // 49 is below both prices of 50. Each refusal logs once, hence two messages.
    s.Popup().UpgradeBag();
    s.Popup().UpgradePower();
    EXPECT_EQ(log.Count("Need more coins"), 2u);
    EXPECT_EQ(WalletOf(s.w).Coins(), 49);
    EXPECT_EQ(BagOf(s.w).MaxSize(), 2);
    EXPECT_EQ(s.Health().LevelHealth(), 1);
    EXPECT_FALSE(s.BagButton());
    EXPECT_FALSE(s.PowerButton());
}

TEST_F(TrainingPopupTest, CloseButtonClosesTheTrainingScreen) {
    TrainingScreen s(content, 2, 1, 0);
    ASSERT_TRUE(ButtonAt(s.w, "UI/Training/Close").Click());
    // Both sides are checked: the screen's object is switched off, and the UI manager no longer
    // counts a popup as open.
    EXPECT_FALSE(s.w.Find("UI/Training").ActiveSelf());
    EXPECT_FALSE(ui::UiManager::Instance->PopupIsOpened());
}

}  // namespace
}  // namespace lootvale::core::shop
