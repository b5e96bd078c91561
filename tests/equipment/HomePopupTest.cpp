/*
 * Drives the home screen through its buttons and checks that three views of the equipped weapon
 * agree: the slots' look, the flag in the bag and the weapon in the hero's hand. A test first
 * fills the bag with Load, then opens the popup, taps a slot and presses equip. Selecting and
 * equipping are separate steps, so a tap alone changes only the look. Tests that alter the bag
 * between two showings close the popup first and open it again to see the result.
 */
#include "equipment/HomePopup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "equipment/HomeItem.h"
#include "equipment/PlayersWeaponManager.h"
#include "shop/ScreenTestKit.h"

namespace lootvale::core::ui {
namespace {

using namespace lootvale::testing;

class HomePopupTest : public ::testing::Test {
protected:
    // The first-start bag (sword equipped) plus `kinds`, shown on a screen of `slots` slots.
    void Load(const std::vector<int>& kinds, int bagSlots = 3, int slots = 3) {
        // Levels are stored before the scene is loaded, while the extra entries are added after
        // the 0.6 s wait. They therefore follow the first-start sword: Load({502, 503}) gives the
        // order 501, 502, 503.
        StoreLevels(w, bagSlots);
        w.LoadJson(SceneOf({ScreensUi({HomePopupSpec(slots)}), ScreenHero()}));
        w.StepSeconds(0.6f);
        for (int kind : kinds) BagOf(w).AddItem(kind, false);
    }
    HomePopup& Popup() { return *w.Find("UI/Home").GetComponent<HomePopup>(); }
    HomeItem& Slot(int i) { return *w.Find(SlotPath(i)).GetComponent<HomeItem>(); }
    std::string SlotPath(int i) { return "UI/Home/Slot" + std::to_string(i); }
    // A failed ASSERT leaves only this helper. The calling test carries on, with the failure
    // recorded.
    void Tap(int i) { ASSERT_TRUE(ButtonAt(w, SlotPath(i) + "/Tap").Click()); }
    void Equip() { ASSERT_TRUE(ButtonAt(w, "UI/Home/Equip").Click()); }
    // Per slot: picture / background / marker ("+" shown, "-" hidden).
    std::vector<std::string> Slots(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i)
            out.push_back(Shown(w, SlotPath(i) + "/Picture") + " / " + Shown(w, SlotPath(i) + "/Back") + " / " +
                          (ImageAt(w, SlotPath(i) + "/Marker").Enabled() ? "+" : "-"));
        return out;
    }
    // Read from the hero and not from the popup, so the tests notice when equipping changes the
    // screen but not the weapon.
    int InHand() { return w.Find("Hero").GetComponent<weapons::PlayersWeaponManager>()->CurrentWeaponTemplate->id; }

    // Has to stay declared before w, whose initializer reads content.Root(). Members are
    // constructed in order of declaration.
    ScreenContent content;
    TestWorld w{{.contentDir = content.Root()}};
};

TEST_F(HomePopupTest, EquippedEntryComesFirstAndTheOthersFollowInBagOrder) {
    Load({502, 503});
    BagOf(w).SelectItem(EntryIdOf(w, 502));  // the second entry is the equipped one
    Open(w, TypePopup::Home);
    // The bag order is 501, 502, 503. With 502 equipped it moves to the front and the other two
    // keep their order: 502, 501, 503.
    EXPECT_EQ(Slots(3), (std::vector<std::string>{"mini_Bow / slot_equipped / +", "mini_Sword / slot_plain / -",
                                                   "mini_Axe / slot_plain / -"}));
    EXPECT_EQ(Popup().LastEquippedItem().Get(), &Slot(0));
}

TEST_F(HomePopupTest, OrbsAndEmptySlotsCannotBeSelected) {
    Load({601}, 2, 3);  // a bag of 2 slots holding 2 entries, on a screen of 3 slots
    Open(w, TypePopup::Home);
    EXPECT_EQ(Slots(3)[2], "slot_plain / slot_plain / -");
    EXPECT_FALSE(Slot(2).item);
    // Tap requires both clicks to go through, so the missing selection is the popup's refusal and
    // not a dead button.
    Tap(1);  // the orb
    Tap(2);  // empty
    EXPECT_FALSE(Popup().LastSelectedItem());
    EXPECT_FALSE(Slot(1).isSelected);
    EXPECT_EQ(Shown(w, SlotPath(1) + "/Back"), "slot_plain");
}

TEST_F(HomePopupTest, EquipWithoutASelectionOrOnTheEquippedSlotChangesNothing) {
    Load({502});
    Open(w, TypePopup::Home);
    const auto before = Slots(2);
    // First case: nothing has been tapped since opening, so there is no selection to act on.
    Equip();
    EXPECT_EQ(Slots(2), before);
    Tap(0);  // the equipped sword
    Equip();
    // The star marks the equipped entry, so the flag is still on the sword and on nothing else.
    EXPECT_EQ(BagKinds(w), (std::vector<std::string>{"501*", "502"}));
    EXPECT_EQ(InHand(), 501);
    // The selected background takes precedence over the equipped one, and the marker is what still
    // tells the player that this slot is equipped.
    EXPECT_EQ(Shown(w, SlotPath(0) + "/Back"), "slot_selected");
    EXPECT_TRUE(ImageAt(w, SlotPath(0) + "/Marker").Enabled());
}

TEST_F(HomePopupTest, EquippingMovesTheMarkerTheBagFlagAndTheWeaponInHand) {
    Load({502, 503});
    Open(w, TypePopup::Home);
    Tap(1);  // the bow
    EXPECT_EQ(Shown(w, SlotPath(1) + "/Back"), "slot_selected");
    Equip();
    // Slots are not rearranged while the popup is open: the bow stays in slot 1. Its background
    // goes from selected to equipped, and the sword loses both background and marker.
    EXPECT_EQ(Slots(3), (std::vector<std::string>{"mini_Sword / slot_plain / -", "mini_Bow / slot_equipped / +",
                                                   "mini_Axe / slot_plain / -"}));
    EXPECT_EQ(BagKinds(w), (std::vector<std::string>{"501", "502*", "503"}));
    EXPECT_EQ(InHand(), 502);
    EXPECT_EQ(Popup().LastEquippedItem().Get(), &Slot(1));

    // Moving the selection on leaves the equipped look on the slot it leaves.
    Tap(2);
    EXPECT_EQ(Slots(3), (std::vector<std::string>{"mini_Sword / slot_plain / -", "mini_Bow / slot_equipped / +",
                                                   "mini_Axe / slot_selected / -"}));

    // Reopened, the newly equipped bow is first.
    Close(w, TypePopup::Home);
    Open(w, TypePopup::Home);
    EXPECT_EQ(Slots(3)[0], "mini_Bow / slot_equipped / +");
}

TEST_F(HomePopupTest, TappingTheSelectedSlotAgainKeepsOneSelection) {
    Load({502, 503});
    Open(w, TypePopup::Home);
    Tap(1);
    // The repeated tap makes the same slot both the old and the new selection. It must not toggle
    // or get stuck, which the following tap on slot 2 reveals by having to clear slot 1.
    Tap(1);
    Tap(2);
    EXPECT_EQ(Shown(w, SlotPath(1) + "/Back"), "slot_plain");
    EXPECT_FALSE(Slot(1).isSelected);
    EXPECT_EQ(Shown(w, SlotPath(2) + "/Back"), "slot_selected");
}

TEST_F(HomePopupTest, ClosingResetsTheSlotsAndDropsTheSelection) {
    Load({502, 503});
    Open(w, TypePopup::Home);
    Tap(2);
    Close(w, TypePopup::Home);
    // Slot 0 is included: closing also removes the equipped background and marker, not just the
    // tapped slot's look.
    EXPECT_EQ(Slots(3), std::vector<std::string>(3, "slot_plain / slot_plain / -"));
    EXPECT_FALSE(Popup().LastSelectedItem());

    // The axe was sold meanwhile: slot 2 is empty now, and equip has nothing selected to act on.
    BagOf(w).RemoveItem(EntryIdOf(w, 503));
    Open(w, TypePopup::Home);
    // Slot 2 was selected before closing. Had that selection survived, this press would act on an
    // entry that is no longer in the bag.
    Equip();
    EXPECT_EQ(BagKinds(w), (std::vector<std::string>{"501*", "502"}));
    EXPECT_FALSE(Slot(2).item);
}

TEST_F(HomePopupTest, ElementIconsShowTheLastOrbOfTheElementAndNeverOnOrbs) {
    // Slots become sword, axe, orb. The axe in slot 1 is the one that takes the fire icon, while
    // the sword in slot 0 has none.
    Load({503, 601}, 3, 3);
    Open(w, TypePopup::Home);
    EXPECT_EQ(Shown(w, SlotPath(1) + "/Element"), "orb_fire_bright");
    EXPECT_EQ(Shown(w, SlotPath(2) + "/Element"), "-");
    EXPECT_EQ(Shown(w, SlotPath(0) + "/Element"), "-");
    EXPECT_EQ(Popup().ItemsEffect().size(), 3u);

    // The axe gone, the orb moves into the slot that showed fire; an emptied slot shows nothing.
    Close(w, TypePopup::Home);
    BagOf(w).RemoveItem(EntryIdOf(w, 503));
    Open(w, TypePopup::Home);
    EXPECT_EQ(Shown(w, SlotPath(1) + "/Picture"), "mini_FireOrb");
    // The slot is reused for another item, so an icon left over from the axe would show up here.
    EXPECT_EQ(Shown(w, SlotPath(1) + "/Element"), "-");
    EXPECT_EQ(Shown(w, SlotPath(2) + "/Element"), "-");
}

TEST_F(HomePopupTest, CloseButtonClosesTheHomeScreen) {
    Load({});
    Open(w, TypePopup::Home);
    ASSERT_TRUE(ButtonAt(w, "UI/Home/Close").Click());
    EXPECT_FALSE(w.Find("UI/Home").ActiveSelf());
    // The manager must agree with the scene: hiding the object alone would leave it believing that
    // a popup is still open.
    EXPECT_FALSE(UiManager::Instance->PopupIsOpened());
}

}  // namespace
}  // namespace lootvale::core::ui
