// The tutorial in a small village: the real UI manager and dungeon screens, the hero, two
// tutorial goblins, the buy popups, four hints, the arrow, the cave, the smithy's builder and the
// marker that ends stage 2.

#include "tutorial/TutorManager.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "characters/HeroScene.h"
#include "characters/Player.h"
#include "dungeons/DungeonScenes.h"
#include "enemies/Enemy.h"
#include "enemies/EnemyScenes.h"
#include "items/LootTestKit.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/World.h"
#include "tutorial/Pointer.h"
#include "tutorial/PointerTarget.h"
#include "tutorial/TutorMarker.h"
#include "ui/Popup.h"
#include "ui/UiManager.h"

namespace lootvale::core::tutor {
namespace {

using lootvale::testing::DroppedItemsParentSpec;
using lootvale::testing::DungeonUiObject;
using lootvale::testing::EnemyObject;
using lootvale::testing::EnemySpec;
using lootvale::testing::HeroObject;
using lootvale::testing::InNextFrame;
using lootvale::testing::LootContent;
using lootvale::testing::ManagerObject;
using lootvale::testing::SceneOf;
using lootvale::testing::TestWorld;
using Shown = std::array<bool, 4>;

// Built on the first call and shared by the tests in this process; each village takes only its
// root folder.
const LootContent& Content() {
    static LootContent content;
    return content;
}

struct Start {
    bool tutorDone = false;
    int currentDungeon = 0;  // stored "CurrentDungeon"; the dungeon number is one more
    bool smithyBuilt = false;
};

// Starts inactive, so a goblin found active later was switched on by the tutorial.
std::string Goblin(const std::string& name, float x) {
    return EnemyObject(EnemySpec{.name = name, .position = {x, 0, 6}, .sight = -1, .active = false});
}

// `markerOnHouse`: the marker sits on the house's buy popup, as in the game's village, instead of
// an object of its own.
std::string Village(bool markerOnHouse = false) {
    // Begins with a comma because it is spliced in behind the PointerTarget entry of the house's
    // component list.
    const std::string marker = markerOnHouse ? R"(, {"type": "TutorMarker"})" : "";
    // The manager refers to the other objects by absolute path, so renaming one here means
    // changing its path in the Tutorial entry as well. The builder's `_name` is also the settings
    // key that `smithyBuilt` stores. With the marker on the house, an object called Marker still
    // exists but carries no component.
    return SceneOf({
        DungeonUiObject(),
        HeroObject("Hero", "", "", R"(, {"type": "Economy"})"),
        ManagerObject(),
        DroppedItemsParentSpec(),
        R"({"name": "TutorialEnemies", "children": [)" + Goblin("Goblin1", -2) + ", " + Goblin("Goblin2", 2) + "]}",
        R"({"name": "BuyPopups", "children": [
            {"name": "House", "position": [6, 0, 10], "components": [{"type": "PointerTarget"})" + marker + R"(]},
            {"name": "Shop"}, {"name": "Smithy"}]})",
        // Mixed on purpose: every stage sets all four.
        R"({"name": "Hints", "children": [{"name": "H0", "active": false}, {"name": "H1"},
                                          {"name": "H2", "active": false}, {"name": "H3"}]})",
        R"({"name": "Cave", "position": [-6, 0, 20], "components": [{"type": "PointerTarget"}]})",
        R"({"name": "SmithSite", "position": [8, 0, -3],
            "components": [{"type": "PointerTarget"}, {"type": "Builder", "_name": "Smithy", "_cost": 10}]})",
        R"({"name": "Arrow", "components": [{"type": "Pointer"}], "children": [{"name": "Picture", "active": false}]})",
        markerOnHouse ? R"({"name": "Marker"})" : R"({"name": "Marker", "components": [{"type": "TutorMarker"}]})",
        R"({"name": "Tutorial", "components": [{"type": "TutorManager",
            "_tutorEnemies": ["/TutorialEnemies/Goblin1", "/TutorialEnemies/Goblin2"],
            "_buyPopups": ["/BuyPopups/House", "/BuyPopups/Shop", "/BuyPopups/Smithy"],
            "_stageHints": ["/Hints/H0", "/Hints/H1", "/Hints/H2", "/Hints/H3"],
            "_houseBuyPopup": "/BuyPopups/House", "_caveTarget": "/Cave", "_builder": "/SmithSite",
            "_smithTarget": "/SmithSite", "_player": "/Hero"}]})",
    });
}

// The village at its first frame's doorstep: the start's settings stored, the scene loaded
// (creation steps only).
struct TutorVillage {
    explicit TutorVillage(const Start& start = {}, bool markerOnHouse = false) {
        // The settings are stored before the scene is loaded, so whatever reads them at creation
        // or in the first frame sees the chosen start. The two flags are written only when true;
        // otherwise their keys stay absent, as on a fresh installation.
        auto& settings = w->GetSettings();
        if (start.tutorDone) settings.SetInt("Tutor", 1);
        settings.SetInt("CurrentDungeon", start.currentDungeon);
        if (start.smithyBuilt) settings.SetInt("Smithy", 1);
        w.LoadJson(Village(markerOnHouse));
    }
    TutorManager& Tutor() { return *w.Find("Tutorial").GetComponent<TutorManager>(); }
    bool Active(const char* path) { return w.Find(path).ActiveSelf(); }
    Shown Hints() { return {Active("Hints/H0"), Active("Hints/H1"), Active("Hints/H2"), Active("Hints/H3")}; }
    // What the arrow points at (after the frame's after-step has shown or hidden it).
    const char* ArrowOn() {
        // Looks at the target and the picture separately. "none" means no target and a hidden
        // picture, while a target kept behind a hidden picture gives "hidden but set", so a test
        // expecting "none" fails on a target that was not cleared.
        const auto* target = pointer::Pointer::Instance->Target().Get();
        if (!Active("Arrow/Picture")) return target ? "hidden but set" : "none";
        for (const char* path : {"BuyPopups/House", "Cave", "SmithSite"})
            if (target == w.Find(path).GetComponent<pointer::PointerTarget>().Get()) return path;
        return "something else";
    }
    // Acts at once, outside a frame. The manager notices deaths in its frame check, so a Step has
    // to follow before the stage is read. The tests count on one hit of 100 being enough for a
    // goblin.
    void Kill(const char* path) { w.Find(path).GetComponent<enemies::Enemy>()->GetAttack(100); }
    void KillAll() {
        Kill("TutorialEnemies/Goblin1");
        Kill("TutorialEnemies/Goblin2");
    }
    bool TutorScreenOpen() { return Active("UI/Tutor"); }
    void OpenDungeonList() { ui::UiManager::Instance->OpenPopup(ui::TypePopup::Dungeons, player::Player::Instance); }
    // The first step has to come before the marker goes: stage 1 starts there and begins to listen
    // for it. The second step carries out the destruction, which leads straight to stage 3 with
    // the goblins still alive. A failed ASSERT here returns from this helper only, not from the
    // test that called it.
    void ToStage3() {
        w.Step();
        w->Destroy(w.Find("Marker"));
        w.Step();
        ASSERT_EQ(Tutor().Stage(), Stages::Stage3);
    }

    TestWorld w{{.contentDir = Content().Root()}};
};

TEST(TutorManagerTest, FirstStartOpensTheScreenShowsHintZeroAndTheEnemiesAndHidesEveryBuyPopup) {
    TutorVillage v;
    v.w.Step();
    EXPECT_EQ(TutorManager::Instance.Get(), &v.Tutor());
    EXPECT_EQ(v.Tutor().Stage(), Stages::Stage1);
    EXPECT_TRUE(v.TutorScreenOpen());
    // The screen is opened for the hero, not with an empty player reference.
    EXPECT_EQ(v.w.Find("UI/Tutor").GetComponent<ui::Popup>()->player.Get(), player::Player::Instance.Get());
    // The scene starts with hints 1 and 3 on and 0 and 2 off, so this result needs hint 0 switched
    // on and hints 1 and 3 switched off.
    EXPECT_EQ(v.Hints(), (Shown{true, false, false, false}));
    EXPECT_TRUE(v.Active("TutorialEnemies/Goblin1"));
    EXPECT_TRUE(v.Active("TutorialEnemies/Goblin2"));
    for (const char* popup : {"BuyPopups/House", "BuyPopups/Shop", "BuyPopups/Smithy"})
        EXPECT_FALSE(v.Active(popup)) << popup;
    EXPECT_STREQ(v.ArrowOn(), "none");
    v.w.Step(30);
    EXPECT_EQ(v.Tutor().Stage(), Stages::Stage1);  // the goblins still stand
}

TEST(TutorManagerTest, TheLastTutorialEnemysDeathMovesToStageTwoInTheSameFrame) {
    TutorVillage v;
    v.w.Step();
    // One goblin down and one standing must not be enough; the stage waits for both.
    v.Kill("TutorialEnemies/Goblin1");
    v.w.Step();
    EXPECT_EQ(v.Tutor().Stage(), Stages::Stage1);
    // No further step follows, so the stage, the hints and the arrow must all have changed by the
    // time this returns.
    InNextFrame(v.w, [&] { v.Kill("TutorialEnemies/Goblin2"); });
    EXPECT_EQ(v.Tutor().Stage(), Stages::Stage2);
    EXPECT_EQ(v.Hints(), (Shown{false, true, false, false}));
    EXPECT_TRUE(v.Active("BuyPopups/House"));
    EXPECT_FALSE(v.Active("BuyPopups/Shop"));  // the others stay hidden for this visit
    EXPECT_STREQ(v.ArrowOn(), "BuyPopups/House");
}

TEST(TutorManagerTest, AStartWithTheTutorialDoneDestroysTheEnemiesClosesTheScreenAndNeverMovesOn) {
    TutorVillage v({.tutorDone = true});
    // Has to exist before the step, or the message logged during the first frame would be missed.
    platform::LogCapture log;
    ui::UiManager::Instance->OpenPopup(ui::TypePopup::Tutor, {});  // open, to see it closed
    v.w.Step(2);
    EXPECT_TRUE(log.Contains("disable"));
    EXPECT_FALSE(v.TutorScreenOpen());
    // Asks the world directly, because the test helper Find throws when there is no object at the
    // path.
    EXPECT_EQ(v.w->FindObject("TutorialEnemies/Goblin1"), nullptr);
    EXPECT_EQ(v.w->FindObject("TutorialEnemies/Goblin2"), nullptr);
    EXPECT_EQ(v.Hints(), (Shown{false, false, false, false}));
    EXPECT_TRUE(v.Active("BuyPopups/Shop"));  // untouched when the tutorial does not run
    // In a running tutorial this would lead to stage 3. Here the stage must keep the value it
    // started with, even after 30 more frames.
    v.w->Destroy(v.w.Find("Marker"));
    v.w.Step(30);
    EXPECT_EQ(v.Tutor().Stage(), Stages::Stage1);
    EXPECT_EQ(v.Hints(), (Shown{false, false, false, false}));
    EXPECT_STREQ(v.ArrowOn(), "none");
}

TEST(TutorManagerTest, AMarkerDisabledInStageOneJumpsToStageThreeWhicheverWayItGoes) {
    struct Case {
        const char* name;
        // Plain function pointers are enough, as the lambdas capture nothing; each gets the world
        // to act on.
        void (*disable)(TestWorld&);
    } cases[] = {
        {"component switched off", [](TestWorld& w) { w.Find("Marker").GetComponent<TutorMarker>()->SetEnabled(false); }},
        {"object hidden", [](TestWorld& w) { w.Find("Marker").SetActive(false); }},
        {"object destroyed", [](TestWorld& w) { w->Destroy(w.Find("Marker")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new village for each case, since the marker is used up by the case before.
        TutorVillage v;
        v.w.Step();
        ASSERT_EQ(v.Tutor().Stage(), Stages::Stage1);
        c.disable(v.w);
        v.w.Step();
        // Stage 2 is skipped: the marker's end leads to stage 3 from stage 1 as well, with hint 2
        // and the cave as the arrow's target.
        EXPECT_EQ(v.Tutor().Stage(), Stages::Stage3);
        EXPECT_EQ(v.Hints(), (Shown{false, false, true, false}));
        EXPECT_STREQ(v.ArrowOn(), "Cave");
        // The goblins' death no longer leads anywhere: the frame check is for stage 1 only.
        v.KillAll();
        v.w.Step();
        EXPECT_EQ(v.Tutor().Stage(), Stages::Stage3);
    }
}

// Stage 1 hides the house's buy popup before it listens for the marker, so a marker on that popup
// ends stage 2 only when the house is built (the builder hides the popup), never at the start.
TEST(TutorManagerTest, AMarkerOnTheHousesBuyPopupEndsStageTwoOnlyWhenTheHouseIsBuilt) {
    TutorVillage v({}, true);
    // The popup is hidden in the first frame, which disables the marker on it. Had the manager
    // been listening by then, the stage would already be 3 here.
    v.w.Step(3);
    EXPECT_EQ(v.Tutor().Stage(), Stages::Stage1);
    EXPECT_EQ(v.Hints(), (Shown{true, false, false, false}));
    EXPECT_STREQ(v.ArrowOn(), "none");
    v.KillAll();
    v.w.Step();
    ASSERT_EQ(v.Tutor().Stage(), Stages::Stage2);
    ASSERT_TRUE(v.Active("BuyPopups/House"));
    // Stands in for the builder. Hiding the object disables the marker component on it, and that
    // is what the manager reacts to.
    v.w.Find("BuyPopups/House").SetActive(false);
    v.w.Step();
    EXPECT_EQ(v.Tutor().Stage(), Stages::Stage3);
    EXPECT_STREQ(v.ArrowOn(), "Cave");
}

TEST(TutorManagerTest, TheThirdDungeonUnlockedWithTheSmithyNotBuiltLeadsToTheSmithy) {
    // Only the stored dungeon and the smithy decide. A stored 2 is dungeon 3 and leads to stage 4
    // while the smithy is missing; a stored 1 is dungeon 2 and does not. The first and last rows
    // differ just in `tutorDone` and end alike.
    struct Case {
        Start start;
        bool stage4;
    } cases[] = {
        {{.tutorDone = true, .currentDungeon = 2, .smithyBuilt = false}, true},
        {{.tutorDone = true, .currentDungeon = 2, .smithyBuilt = true}, false},
        {{.tutorDone = true, .currentDungeon = 1, .smithyBuilt = false}, false},
        {{.tutorDone = true, .currentDungeon = 0, .smithyBuilt = false}, false},
        {{.tutorDone = false, .currentDungeon = 2, .smithyBuilt = false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "done " << c.start.tutorDone << ", dungeon " << c.start.currentDungeon + 1
                                        << ", smithy built " << c.start.smithyBuilt);
        TutorVillage v(c.start);
        v.w.Step();
        if (c.stage4) {
            EXPECT_EQ(v.Tutor().Stage(), Stages::Stage4);
            EXPECT_EQ(v.Hints(), (Shown{false, false, false, true}));
            EXPECT_STREQ(v.ArrowOn(), "SmithSite");
        } else {
            EXPECT_EQ(v.Tutor().Stage(), Stages::Stage1);
            // No hints at all, because the rows that get here have the tutorial done. A first
            // visit in stage 1 would show hint 0.
            EXPECT_EQ(v.Hints(), (Shown{false, false, false, false}));
            EXPECT_STREQ(v.ArrowOn(), "none");
        }
        // Stage 4 ends the first visit's frame check even when the tutorial is not done.
        if (!c.start.tutorDone) {
            v.KillAll();
            v.w.Step();
            EXPECT_EQ(v.Tutor().Stage(), Stages::Stage4);
        }
    }
}

TEST(TutorManagerTest, OpeningTheDungeonListFinishesTheTutorialOnceAndForAll) {
    TutorVillage v;
    v.ToStage3();
    v.OpenDungeonList();
    // The pointer hides its picture in its after-step, so the arrow reads "none" only once a frame
    // has passed.
    v.w.Step();
    // The fallback is 0, so a 1 can only come from a stored value.
    EXPECT_EQ(v.w->GetSettings().GetInt("Tutor", 0), 1);
    EXPECT_EQ(v.Hints(), (Shown{false, false, false, false}));
    EXPECT_STREQ(v.ArrowOn(), "none");
    EXPECT_EQ(v.Tutor().Stage(), Stages::Stage3);  // the stored flag marks the end, not the stage

    // Again: nothing changes.
    ui::UiManager::Instance->ClosePopup(ui::TypePopup::Dungeons);
    // The list was closed just before, so this is a second real opening and runs the finishing
    // path again.
    v.OpenDungeonList();
    v.w.Step();
    EXPECT_EQ(v.w->GetSettings().GetInt("Tutor", 0), 1);
    EXPECT_EQ(v.Hints(), (Shown{false, false, false, false}));
    EXPECT_STREQ(v.ArrowOn(), "none");
}

TEST(TutorManagerTest, OnceDoneNoLaterDeathOrMarkerBringsTheStagesBack) {
    TutorVillage v;
    v.w.Step();
    // Called directly, in stage 1, to show that finishing does not depend on having reached stage
    // 3.
    v.Tutor().DoneTutor();  // the list opened while the goblins still stand
    v.KillAll();
    // Without the finished flag these deaths would lead to stage 2, and the marker's destruction
    // below to stage 3.
    v.w.Step();
    EXPECT_EQ(v.Tutor().Stage(), Stages::Stage1);
    v.w->Destroy(v.w.Find("Marker"));
    v.w.Step();
    EXPECT_EQ(v.Tutor().Stage(), Stages::Stage1);
    EXPECT_EQ(v.Hints(), (Shown{false, false, false, false}));
    EXPECT_STREQ(v.ArrowOn(), "none");
}

TEST(TutorManagerTest, QuittingBeforeTheTutorialIsDoneErasesEveryStoredSettingButNotTheBag) {
    struct Case {
        const char* name;
        bool listOpened;
        void (*quit)(TestWorld&);
    } cases[] = {
        {"stage 3, quit", false, [](TestWorld& w) { w->Quit(); }},
        {"stage 3, quit asked during a frame", false, [](TestWorld& w) {
             // A request alone does not end the world; the step after it carries the quit out.
             w->RequestQuit();
             w.Step();
         }},
        {"after the dungeon list, quit", true, [](TestWorld& w) { w->Quit(); }},
    };
    const std::string bagText = R"({"Inventory": [[501, 501, 0]]})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TutorVillage v;
        // The bag is a file of its own in the data folder, apart from the settings, so erasing the
        // settings must leave it as it is.
        const std::string bag = v.w->GetFiles().PersistentDataPath() + "/JsonData.json";
        ASSERT_TRUE(v.w->GetFiles().WriteAllText(bag, bagText));
        v.ToStage3();
        v.w->GetSettings().SetInt("_coins", 40);
        // Stored only after stage 3 is reached, so the values cannot influence how the tutorial
        // starts. They stand for progress that is lost or kept along with the "Tutor" flag.
        v.w->GetSettings().SetInt("Smithy", 1);
        // Opening the list stores "Tutor" as 1, and that alone separates the last case, where the
        // settings survive, from the first, which quits the same way.
        if (c.listOpened) v.OpenDungeonList();
        v.w.Step();

        c.quit(v.w);
        ASSERT_TRUE(v.w->HasQuit());
        const auto stored = v.w->GetSettings().All();
        if (c.listOpened) {
            EXPECT_EQ(v.w->GetSettings().GetInt("_coins", 0), 40);
            EXPECT_EQ(v.w->GetSettings().GetInt("Smithy", 0), 1);
            EXPECT_EQ(v.w->GetSettings().GetInt("Tutor", 0), 1);
        } else {
            // The message is built only when the expectation fails, so front() is not reached with
            // an empty list.
            EXPECT_TRUE(stored.empty()) << stored.size() << " keys left, the first " << stored.front().first;
        }
        // Holds for every case. A missing file reads as empty text, which differs from the bag's
        // text and fails the check.
        EXPECT_EQ(v.w->GetFiles().ReadAllText(bag).value_or(""), bagText);
    }
}

}  // namespace
}  // namespace lootvale::core::tutor
