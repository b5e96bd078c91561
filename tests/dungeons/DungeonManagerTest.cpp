/*
 * Checks how the dungeon manager picks, prices, sells and enters dungeons, by loading small scenes
 * into a TestWorld and reading back the manager, the stored settings, the active scene and the
 * log. Settings go in before the scene loads, because the manager reads them as it is created, and
 * tests that spend diamonds then step one frame for the wallet. Calls that change scene run
 * through InNextFrame, after which the new scene is already active. Table-driven cases that need
 * different stored values build a world per case, so nothing saved by one case reaches the next.
 */
#include "dungeons/DungeonManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "characters/HeroScene.h"
#include "characters/Player.h"
#include "dungeons/DungeonScenes.h"
#include "economy/Economy.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"

namespace lootvale::core::dungeons {
namespace {

using lootvale::testing::DungeonUiObject;
using lootvale::testing::HeroContent;
using lootvale::testing::HeroObject;
using lootvale::testing::InNextFrame;
using lootvale::testing::LevelStarts;
using lootvale::testing::ManagerObject;
using lootvale::testing::SceneOf;
using lootvale::testing::SdkObject;
using lootvale::testing::TestWorld;

// The extra fragment begins with a comma because it continues the hero's component list. The
// Economy component is the wallet that purchases draw on.
std::string Hero() { return HeroObject("Hero", "", "", R"(, {"type": "Economy"})"); }

// Village (index 0) with the kept UI, the analytics and the first manager; three dungeon scenes
// with their own hero and manager copy. Tomb also brings a UI and analytics and a manager whose
// editor value names Tomb, for runs that start in a dungeon.
const HeroContent& Content() {
    // Static, so the scene content is built once and shared by the worlds in this program; each
    // world is given just its root directory.
    static HeroContent content{{
        {"Village", SceneOf({DungeonUiObject(), SdkObject(), ManagerObject(), Hero()})},
        {"Cave", SceneOf({Hero(), ManagerObject()})},
        {"Crypt", SceneOf({Hero(), ManagerObject()})},
        {"Tomb", SceneOf({DungeonUiObject(), SdkObject(), Hero(),
                          ManagerObject(lootvale::testing::ThreeDungeons(),
                                        R"(, "_currentUnlocked": {"Name": "Tomb", "SceneName": "Tomb", "Id": 2})")})},
    }};
    return content;
}

class DungeonManagerTest : public ::testing::Test {
protected:
    DungeonManager& Manager() {
        // Instance is looked up afresh on each call, so the result follows whatever manager holds
        // that role after a scene change. Throwing fails the test with a clear message instead of
        // dereferencing null.
        DungeonManager* m = DungeonManager::Instance.Get();
        if (!m) throw std::runtime_error("no DungeonManager instance");
        return *m;
    }
    platform::Settings& Stored() { return w->GetSettings(); }
    bool VillageButtonShown() { return w.Find("UI/Hud/Village").ActiveSelf(); }
    size_t Managers() { return w->FindAll<DungeonManager>().size(); }

    // GoogleTest constructs the fixture anew for each test, so each one begins with its own world
    // and no scene loaded.
    TestWorld w{{.contentDir = Content().Root()}};
};

// With nothing stored the manager starts at id 0 and price 10. The displayed number is the id plus
// one, and the next dungeon is the one whose id follows, wrapping from 2 to 0.
TEST_F(DungeonManagerTest, PriceGrowsByHalfAndTheChainStartsAgainAfterTheLast) {
    platform::LogCapture log;
    w->LoadSceneNow("Village");
    EXPECT_EQ(Manager().Cost(), 10);
    ASSERT_TRUE(Manager().CurrentUnlocked());
    EXPECT_EQ(Manager().CurrentUnlocked()->Id, 0);
    EXPECT_EQ(Manager().DungeonNumber(), 1);
    EXPECT_EQ(Manager().CurrentDungeonName(), "Cave");
    EXPECT_EQ(Manager().NextDungeonName(), "Crypt");

    // Each row is the state after one more opening. The price grows by half of itself in whole
    // numbers: 10 + 5 = 15, then 15 + 7 = 22 because half of 15 is cut to 7, then 22 + 11 = 33.
    // The rows build on each other, so their order matters.
    struct Row {
        int id;
        int cost;
        const char* next;
    } rows[] = {{1, 15, "Tomb"},  {2, 22, "Cave"},  {0, 33, "Crypt"}, {1, 49, "Tomb"},  {2, 73, "Cave"},
                {0, 109, "Crypt"}, {1, 163, "Tomb"}, {2, 244, "Cave"}, {0, 366, "Crypt"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.cost);
        Manager().OpenNewDungeon(false);
        EXPECT_EQ(Manager().CurrentUnlocked()->Id, r.id);
        EXPECT_EQ(Manager().DungeonNumber(), r.id + 1);
        EXPECT_EQ(Manager().Cost(), r.cost);
        EXPECT_EQ(Manager().NextDungeonName(), r.next);
        // The fallback of -1 is no valid price or id, so a value that was not saved fails here
        // instead of passing by accident.
        EXPECT_EQ(Stored().GetInt("DungeonCost", -1), r.cost);
        EXPECT_EQ(Stored().GetInt("CurrentDungeon", -1), r.id);
    }
    EXPECT_EQ(log.Count("Open dungeon"), std::size(rows));
    EXPECT_EQ(w->ActiveScene().Name(), "Village") << "opening without going loads nothing";
    EXPECT_TRUE(LevelStarts(log).empty());
}

// Refused values are replaced in memory by the starting price 10 or the starting id 0, with one
// warning, while the stored value stays as it was. The largest-int rows pin the cap: INT_MAX - 5
// plus half of itself would overflow, so the price becomes INT_MAX.
TEST_F(DungeonManagerTest, StoredStateIsReadAtCreationAndBadValuesAreRefusedWithoutBeingOverwritten) {
    struct Case {
        const char* name;
        std::optional<int> storedCost;
        std::optional<int> storedDungeon;
        int cost;
        int currentId;
        int costAfterOpening;
        const char* warning;  // substring of the one warning, or empty
    } cases[] = {
        {"a later session", 49, 2, 49, 2, 73, ""},
        {"a price of zero would never grow", 0, std::nullopt, 10, 0, 15, "\"DungeonCost\" is 0"},
        {"a negative price", -7, std::nullopt, 10, 0, 15, "\"DungeonCost\" is -7"},
        {"growth stops at the largest int instead of overflowing", INT_MAX - 5, 1, INT_MAX - 5, 1, INT_MAX, ""},
        {"at the largest int it stays there", INT_MAX, 1, INT_MAX, 1, INT_MAX, ""},
        {"a dungeon the list no longer holds", std::nullopt, 7, 10, 0, 15, "\"CurrentDungeon\" 7 is not in the dungeon list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world{{.contentDir = Content().Root()}};
        // Both values must be in place before the scene loads, since creation is when the manager
        // reads them; the log capture also starts first so that it sees the warnings.
        if (c.storedCost) world->GetSettings().SetInt("DungeonCost", *c.storedCost);
        if (c.storedDungeon) world->GetSettings().SetInt("CurrentDungeon", *c.storedDungeon);
        platform::LogCapture log;
        world->LoadSceneNow("Village");
        DungeonManager& m = *DungeonManager::Instance.Get();
        EXPECT_EQ(m.Cost(), c.cost);
        ASSERT_TRUE(m.CurrentUnlocked());
        EXPECT_EQ(m.CurrentUnlocked()->Id, c.currentId);
        // An empty warning string has a zero first character, so the same test selects between
        // expecting one warning and expecting none.
        EXPECT_EQ(log.Count(platform::LogLevel::Warning), *c.warning ? 1u : 0u);
        if (*c.warning) EXPECT_TRUE(log.ContainsSubstring(c.warning));
        // Nothing stored is touched until the next opening.
        EXPECT_EQ(world->GetSettings().GetInt("DungeonCost", 10), c.storedCost.value_or(10));
        // The fallback given to GetInt equals the one given to value_or, so a case that stored
        // nothing holds while the key is still absent.
        EXPECT_EQ(world->GetSettings().GetInt("CurrentDungeon", 0), c.storedDungeon.value_or(0));

        m.OpenNewDungeon(false);
        EXPECT_EQ(m.Cost(), c.costAfterOpening);
        EXPECT_EQ(world->GetSettings().GetInt("DungeonCost", 10), c.costAfterOpening);
        // The opening advances from the id in use, not the refused one: stored 7 falls back to 0
        // and then opens 1, while stored 2 wraps to 0.
        EXPECT_EQ(world->GetSettings().GetInt("CurrentDungeon", 0), (c.currentId + 1) % 3);
    }
}

// The amounts sit just below, at and just above the price of 10. What is sold is the dungeon after
// the current one, so a purchase from id 0 leads to Crypt and not to Cave.
TEST_F(DungeonManagerTest, BuyingNeedsAtLeastThePriceAndMovesIntoTheNextDungeon) {
    struct Case {
        int diamonds;
        bool bought;
    } cases[] = {{9, false}, {10, true}, {11, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diamonds);
        TestWorld world{{.contentDir = Content().Root()}};
        world->GetSettings().SetInt("_diamonds", c.diamonds);
        world->LoadSceneNow("Village");
        world.Step();  // the wallet loads at its first frame
        platform::LogCapture log;
        // Starts as the opposite of the expected answer, so the check fails if the lambda does not
        // run.
        bool result = !c.bought;
        InNextFrame(world, [&] { result = DungeonManager::Instance->BuyNewDungeon(); });

        EXPECT_EQ(result, c.bought);
        EXPECT_TRUE(log.Contains("Try spend diamonds"));
        DungeonManager& m = *DungeonManager::Instance.Get();
        platform::Settings& stored = world->GetSettings();
        if (c.bought) {
            EXPECT_EQ(world->ActiveScene().Name(), "Crypt");
            // Ten diamonds are taken at the old price, and the rise to 15 applies to the next
            // purchase. The level start reports 2 because Crypt has id 1.
            EXPECT_EQ(stored.GetInt("_diamonds", -1), c.diamonds - 10);
            EXPECT_EQ(m.Cost(), 15);
            EXPECT_EQ(stored.GetInt("DungeonCost", -1), 15);
            EXPECT_EQ(stored.GetInt("CurrentDungeon", -1), 1);
            EXPECT_EQ(LevelStarts(log), std::vector<std::string>{"LEVEL START: 2"});
        } else {
            EXPECT_EQ(world->ActiveScene().Name(), "Village");
            EXPECT_EQ(player::Player::Instance->Economy()->Diamonds(), c.diamonds);
            EXPECT_EQ(m.Cost(), 10);
            // HasKey shows that a refused purchase writes nothing at all; reading with a default
            // could not tell an absent key from a saved default.
            EXPECT_FALSE(stored.HasKey("DungeonCost"));
            EXPECT_FALSE(stored.HasKey("CurrentDungeon"));
            EXPECT_FALSE(log.Contains("Open dungeon"));
            EXPECT_TRUE(LevelStarts(log).empty());
        }
    }
}

// Two entries share id 1. The lookup by id yields the second, and the stored id 1 resolves to that
// same entry, so the name and the scene come from one record.
TEST_F(DungeonManagerTest, TheLaterOfTwoEntriesWithTheSameIdIsUsed) {
    w->GetSettings().SetInt("CurrentDungeon", 1);
    w.LoadJson(SceneOf({ManagerObject({{"Cave", "Cave", 0}, {"Crypt", "Crypt", 1}, {"Deep Crypt", "Tomb", 1}})}));
    DungeonManager& m = Manager();
    ASSERT_TRUE(m.GetDungeonById(1));
    EXPECT_EQ(m.GetDungeonById(1)->Name, "Deep Crypt");
    EXPECT_EQ(m.GetDungeonById(1)->SceneName, "Tomb");
    EXPECT_FALSE(m.GetDungeonById(5));
    EXPECT_EQ(m.CurrentDungeonName(), "Deep Crypt");
}

// Even with 100 diamonds against a price of 10 the purchase is refused, because there is no
// dungeon to move to and the wallet must not be charged for it.
TEST_F(DungeonManagerTest, AGapInTheIdsSellsNothingAndKeepsTheDiamonds) {
    // Three entries with ids 0, 1 and 3: after id 1 comes id 2, which is missing.
    w->GetSettings().SetInt("CurrentDungeon", 1);
    w->GetSettings().SetInt("_diamonds", 100);
    w.LoadJson(SceneOf({ManagerObject({{"Cave", "Cave", 0}, {"Crypt", "Crypt", 1}, {"Tomb", "Tomb", 3}}), Hero()}));
    w.Step();
    platform::LogCapture log;
    EXPECT_FALSE(Manager().NextDungeonName());
    EXPECT_FALSE(Manager().BuyNewDungeon());
    EXPECT_EQ(player::Player::Instance->Economy()->Diamonds(), 100);
    // Asking for the next name and trying to buy add up to one error, so one of the two calls
    // fails quietly.
    EXPECT_EQ(log.Count(platform::LogLevel::Error), 1u);
    // Opening directly skips payment but meets the same gap: the id stays 1, the price stays 10
    // and nothing is saved.
    Manager().OpenNewDungeon(true);
    EXPECT_EQ(Manager().CurrentUnlocked()->Id, 1);
    EXPECT_FALSE(w->GetSettings().HasKey("DungeonCost"));
    EXPECT_EQ(Manager().Cost(), 10);
}

// The first manager outlives scene changes and remains the instance, while each loaded scene
// brings a copy of its own. In a dungeon the copy shows the village button after 0.3 s and then
// removes itself.
TEST_F(DungeonManagerTest, VillageButtonShowsThreeTenthsOfASecondIntoADungeonAndTheCopyGoes) {
    w->LoadSceneNow("Village");
    DungeonManager* kept = &Manager();
    EXPECT_FALSE(VillageButtonShown());
    platform::LogCapture log;

    InNextFrame(w, [&] { Manager().GoToDungeon(); });
    ASSERT_EQ(w->ActiveScene().Name(), "Cave");
    EXPECT_EQ(LevelStarts(log), std::vector<std::string>{"LEVEL START: 1"});
    EXPECT_EQ(Managers(), 2u);
    // Seventeen steps fall just short of the delay and the eighteenth reaches it, so the button is
    // checked on both sides of the moment it appears.
    w.Step(17);
    EXPECT_FALSE(VillageButtonShown());
    EXPECT_FALSE(log.Contains("VillageBtnEnable"));
    w.Step();
    EXPECT_TRUE(VillageButtonShown()) << "0.3 s after the dungeon started";
    EXPECT_EQ(log.Count("VillageBtnEnable"), 1u);
    ASSERT_EQ(Managers(), 1u) << "the dungeon's copy removed itself";
    EXPECT_EQ(w->FindAll<DungeonManager>()[0].Get(), kept);
    EXPECT_EQ(&Manager(), kept);

    // Back in the village the new copy hides the button and then stays, passive.
    InNextFrame(w, [&] { Manager().ToVillage(); });
    ASSERT_EQ(w->ActiveScene().Name(), "Village");
    EXPECT_FALSE(VillageButtonShown());
    // One second is well past the 0.3 s delay, so an unchanged log count proves that the village
    // copy does not switch the button on again.
    w.StepSeconds(1);
    EXPECT_EQ(Managers(), 2u);
    EXPECT_EQ(&Manager(), kept);
    EXPECT_EQ(log.Count("VillageBtnEnable"), 1u);
}

TEST_F(DungeonManagerTest, AFirstManagerMadeInADungeonKeepsItsEditorDungeonAndItself) {
    // Id 0 is a valid entry, Cave, so reading it would visibly change the current dungeon from the
    // Tomb set in the scene.
    w->GetSettings().SetInt("CurrentDungeon", 0);
    w->LoadSceneNow("Tomb");
    EXPECT_EQ(Manager().CurrentDungeonName(), "Tomb") << "a dungeon does not read the stored id";
    EXPECT_EQ(Manager().NextDungeonName(), "Cave");
    EXPECT_TRUE(Manager().IsDungeon());
    w.StepSeconds(0.3f);
    EXPECT_TRUE(VillageButtonShown());
    // One more frame gives a manager that wrongly took itself for a copy time to disappear; as the
    // first one made, it must stay.
    w.Step();
    EXPECT_EQ(Managers(), 1u);
    EXPECT_TRUE(DungeonManager::Instance);
}

}  // namespace
}  // namespace lootvale::core::dungeons
