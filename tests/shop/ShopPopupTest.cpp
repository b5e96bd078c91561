/*
 * Drives the shop screen through its buttons and checks the sell list, the scroll height, the
 * element icons and the exchange buttons against the hero's bag and wallet. Each test calls Load
 * to build the scene and fill the bag, then opens the screen, since the list and the buttons are
 * brought up to date at opening and after each sale or exchange. The fixture's helpers read the
 * result back from the widgets, not from the popup's own data.
 */
#include "shop/ShopPopup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ScrollContent.h"
#include "shop/ScreenTestKit.h"
#include "shop/ShopItem.h"

namespace lootvale::core::shop {
namespace {

using namespace lootvale::testing;
using ui::TypePopup;

class ShopPopupTest : public ::testing::Test {
protected:
    // A hero whose bag holds the first-start sword (equipped) and then `kinds`, in that order.
    void Load(const std::vector<int>& kinds, int bagSlots = 3) {
        // The stored size has to be in place before the hero loads it. Time then passes before the
        // kinds are added, so that the sword the hero starts with comes first in the bag.
        StoreLevels(w, bagSlots);
        w.LoadJson(SceneOf({ScreensUi({ShopPopupSpec(5)}), ScreenHero()}));
        w.StepSeconds(0.6f);
        for (int kind : kinds) BagOf(w).AddItem(kind, false);
    }
    ShopPopup& Popup() { return *w.Find("UI/Shop").GetComponent<ShopPopup>(); }
    std::string Row(int i) { return "UI/Shop/View/Content/Row" + std::to_string(i); }
    // What the sell list shows: the picture of each shown row, in row order.
    std::vector<std::string> Rows() {
        // The 5 matches the row count given to ShopPopupSpec in Load; change them together. Hidden
        // rows are skipped because their pictures can still hold a sprite.
        std::vector<std::string> out;
        for (int i = 0; i < 5; ++i)
            if (w.Find(Row(i)).ActiveSelf()) out.push_back(Shown(w, Row(i) + "/Picture"));
        return out;
    }
    float Height() { return w.Find("UI/Shop/View/Content").GetComponent<platform::ScrollContent>()->Height(); }
    // ASSERT_TRUE leaves this helper but not the test that called it, so the checks after a failed
    // click still run.
    void Sell(int row) {
        ASSERT_TRUE(ButtonAt(w, Row(row) + "/Sell").Click());
        w.Step();
    }

    // Must stay above the world, whose initialiser calls content.Root().
    ScreenContent content;
    TestWorld w{{.contentDir = content.Root()}};
};

TEST_F(ShopPopupTest, SellListLeavesOutTheEquippedEntryAndSizesTheContentByTheWholeBag) {
    Load({502, 503});
    Open(w, TypePopup::Shop);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"mini_Bow", "mini_Axe"}));
    // A row carries the id of the bag entry, not its kind.
    EXPECT_EQ(w.Find(Row(0)).GetComponent<ShopItem>()->itemId, EntryIdOf(w, 502));
    // The heights fit 240 per bag entry less 1. Three entries give 719, two give 479 and one gives
    // 239, so the equipped sword counts although it has no row.
    EXPECT_FLOAT_EQ(Height(), 719.0f);

    Sell(0);
    EXPECT_EQ(BagKinds(w), (std::vector<std::string>{"501*", "503"}));
    EXPECT_EQ(Rows(), std::vector<std::string>{"mini_Axe"});
    EXPECT_FLOAT_EQ(Height(), 479.0f);
    EXPECT_EQ(WalletOf(w).Coins(), 25);

    // Row 0 again: the axe moved up when the bow was sold. Each sale adds 25 coins.
    Sell(0);
    EXPECT_EQ(BagKinds(w), std::vector<std::string>{"501*"});
    EXPECT_TRUE(Rows().empty());
    EXPECT_FLOAT_EQ(Height(), 239.0f);
    EXPECT_EQ(WalletOf(w).Coins(), 50);
}

TEST_F(ShopPopupTest, ClosingHidesEveryRowAndRestoresTheStartingHeight) {
    Load({502, 503});
    Open(w, TypePopup::Shop);
    Close(w, TypePopup::Shop);
    EXPECT_TRUE(Rows().empty());
    // The starting height is the one the content had before the first opening resized it.
    EXPECT_FLOAT_EQ(Popup().DefaultHeight(), 300.0f);
    EXPECT_FLOAT_EQ(Height(), 300.0f);

    // Reopening fills the rows and the height again from the unchanged bag.
    Open(w, TypePopup::Shop);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"mini_Bow", "mini_Axe"}));
    EXPECT_FLOAT_EQ(Height(), 719.0f);
}

TEST_F(ShopPopupTest, RowsShowTheLastOrbOfTheElementAndOrbsShowNone) {
    // Axe is fire; two fire orbs are loaded, FireOrbBright after FireOrb.
    Load({503, 601}, 4);
    // The bag holds the sword, the axe and one fire orb. The bright orb is not in it, so its icon
    // comes from the loaded items.
    Open(w, TypePopup::Shop);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"mini_Axe", "mini_FireOrb"}));
    EXPECT_EQ(Shown(w, Row(0) + "/Orb"), "orb_fire_bright");
    EXPECT_EQ(Shown(w, Row(1) + "/Orb"), "-");
    // FireOrb, FireOrbBright and PoisonOrb: all loaded orbs, whether owned or not.
    EXPECT_EQ(Popup().ItemsOrb().size(), 3u);

    // Selling the axe moves the orb up into the row that showed the fire icon: it must not keep it.
    Sell(0);
    EXPECT_EQ(Rows(), std::vector<std::string>{"mini_FireOrb"});
    EXPECT_EQ(Shown(w, Row(0) + "/Orb"), "-");
    EXPECT_EQ(WalletOf(w).Coins(), 25);
}

TEST_F(ShopPopupTest, SellingAnEntryNotOfferedPaysNothing) {
    Load({502});
    Open(w, TypePopup::Shop);
    // Called directly because no row offers the equipped sword, so there is no button to click for
    // it.
    Popup().SellWeapon(EntryIdOf(w, 501));  // the equipped one
    Popup().SellWeapon(12345);               // none of the bag's
    EXPECT_EQ(BagKinds(w), (std::vector<std::string>{"501*", "502"}));
    EXPECT_EQ(WalletOf(w).Coins(), 0);
}

TEST_F(ShopPopupTest, ExchangeButtonsFollowTheWalletAtOpeningAndAfterEachExchange) {
    Load({});
    // One coin short of the 25 a diamond costs, and no diamond to exchange for coins, so both
    // buttons are off.
    SetWallet(w, 24, 0);
    Open(w, TypePopup::Shop);
    EXPECT_FALSE(ButtonAt(w, "UI/Shop/BuyDiamonds").Clickable());
    EXPECT_FALSE(ButtonAt(w, "UI/Shop/BuyCoins").Clickable());

    Close(w, TypePopup::Shop);
    // The coin arrives while the screen is closed, so the next opening has to notice it.
    WalletOf(w).AddCoins(1);
    Open(w, TypePopup::Shop);
    EXPECT_TRUE(ButtonAt(w, "UI/Shop/BuyDiamonds").Clickable());
    EXPECT_FALSE(ButtonAt(w, "UI/Shop/BuyCoins").Clickable());

    // There is no step between the click and the checks: the exchange and both buttons must be up
    // to date when Click returns.
    ASSERT_TRUE(ButtonAt(w, "UI/Shop/BuyDiamonds").Click());
    EXPECT_EQ(WalletOf(w).Coins(), 0);
    EXPECT_EQ(WalletOf(w).Diamonds(), 1);
    EXPECT_FALSE(ButtonAt(w, "UI/Shop/BuyDiamonds").Clickable());
    EXPECT_TRUE(ButtonAt(w, "UI/Shop/BuyCoins").Clickable());

    ASSERT_TRUE(ButtonAt(w, "UI/Shop/BuyCoins").Click());
    EXPECT_EQ(WalletOf(w).Coins(), 25);
    EXPECT_EQ(WalletOf(w).Diamonds(), 0);
    EXPECT_TRUE(ButtonAt(w, "UI/Shop/BuyDiamonds").Clickable());
    EXPECT_FALSE(ButtonAt(w, "UI/Shop/BuyCoins").Clickable());
}

TEST_F(ShopPopupTest, CloseButtonClosesThroughTheUiManager) {
    Load({});
    Open(w, TypePopup::Shop);
    EXPECT_TRUE(ui::UiManager::Instance->PopupIsOpened());
    // Clicks the real button instead of using the Close helper, to show that the manager learns of
    // it as well.
    ASSERT_TRUE(ButtonAt(w, "UI/Shop/Close").Click());
    EXPECT_FALSE(w.Find("UI/Shop").ActiveSelf());
    EXPECT_FALSE(ui::UiManager::Instance->PopupIsOpened());
    EXPECT_TRUE(w.Find("UI/Hud").ActiveSelf());
}

}  // namespace
}  // namespace lootvale::core::shop
