// The screens between the village and the dungeons, driven through their buttons inside frames
// as a player would, with the level reports read from the log.

#include <gtest/gtest.h>

#include <functional>

#include "characters/HeroScene.h"
#include "characters/Player.h"
#include "characters/Vitality.h"
#include "dungeons/DungeonManager.h"
#include "dungeons/DungeonScenes.h"
#include "platform/Button.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "dungeons/DungeonsPopup.h"
#include "dungeons/WinPopup.h"
#include "economy/Economy.h"
#include "ui/UiManager.h"

namespace lootvale::core::ui {
namespace {

using lootvale::testing::DungeonUiObject;
using lootvale::testing::HeroContent;
using lootvale::testing::HeroObject;
using lootvale::testing::InNextFrame;
using lootvale::testing::LevelEnds;
using lootvale::testing::LevelStarts;
using lootvale::testing::ManagerObject;
using lootvale::testing::SceneOf;
using lootvale::testing::SdkObject;
using lootvale::testing::TestWorld;
using Strings = std::vector<std::string>;

std::string Hero() { return HeroObject("Hero", "", "", R"(, {"type": "Economy"})"); }

// The cave has an open exit portal at (20, 0, 0).
const HeroContent& Content() {
    // Village alone brings the UI and the analytics object. The screens tapped inside a dungeon
    // are therefore the ones carried over from Village, which is why a session has to start there.
    static HeroContent content{{
        {"Village", SceneOf({DungeonUiObject(), SdkObject(), ManagerObject(), Hero()})},
        {"Cave", SceneOf({Hero(), ManagerObject(),
                          R"({"name": "Portal", "position": [20, 0, 0], "components": [
                               {"type": "SphereCollider", "_isTrigger": true, "_radius": 1}, {"type": "Portal"}]})"})},
        {"Crypt", SceneOf({Hero(), ManagerObject()})},
        {"Tomb", SceneOf({Hero(), ManagerObject()})},
    }};
    return content;
}

// One run of the game: a world with the content above and the moves a player makes.
class Session {
public:
    // The village with this many diamonds in the wallet.
    void Start(int diamonds) {
        // The wallet reads this setting in the first frame after the load, so the order of
        // setting, load and step matters; without the step a price check would not yet see the
        // diamonds.
        w->GetSettings().SetInt("_diamonds", diamonds);
        w->LoadSceneNow("Village");
        w.Step();
    }
    void Open(TypePopup kind) {
        // The player is handed to the popup as its user, and the call is made inside a frame like
        // a real tap.
        InNextFrame(w, [&] { UiManager::Instance->OpenPopup(kind, player::Player::Instance); });
        w.Step();  // the popup's first frame installs its click handlers
    }
    // A tap on the button at `path`, inside a frame; false when it could not be clicked.
    bool Click(const std::string& path) {
        // Stays false when the button refuses the click, which lets a test tell a disabled button
        // from one whose handler did nothing. A handler that loads a scene has done so by the time
        // this returns.
        bool clicked = false;
        InNextFrame(w, [&] { clicked = w.Find(path).GetComponent<platform::Button>()->Click(); });
        return clicked;
    }
    bool Clickable(const std::string& path) { return w.Find(path).GetComponent<platform::Button>()->Clickable(); }
    std::string TextOf(const std::string& path) { return w.Find(path).GetComponent<platform::Text>()->GetText(); }
    // Counts hidden parents too, unlike the ActiveSelf checks on the village button, which look at
    // that object's own flag.
    bool Shown(const std::string& path) { return w.Find(path).ActiveInHierarchy(); }
    std::string Scene() { return w->ActiveScene().Name(); }
    // The damage is dealt at once, outside a frame. Callers step the world before they look for
    // the lose screen.
    void KillHero() { player::Player::Instance->GetAttack(1000); }

    TestWorld w{{.contentDir = Content().Root()}};
};

// The fixture is itself a session, so a simple test uses its members directly, while a test with
// several cases creates a separate session for each of them.
class DungeonPopupsTest : public ::testing::Test, public Session {};

// Both screens must agree with the purchase rule: 9 diamonds leave the buy button off and 10
// already turn it on. The labels name the current dungeon for entering and the following one for
// buying.
TEST_F(DungeonPopupsTest, ScreensNameTheDungeonsAndOfferTheNextOneExactlyWhenItIsAffordable) {
    for (int diamonds : {9, 10, 11}) {
        SCOPED_TRACE(diamonds);
        Session s;
        s.Start(diamonds);
        s.Open(TypePopup::Dungeons);
        EXPECT_EQ(s.TextOf("UI/Dungeons/Enter/Label"), "GO TO Cave");
        EXPECT_EQ(s.TextOf("UI/Dungeons/Open/Label"), "OPEN Crypt");
        EXPECT_EQ(s.TextOf("UI/Dungeons/Cost"), "10");
        EXPECT_EQ(s.Clickable("UI/Dungeons/Open"), diamonds >= 10);
        // The list is closed first, so that the win screen opens on its own and its button state
        // is worked out by its own opening.
        UiManager::Instance->ClosePopup(TypePopup::Dungeons);

        s.Open(TypePopup::Win);
        EXPECT_EQ(s.TextOf("UI/Win/Open/Label"), "Open Crypt");
        EXPECT_EQ(s.Clickable("UI/Win/Open"), diamonds >= 10);
    }
}

// Starting with no diamonds shows that entering the current dungeon is free; a price applies to
// opening the next one.
TEST_F(DungeonPopupsTest, EnterLoadsTheCurrentDungeonReportsItsStartAndCloses) {
    Start(0);
    platform::LogCapture log;
    Open(TypePopup::Dungeons);
    EXPECT_TRUE(Click("UI/Dungeons/Enter"));
    EXPECT_EQ(Scene(), "Cave");
    EXPECT_EQ(LevelStarts(log), Strings{"LEVEL START: 1"});
    EXPECT_FALSE(Shown("UI/Dungeons"));
    EXPECT_FALSE(UiManager::Instance->PopupIsOpened());
}

TEST_F(DungeonPopupsTest, BuyingFromTheListClosesItOnlyWhenThePurchaseGoesThrough) {
    Start(9);
    platform::LogCapture log;
    Open(TypePopup::Dungeons);
    EXPECT_FALSE(Click("UI/Dungeons/Open")) << "not clickable below the price";
    // Calls the handler directly to get past the disabled button and reach the purchase check
    // behind it, which must refuse on its own account.
    InNextFrame(w, [&] { w.Find("UI/Dungeons").GetComponent<DungeonsPopup>()->OnOpenButton(); });
    EXPECT_TRUE(log.Contains("Try spend diamonds"));
    EXPECT_TRUE(Shown("UI/Dungeons")) << "a refused purchase leaves the list open";
    EXPECT_EQ(Scene(), "Village");

    // One more diamond makes exactly the price of 10, but the open list keeps its old button
    // state, so it is closed and opened again.
    player::Player::Instance->Economy()->AddDiamonds(1);
    EXPECT_TRUE(Click("UI/Dungeons/Close"));
    Open(TypePopup::Dungeons);  // the buy button's state is set each time the list opens
    EXPECT_TRUE(Click("UI/Dungeons/Open"));
    EXPECT_EQ(Scene(), "Crypt");
    EXPECT_FALSE(Shown("UI/Dungeons"));
    // The capture has run since before the refused attempt, so a single entry also proves that the
    // refusal reported no level start.
    EXPECT_EQ(LevelStarts(log), Strings{"LEVEL START: 2"});
    EXPECT_EQ(w->GetSettings().GetInt("_diamonds", -1), 0);
}

// Unlike the dungeon list, this screen closes even after a refusal. With no diamonds its button is
// off, so the handler is called directly.
TEST_F(DungeonPopupsTest, WinScreensBuyButtonClosesItWhateverThePurchaseDoes) {
    Start(0);
    Open(TypePopup::Win);
    platform::LogCapture log;
    InNextFrame(w, [&] { w.Find("UI/Win").GetComponent<WinPopup>()->OnOpenButton(); });
    EXPECT_TRUE(log.Contains("Open new dungeon"));
    EXPECT_TRUE(log.Contains("Try spend diamonds"));
    EXPECT_FALSE(Shown("UI/Win"));
    EXPECT_EQ(Scene(), "Village");
}

TEST_F(DungeonPopupsTest, ADeathInTheVillageReportsALossForTheCurrentDungeon) {
    // Stored id 1 is reported as dungeon 2. It must be set before Start, which loads the scene
    // that reads it.
    w->GetSettings().SetInt("CurrentDungeon", 1);
    Start(0);
    platform::LogCapture log;
    KillHero();
    w.Step();
    EXPECT_TRUE(Shown("UI/Lose"));
    EXPECT_EQ(LevelEnds(log), Strings{"2 LOSE"});
    EXPECT_TRUE(Click("UI/Lose/TryAgain"));
    EXPECT_EQ(Scene(), "Village");
    EXPECT_FALSE(Shown("UI/Lose"));
    // The same single entry as before the tap: leaving through the lose screen must not report the
    // loss a second time.
    EXPECT_EQ(LevelEnds(log), Strings{"2 LOSE"});
}

// Ends and starts are compared as whole lists, so a duplicate report fails as surely as a missing
// one. Several routes pass through two events that could both report an end, such as a death
// followed by giving up.
TEST_F(DungeonPopupsTest, EveryWayOutOfADungeonReportsExactlyOneEnd) {
    struct Route {
        const char* name;
        std::function<void(Session&)> leave;
        const char* endsIn;
        Strings ends;
        Strings starts;
    };
    auto intoPortal = [](Session& t) {
        // The portal is centred at (20, 0, 0) with radius 1, so a hero half a unit away is inside
        // it and the next step triggers it.
        t.w.Find("Hero").GetTransform().SetPosition({20, 0, 0.5f});
        t.w.Step();
        EXPECT_TRUE(t.Shown("UI/Win"));
        EXPECT_FALSE(t.w.Find("UI/Hud/Village").ActiveSelf()) << "the portal hides the village button";
    };
    auto giveUpScreen = [](Session& t) {
        EXPECT_TRUE(t.Click("UI/Hud/Village"));
        t.w.Step();
        EXPECT_TRUE(t.Shown("UI/GoVillage"));
    };
    const Route routes[] = {
        {"win, then home",
         [&](Session& t) {
             intoPortal(t);
             // The win screen opened during the last frame; this one lets it install its click
             // handlers before the tap.
             t.w.Step();
             EXPECT_TRUE(t.Click("UI/Win/Home"));
         },
         "Village", {"1 WIN"}, {"LEVEL START: 1"}},
        {"win, then the next dungeon",
         [&](Session& t) {
             intoPortal(t);
             t.w.Step();
             // The session starts with 10 diamonds, exactly the price, so this tap succeeds. The
             // win belongs to dungeon 1 and is followed by a start for dungeon 2.
             EXPECT_TRUE(t.Click("UI/Win/Open"));
         },
         "Crypt", {"1 WIN"}, {"LEVEL START: 1", "LEVEL START: 2"}},
        {"death, then try again",
         [](Session& t) {
             t.KillHero();
             t.w.Step(2);
             EXPECT_TRUE(t.Click("UI/Lose/TryAgain"));
         },
         "Village", {"1 LOSE"}, {"LEVEL START: 1"}},
        {"giving up through the village button",
         [&](Session& t) {
             giveUpScreen(t);
             EXPECT_TRUE(t.Click("UI/GoVillage/Go"));
         },
         "Village", {"1 LOSE"}, {"LEVEL START: 1"}},
        {"closing the give-up screen first, then giving up",
         [&](Session& t) {
             giveUpScreen(t);
             // Closing the screen is a change of mind: the hero stays in Cave and no end is
             // reported. Had it counted as giving up, the second visit would produce a second
             // loss.
             EXPECT_TRUE(t.Click("UI/GoVillage/Close"));
             EXPECT_FALSE(t.Shown("UI/GoVillage"));
             EXPECT_EQ(t.Scene(), "Cave");
             giveUpScreen(t);
             EXPECT_TRUE(t.Click("UI/GoVillage/Go"));
         },
         "Village", {"1 LOSE"}, {"LEVEL START: 1"}},
        {"dying with the give-up screen open, then giving up",
         [&](Session& t) {
             giveUpScreen(t);
             // The death already reports the loss. The give-up button still works beneath the lose
             // screen, and must take the player home without adding another.
             t.KillHero();
             t.w.Step();
             EXPECT_TRUE(t.Shown("UI/Lose"));
             EXPECT_TRUE(t.Click("UI/GoVillage/Go"));
         },
         "Village", {"1 LOSE"}, {"LEVEL START: 1"}},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.name);
        Session s;
        s.Start(10);
        // Capturing begins before the dungeon is entered, so the expected starts include the entry
        // into Cave.
        platform::LogCapture log;
        InNextFrame(s.w, [&] { dungeons::DungeonManager::Instance->GoToDungeon(); });
        ASSERT_EQ(s.Scene(), "Cave");
        // Half a second outlasts the 0.3 s delay before the village button appears, which the
        // give-up routes need for their first tap.
        s.w.StepSeconds(0.5f);
        ASSERT_TRUE(s.w.Find("UI/Hud/Village").ActiveSelf());
        EXPECT_TRUE(LevelEnds(log).empty());

        r.leave(s);
        // A few extra frames let a late second report reach the log before the lists are compared.
        s.w.Step(3);
        EXPECT_EQ(s.Scene(), r.endsIn);
        EXPECT_EQ(LevelEnds(log), r.ends);
        EXPECT_EQ(LevelStarts(log), r.starts);
    }
}

}  // namespace
}  // namespace lootvale::core::ui
