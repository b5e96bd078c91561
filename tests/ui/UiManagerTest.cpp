/*
 * Checks how the UI manager, its popups, the HUD and the joystick act together, and what survives
 * a scene change. Opening a popup hides the HUD and locks the stick; closing brings the HUD back,
 * but the lock stays until a new press. The manager and its stick outlive the village scene, while
 * players do not, so popups must move on to the next scene's player. Tests simulate pointer input
 * and step frames, because steering and scene switches take effect only as frames run.
 */
#include <gtest/gtest.h>

#include <optional>

#include "characters/HeroScene.h"
#include "characters/MovementsManager.h"
#include "characters/Player.h"
#include "platform/Joystick.h"
#include "platform/World.h"
#include "ui/Popup.h"
#include "ui/UiManager.h"

namespace lootvale::core::ui {
namespace {

using lootvale::testing::HeroContent;
using lootvale::testing::HeroObject;
using lootvale::testing::kScreenCentre;
using lootvale::testing::PressAndDrag;
using lootvale::testing::ReleasePointer;
using lootvale::testing::SceneOf;
using lootvale::testing::TestWorld;
using lootvale::testing::UiObject;

class UiManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Scene switches are requested inside a frame, as game code does.
        w->AddSystem(platform::FramePhase::Input, [this](platform::World& world) {
            // The request is emptied as it is taken, so one call to SwitchTo loads the scene once
            // and later frames do not load it again.
            if (pendingScene) world.LoadScene(*std::exchange(pendingScene, std::nullopt));
        });
        w->LoadSceneNow("Village");
    }
    UiManager& Ui() { return *UiManager::Instance.Get(); }
    platform::Joystick& Stick() { return *w.Find("UI/Stick").GetComponent<platform::Joystick>(); }
    platform::Ref<player::Player> Hero() { return w.Find("Hero").GetComponent<player::Player>(); }
    float HeroSqrSpeed() { return Hero()->MovementsManager()->SqrSpeed(); }
    bool HudShown() { return w.Find("UI/Hud").ActiveSelf(); }
    // A single step is enough: the input phase picks up the request and the new scene is active
    // when the step returns. References into the old scene's own objects must not be used
    // afterwards.
    void SwitchTo(const char* scene) {
        pendingScene = scene;
        w.Step();
        ASSERT_EQ(w->ActiveScene().Name(), scene);
    }
    // The step between press and release lets a frame see the pointer down; without it the press
    // could go unnoticed.
    void Tap(glm::vec2 at = kScreenCentre) {
        w->GetInput().SetPointer(true, at);
        w.Step();
        ReleasePointer(w);
    }

    // The two scenes list the UI and hero in opposite order, so in the dungeon the hero is created
    // before the UI copy.
    HeroContent content{{{"Village", SceneOf({UiObject(), HeroObject()})},
                         // A dungeon brings its own copy of the UI, after its player.
                         {"Dungeon", SceneOf({HeroObject(), UiObject()})}}};
    TestWorld w{{.contentDir = content.Root()}};
    std::optional<std::string> pendingScene;
};

TEST_F(UiManagerTest, JoystickStaysLockedUntilThePressAfterClosing) {
    Ui().OpenPopup(TypePopup::Lose, Hero());
    EXPECT_TRUE(w.Find("UI/Lose").ActiveSelf());
    EXPECT_FALSE(HudShown());
    EXPECT_TRUE(Ui().PopupIsOpened());
    EXPECT_TRUE(Stick().Lock());

    for (int i = 0; i < 3; ++i) Tap();
    EXPECT_TRUE(Stick().Lock()) << "presses while a popup is open never unlock";

    Ui().ClosePopup(TypePopup::Lose);
    EXPECT_FALSE(w.Find("UI/Lose").ActiveSelf());
    EXPECT_TRUE(HudShown());
    EXPECT_FALSE(Ui().PopupIsOpened());
    // Frames without a press show that time alone does not lift the lock.
    w.Step(5);
    EXPECT_TRUE(Stick().Lock());

    // The next press unlocks, and its drag steers.
    PressAndDrag(w, kScreenCentre, kScreenCentre + glm::vec2(50.0f, 0.0f));
    EXPECT_FALSE(Stick().Lock());
    EXPECT_GT(HeroSqrSpeed(), 1.0f);
}

TEST_F(UiManagerTest, OpeningReleasesTheHeldStickForGood) {
    // Counting, rather than setting a flag, would reveal a second release for the same press.
    int releases = 0;
    Stick().OnRelease.Add([&] { ++releases; });
    PressAndDrag(w, kScreenCentre, kScreenCentre + glm::vec2(0.0f, 80.0f));
    ASSERT_GT(HeroSqrSpeed(), 1.0f);

    Ui().OpenPopup(TypePopup::Win, Hero());
    // The release and the zero direction are checked before any frame runs, so opening itself must
    // cause them. The hero's speed needs the following step to drop.
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(Stick().Direction(), glm::vec2(0.0f));
    w.Step();
    EXPECT_EQ(HeroSqrSpeed(), 0.0f);

    // The same press, still held after the popup closed, never steers again.
    Ui().ClosePopup(TypePopup::Win);
    // The pointer goes from 80 above the centre to 80 left of it without being lifted, so this is
    // still the old press and does not count as the new one that unlocks.
    w->GetInput().SetPointer(true, kScreenCentre + glm::vec2(-80.0f, 0.0f));
    w.Step(2);
    EXPECT_EQ(HeroSqrSpeed(), 0.0f);
    EXPECT_TRUE(Stick().Lock());
}

TEST_F(UiManagerTest, ClosingAnyPopupClearsTheSingleFlag) {
    Ui().OpenPopup(TypePopup::Win, Hero());
    // Two popups are open, yet the manager keeps one flag and not a count. Closing the second
    // clears it and shows the HUD although the first popup's object is still active.
    Ui().OpenPopup(TypePopup::Tutor, Hero());
    Ui().ClosePopup(TypePopup::Tutor);
    EXPECT_FALSE(Ui().PopupIsOpened());
    EXPECT_TRUE(HudShown());
    EXPECT_TRUE(w.Find("UI/Win").ActiveSelf());
    EXPECT_FALSE(w.Find("UI/Tutor").ActiveSelf());
}

TEST_F(UiManagerTest, KindsWithoutPopupChangeNothing) {
    // The cast values 9 and -1 check that numbers without a popup are handled like the named kinds
    // that have none.
    const TypePopup kinds[] = {TypePopup::Home, TypePopup::Shop, TypePopup::GoVillage,
                               static_cast<TypePopup>(9), static_cast<TypePopup>(-1)};
    for (TypePopup kind : kinds) {
        EXPECT_FALSE(Ui().GetPopup(kind)) << static_cast<int>(kind);
        Ui().OpenPopup(kind, Hero());
        EXPECT_FALSE(Ui().PopupIsOpened());
        EXPECT_FALSE(Stick().Lock());
        EXPECT_TRUE(HudShown());
    }
    // With a real popup open, closing a kind that has none must not clear the flag or bring back
    // the HUD.
    Ui().OpenPopup(TypePopup::Lose, Hero());
    for (TypePopup kind : kinds) Ui().ClosePopup(kind);
    EXPECT_TRUE(Ui().PopupIsOpened());
    EXPECT_FALSE(HudShown());
    EXPECT_TRUE(w.Find("UI/Lose").ActiveSelf());
}

TEST_F(UiManagerTest, VillageButtonShowsAndHides) {
    Ui().EnableVillageButton();
    EXPECT_TRUE(w.Find("UI/Hud/Village").ActiveSelf());
    Ui().DisableVillageButton();
    EXPECT_FALSE(w.Find("UI/Hud/Village").ActiveSelf());
}

TEST_F(UiManagerTest, KeptAcrossLoadsWhileTheNewScenesCopyRemovesItself) {
    // Raw addresses are kept to prove identity: a replacement manager or stick with the same name
    // and state would fail the comparisons below.
    UiManager* kept = UiManager::Instance.Get();
    platform::Joystick* keptStick = &Stick();
    SwitchTo("Dungeon");
    w.Step();  // the copy goes at the end of a frame

    EXPECT_EQ(UiManager::Instance.Get(), kept);
    EXPECT_EQ(w->FindAll<UiManager>().size(), 1u);
    auto sticks = w->FindAll<platform::Joystick>();
    ASSERT_EQ(sticks.size(), 1u);
    EXPECT_EQ(sticks[0].Get(), keptStick);
    int uiRoots = 0;
    // The comparison adds 1 for a root named "UI" and 0 for others, so a leftover copy would make
    // the total 2.
    w->ForEachRoot([&](platform::SceneObject& root) { uiRoots += root.Name() == "UI"; });
    EXPECT_EQ(uiRoots, 1);
    EXPECT_TRUE(w.Find("UI/Hud").ActiveSelf());

    // The dungeon's hero picked up the copy's stick at creation; it steers with the kept one now.
    PressAndDrag(w, kScreenCentre, kScreenCentre + glm::vec2(60.0f, 0.0f));
    EXPECT_GT(HeroSqrSpeed(), 1.0f);
}

TEST_F(UiManagerTest, PopupServesTheFirstLivePlayerThenTheNextScenes) {
    auto villageHero = Hero();
    Ui().OpenPopup(TypePopup::Lose, villageHero);
    // Closing does not forget the player; the popup still refers to the village hero when the next
    // open offers another.
    Ui().ClosePopup(TypePopup::Lose);
    Popup& lose = *Ui().GetPopup(TypePopup::Lose);
    EXPECT_EQ(lose.player, villageHero);

    // Another live player does not take it over.
    auto& other = w->CreateObject("Other");
    Ui().OpenPopup(TypePopup::Lose, platform::Ref<player::Player>(&other.AddComponent<player::Player>()));
    Ui().ClosePopup(TypePopup::Lose);
    EXPECT_EQ(lose.player, villageHero);

    SwitchTo("Dungeon");
    // The reference turns false once its player is destroyed with the village. This must hold
    // first, since a popup gives up its player only when that player is gone.
    ASSERT_FALSE(villageHero);
    auto dungeonHero = Hero();
    Ui().OpenPopup(TypePopup::Lose, dungeonHero);
    EXPECT_EQ(lose.player, dungeonHero);
}

}  // namespace
}  // namespace lootvale::core::ui
