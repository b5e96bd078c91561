#include "craft/CraftPopup.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "buildings/Craft.h"
#include "craft/CraftItem.h"
#include "equipment/PlayersWeaponManager.h"
#include "platform/Log.h"
#include "platform/VirtualCamera.h"
#include "shop/ScreenTestKit.h"

namespace lootvale::core::ui {
namespace {

using namespace lootvale::testing;

TEST(CraftRecipeTest, RecipeMatchesTheSortedPairOverItsOwnLength) {
    struct Case {
        const char* name;
        std::vector<int32_t> recipe;
        std::array<int32_t, 2> pair;  // sorted, as the popup passes it
        bool match;
    } cases[] = {
        {"listed in order", {3, 7}, {3, 7}, true},
        {"listed reversed", {7, 3}, {3, 7}, true},
        {"other pair", {3, 7}, {3, 8}, false},
        {"one id matches the smaller id", {5}, {5, 9}, true},
        {"one id is not the larger id", {5}, {4, 5}, false},
        {"two zeros match two zeros", {0, 0}, {0, 0}, true},
        {"two zeros need both", {0, 0}, {0, 4}, false},
        {"empty never matches", {}, {0, 0}, false},
        {"longer than the pair never matches", {3, 7, 9}, {3, 7}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int32_t> before = c.recipe;
        EXPECT_EQ(CraftPopup::GetCanCraft(c.recipe, c.pair), c.match);
        EXPECT_EQ(c.recipe, before);  // sorted on a copy
    }
}

// Recipes: FireAxe (504) = FireOrb + Sword, listed orb first. Bow and Axe form nothing.
std::vector<ItemSpec> CraftItems() {
    auto items = ScreenItems();
    items.push_back({"FireAxe", 504, 504, "BaseItem", "Fire", {601, 501}});
    return items;
}

std::string Smithy() {
    return R"({"name": "Smithy", "components": [{"type": "Craft", "typePopup": "Craft", "_collider": "Area",
        "_weaponViewContainers": [{"_view": "Views/V503", "_itemId": 503}, {"_view": "Views/V504", "_itemId": 504}]}],
      "children": [{"name": "Area", "components": [{"type": "SphereCollider", "_isTrigger": true, "enabled": false}]},
                   {"name": "Views", "children": [{"name": "V503", "active": false}, {"name": "V504", "active": false}]}]})";
}

std::string MainCamera() {
    return R"({"name": "MainCam", "components": [{"type": "VirtualCamera"}, {"type": "MainVirtualCamera"}]})";
}

constexpr int kFee = 10;

class CraftPopupTest : public ::testing::Test {
protected:
    // The first-start bag (sword equipped) plus `kinds`; a grid of five bag slots.
    void Load(const std::vector<int>& kinds, int coins = kFee) {
        StoreLevels(w, 4);
        w.LoadJson(SceneOf({ScreensUi({CraftPopupSpec(5, kFee)}), ScreenHero(), Smithy(), MainCamera()}));
        w.StepSeconds(0.6f);
        for (int kind : kinds) BagOf(w).AddItem(kind, false);
        SetWallet(w, coins);
        Open(w, TypePopup::Craft);
    }
    CraftPopup& Popup() { return *w.Find("UI/Craft").GetComponent<CraftPopup>(); }
    std::string SlotPath(int i) { return "UI/Craft/Grid/Slot" + std::to_string(i); }
    CraftItem& Slot(int i) { return *w.Find(SlotPath(i)).GetComponent<CraftItem>(); }
    void Tap(int i) { ASSERT_TRUE(ButtonAt(w, SlotPath(i) + "/Tap").Click()); }
    bool PressCraft() { return ButtonAt(w, "UI/Craft/CraftBtn").Click(); }
    // The two ingredient slots: picture / name / element icon.
    std::vector<std::string> Ingredients() {
        std::vector<std::string> out;
        for (const char* slot : {"First", "Second"}) {
            const std::string p = std::string("UI/Craft/") + slot;
            out.push_back(Shown(w, p + "/Picture") + " / " + TextAt(w, p + "/Name") + " / " + Shown(w, p + "/Element"));
        }
        return out;
    }
    std::vector<std::string> Pictures(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(Shown(w, SlotPath(i) + "/Picture"));
        return out;
    }
    int InHand() { return w.Find("Hero").GetComponent<weapons::PlayersWeaponManager>()->CurrentWeaponTemplate->id; }
    bool ModelShown(int id) { return w.Find("Smithy/Views/V" + std::to_string(id)).ActiveSelf(); }

    ScreenContent content{CraftItems()};
    TestWorld w{{.contentDir = content.Root()}};
};

TEST_F(CraftPopupTest, OpeningFillsTheGridAndShowsTheFee) {
    Load({503, 601});
    EXPECT_EQ(Pictures(4), (std::vector<std::string>{"mini_Sword", "mini_Axe", "mini_FireOrb", "slot_empty"}));
    EXPECT_EQ(TextAt(w, "UI/Craft/Cost"), "10");
    EXPECT_TRUE(ButtonAt(w, "UI/Craft/CraftBtn").Clickable());
    EXPECT_EQ(Popup().CraftableItems().size(), 8u);
    EXPECT_EQ(Popup().Orbs().size(), 3u);
}

TEST_F(CraftPopupTest, CraftWithExactlyTheFee) {
    Load({502, 601});
    Tap(2);  // the orb
    Tap(0);  // the sword: the pair is 501, 601 and FireAxe lists it as 601, 501
    platform::LogCapture log;
    ASSERT_TRUE(PressCraft());
    EXPECT_TRUE(log.Contains("Crafted id: 504"));
    EXPECT_EQ(WalletOf(w).Coins(), 0);
    EXPECT_FALSE(ButtonAt(w, "UI/Craft/CraftBtn").Clickable());

    // One entry fewer, the product equipped and saved, in hand and on show at the smithy.
    EXPECT_EQ(BagKinds(w), (std::vector<std::string>{"502", "504*"}));
    EXPECT_EQ(BagTriples(w.World()), (std::vector<std::array<int, 3>>{{502, 0, 0}, {504, 0, 1}}));
    EXPECT_EQ(InHand(), 504);
    EXPECT_TRUE(ModelShown(504));
    EXPECT_FALSE(ModelShown(503));

    // Both ingredient slots are empty again and the grid shows the new bag.
    EXPECT_FALSE(Popup().First());
    EXPECT_FALSE(Popup().Second());
    EXPECT_EQ(Ingredients(), (std::vector<std::string>{"first_empty /  / -", "second_empty /  / -"}));
    EXPECT_EQ(Pictures(3), (std::vector<std::string>{"mini_Bow", "mini_FireAxe", "slot_empty"}));
    EXPECT_EQ(Shown(w, SlotPath(1) + "/Element"), "orb_fire_bright");
}

TEST_F(CraftPopupTest, GridSlotsPastTheBagAfterACraftCannotBePicked) {
    Load({502, 601}, 3 * kFee);
    Tap(0);
    Tap(2);
    ASSERT_TRUE(PressCraft());
    ASSERT_EQ(BagKinds(w), (std::vector<std::string>{"502", "504*"}));
    // Slot 2 showed the orb that was crafted away: picking it must not offer that orb again.
    EXPECT_FALSE(Slot(2).item);
    Tap(2);
    EXPECT_FALSE(Popup().First());
}

TEST_F(CraftPopupTest, FailedAttemptsKeepTheFee) {
    struct Case {
        const char* name;
        std::vector<int> taps;
        std::vector<std::string> ingredients;
    } cases[] = {
        {"no recipe for bow and axe", {1, 2}, {"big_Bow / Bow / -", "big_Axe / Axe / orb_fire"}},
        {"one ingredient", {1}, {"big_Bow / Bow / -", "second_empty /  / -"}},
        {"no ingredient", {}, {"first_empty /  / -", "second_empty /  / -"}},
    };
    Load({502, 503}, 3 * kFee + 5);
    int coins = 3 * kFee + 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int t : c.taps) Tap(t);
        platform::LogCapture log;
        ASSERT_TRUE(PressCraft());
        coins -= kFee;
        EXPECT_EQ(WalletOf(w).Coins(), coins);
        EXPECT_EQ(BagKinds(w), (std::vector<std::string>{"501*", "502", "503"}));
        EXPECT_EQ(Ingredients(), c.ingredients);
        EXPECT_EQ(InHand(), 501);
        EXPECT_FALSE(log.ContainsSubstring("Crafted id"));
        EXPECT_FALSE(ModelShown(503));
        // The craft button is not looked at again after a failed attempt.
        EXPECT_TRUE(ButtonAt(w, "UI/Craft/CraftBtn").Clickable());
        Close(w, TypePopup::Craft);
        Open(w, TypePopup::Craft);
    }
}

TEST_F(CraftPopupTest, TooFewCoinsCraftsNothingAndPaysNothing) {
    Load({601}, kFee - 1);
    EXPECT_FALSE(ButtonAt(w, "UI/Craft/CraftBtn").Clickable());
    Tap(0);
    Tap(1);
    Popup().Craft();  // the button is greyed out; the rule holds without it too
    EXPECT_EQ(WalletOf(w).Coins(), kFee - 1);
    EXPECT_EQ(BagKinds(w), (std::vector<std::string>{"501*", "601"}));
}

TEST_F(CraftPopupTest, IngredientSlotsFillFirstThenSecond) {
    Load({502, 503});
    Tap(1);
    Tap(1);  // the same bag slot again: still one ingredient
    EXPECT_EQ(Popup().First().Get(), &Slot(1));
    EXPECT_FALSE(Popup().Second());

    Tap(2);
    platform::LogCapture log;
    Tap(0);
    EXPECT_TRUE(log.Contains("All slots are busy"));
    EXPECT_FALSE(Slot(0).isSelected);
    EXPECT_EQ(Ingredients(), (std::vector<std::string>{"big_Bow / Bow / -", "big_Axe / Axe / orb_fire"}));

    // Emptying the first slot while the second is full: the next item goes to the first.
    ASSERT_TRUE(ButtonAt(w, "UI/Craft/First").Click());
    EXPECT_FALSE(Slot(1).isSelected);
    EXPECT_EQ(Ingredients()[0], "first_empty /  / -");
    Tap(0);
    EXPECT_EQ(Popup().First().Get(), &Slot(0));
    EXPECT_EQ(Popup().Second().Get(), &Slot(2));
    EXPECT_EQ(Ingredients()[0], "big_Sword / Sword / -");
}

TEST_F(CraftPopupTest, ElementIconsUseTheLastOrbInTheGridAndTheFirstInAnIngredientSlot) {
    Load({503, 601});
    EXPECT_EQ(Shown(w, SlotPath(1) + "/Element"), "orb_fire_bright");
    EXPECT_EQ(Shown(w, SlotPath(2) + "/Element"), "-");  // the orb itself
    EXPECT_EQ(Shown(w, SlotPath(0) + "/Element"), "-");  // no element
    Tap(1);
    Tap(2);
    EXPECT_EQ(Ingredients(), (std::vector<std::string>{"big_Axe / Axe / orb_fire", "big_FireOrb / FireOrb / -"}));
}

// A craft screen over a recipe book of its own.
struct CraftScreen {
    CraftScreen(const std::vector<ItemSpec>& items, const std::vector<int>& kinds) : content(items) {
        StoreLevels(w, 4);
        w.LoadJson(SceneOf({ScreensUi({CraftPopupSpec(5, kFee)}), ScreenHero(), Smithy(), MainCamera()}));
        w.StepSeconds(0.6f);
        for (int kind : kinds) BagOf(w).AddItem(kind, false);
        SetWallet(w, kFee);
        Open(w, TypePopup::Craft);
    }
    void Tap(int i) { ASSERT_TRUE(ButtonAt(w, "UI/Craft/Grid/Slot" + std::to_string(i) + "/Tap").Click()); }
    CraftPopup& Popup() { return *w.Find("UI/Craft").GetComponent<CraftPopup>(); }

    ScreenContent content;
    TestWorld w{{.contentDir = content.Root()}};
};

TEST(CraftRecipeBookTest, EarlierAssetInLoadOrderWinsWhateverTheListedOrder) {
    // Both list Bow and Axe, in opposite orders; "ArmourA" loads before "ArmourB".
    auto items = ScreenItems();
    items.push_back({"ArmourB", 506, 506, "BaseItem", "None", {502, 503}});
    items.push_back({"ArmourA", 505, 505, "BaseItem", "None", {503, 502}});
    CraftScreen s(items, {502, 503});
    s.Tap(2);  // axe first: the pair is sorted before the look-up
    s.Tap(1);
    EXPECT_EQ(s.Popup().CheckCraftAndReturnId(), 505);
}

TEST(CraftRecipeBookTest, TwoZeroRecipeOfANewAssetMatchesTwoItemsOfKindZero) {
    // Every asset without a recipe keeps two zeros; the first of them in load order ("Axe") wins.
    auto items = ScreenItems();
    items.push_back({"Stick", 7, 0});
    CraftScreen s(items, {0, 0});
    s.Tap(1);
    s.Tap(2);
    ASSERT_TRUE(ButtonAt(s.w, "UI/Craft/CraftBtn").Click());
    EXPECT_EQ(BagKinds(s.w), (std::vector<std::string>{"501", "503*"}));
}

TEST_F(CraftPopupTest, ClosingGivesTheViewBackAndEmptiesTheIngredientSlots) {
    Load({502, 601}, 2 * kFee);
    auto& mainCamera = *w.Find("MainCam").GetComponent<platform::VirtualCamera>();
    mainCamera.SetEnabled(false);  // as the smithy leaves it
    w.Find("Smithy/Views/V503").SetActive(true);  // shown by something else: no craft remembered it
    Tap(1);
    ASSERT_TRUE(ButtonAt(w, "UI/Craft/Close").Click());
    EXPECT_FALSE(w.Find("UI/Craft").ActiveSelf());
    EXPECT_TRUE(mainCamera.Enabled());
    EXPECT_TRUE(ModelShown(503));
    EXPECT_FALSE(Popup().First());
    EXPECT_FALSE(Slot(1).isSelected);
    EXPECT_EQ(Ingredients(), (std::vector<std::string>{"first_empty /  / -", "second_empty /  / -"}));

    // After a craft, closing hides the product's model.
    Open(w, TypePopup::Craft);
    Tap(0);
    Tap(2);
    ASSERT_TRUE(PressCraft());
    ASSERT_TRUE(ModelShown(504));
    ASSERT_TRUE(ButtonAt(w, "UI/Craft/Close").Click());
    EXPECT_FALSE(ModelShown(504));
}

TEST_F(CraftPopupTest, ClosingFromElsewhereAlsoEmptiesTheIngredientSlots) {
    Load({502, 503}, 2 * kFee);
    Tap(1);
    Tap(2);
    Close(w, TypePopup::Craft);
    Open(w, TypePopup::Craft);
    ASSERT_TRUE(PressCraft());  // nothing sits in the slots any more: the fee goes, nothing else
    EXPECT_EQ(BagKinds(w), (std::vector<std::string>{"501*", "502", "503"}));
    Tap(0);
    EXPECT_EQ(Popup().First().Get(), &Slot(0));
}

}  // namespace
}  // namespace lootvale::core::ui
