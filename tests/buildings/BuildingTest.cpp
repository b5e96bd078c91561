/*
 * Moves a hero and a stranger in and out of a building's trigger area and checks which screen
 * opens, when, and which player it receives. Load places everyone and steps once, Move changes a
 * position and steps once, so each move is seen as its own entry or exit. The flag behind
 * IsInteracted ties the tests together: an entry sets it, and while it is set the building ignores
 * further entries until somebody leaves. Caves have a second path that does not depend on that
 * flag.
 */
#include <gtest/gtest.h>

#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "buildings/Building.h"
#include "buildings/VillageScene.h"
#include "characters/Player.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "ui/Popup.h"
#include "ui/UiManager.h"

namespace lootvale::core::buildings {
namespace {

using lootvale::testing::BuildingObject;
using lootvale::testing::HeroObject;
using lootvale::testing::SceneOf;
using lootvale::testing::StrangerObject;
using lootvale::testing::TestWorld;
using lootvale::testing::VillageContent;
using lootvale::testing::VillageUiObject;
using ui::TypePopup;

// Half a unit from the centre, well within the area's radius of 2. The negated value is inside
// too, so both bodies can be in the area without sharing a spot.
constexpr glm::vec3 kInside{0.5f, 0, 0};
constexpr glm::vec3 kFarAway{30, 0, 0};
const char* const kScreens[] = {"Home", "Training", "Dungeons", "Shop", "Craft"};

class BuildingTest : public ::testing::Test {
protected:
    // The building stands at the origin; the hero and a stranger start where the test says.
    void Load(const std::string& building, glm::vec3 hero = kFarAway, glm::vec3 stranger = -kFarAway) {
        w.LoadJson(SceneOf({VillageUiObject(), HeroObject(), StrangerObject(Position(stranger)), building}));
        // Placed after the load but before the first step, so the first frame already finds the
        // hero where the test wants him.
        w.Find("Hero").GetTransform().SetPosition(hero);
        w.Step();
    }
    static std::string Position(glm::vec3 p) {
        return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + "]";
    }
    void Move(const char* who, glm::vec3 to) {
        w.Find(who).GetTransform().SetPosition(to);
        w.Step();
    }
    // The one open screen, or "" when none is.
    std::string OpenScreen() {
        // Several open screens are joined, as in \"Home+Shop\", so an unexpected second one fails
        // a comparison with a single name.
        std::string open;
        for (const char* s : kScreens)
            if (w.Find(std::string("UI/") + s).ActiveSelf())
                open += (open.empty() ? "" : "+") + std::string(s);
        return open;
    }
    ui::Popup& Screen(const char* name) {
        return *w.Find(std::string("UI/") + name).GetComponent<ui::Popup>();
    }
    void CloseAll() {
        // Relies on the five popup kinds having the values 0 to 4; a further kind needs a wider
        // range here.
        for (int kind = 0; kind <= 4; ++kind)
            ui::UiManager::Instance->ClosePopup(static_cast<TypePopup>(kind));
        w.Step();
    }
    player::Player* Hero() { return w.Find("Hero").GetComponent<player::Player>().Get(); }
    Building& TheBuilding() { return *w.Find("Building").GetComponent<Building>(); }

    VillageContent content;
    TestWorld w{{.contentDir = content.Root()}};
};

// ---------------------------------------------------------------- which screen, and when

struct KindCase {
    // typePopup is what the scene data says and opens is the screen expected from it; the two
    // differ only in the CaveSetTo cases.
    const char* name;
    const char* type;
    const char* typePopup;
    const char* opens;
};

class BuildingKinds : public BuildingTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(BuildingKinds, HeroInsideFromTheStartOpensNothingUntilTheAreaIsOn) {
    const KindCase& c = GetParam();
    Load(BuildingObject("Building", c.type, "[0, 0, 0]",
                        std::string(", \"typePopup\": \"") + c.typePopup + "\""),
         kInside);

    // The hero does not move during the test, so switching the area on must itself count as his
    // entry: nothing at 0.95 seconds, the screen at 0.95 + 0.1 = 1.05.
    w.StepSeconds(0.95f);
    EXPECT_EQ(OpenScreen(), "") << "the area is off for the first second";

    w.StepSeconds(0.1f);
    EXPECT_EQ(OpenScreen(), c.opens);
    EXPECT_EQ(Screen(c.opens).player.Get(), Hero());
    EXPECT_EQ(TheBuilding().player.Get(), Hero());
    EXPECT_TRUE(TheBuilding().IsInteracted());
}

INSTANTIATE_TEST_SUITE_P(Building, BuildingKinds,
                         ::testing::Values(KindCase{"Home", "Home", "Home", "Home"},
                                           KindCase{"Shop", "Shop", "Shop", "Shop"},
                                           KindCase{"Training", "Training", "Training", "Training"},
                                           KindCase{"Smithy", "Craft", "Craft", "Craft"},
                                           KindCase{"Cave", "Cave", "Dungeons", "Dungeons"},
                                           // The cave ignores what its typePopup says.
                                           KindCase{"CaveSetToHome", "Cave", "Home", "Dungeons"},
                                           KindCase{"CaveSetToShop", "Cave", "Shop", "Dungeons"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- entries and exits

TEST_F(BuildingTest, AnyExitLetsTheNextEntryOpenAgain) {
    Load(BuildingObject("Building", "Home", "[0, 0, 0]", R"(, "typePopup": "Home")"));
    // Passes the first second, while the area is off, with both bodies outside, so the moves below
    // are real entries.
    w.StepSeconds(1.1f);

    Move("Hero", kInside);
    EXPECT_EQ(OpenScreen(), "Home");
    // Closing the screen is not an exit: the flag stays set, which is why standing inside does not
    // open it again.
    CloseAll();
    w.StepSeconds(0.5f);
    EXPECT_EQ(OpenScreen(), "") << "standing inside does not reopen";

    Move("Stranger", -kInside);
    EXPECT_EQ(OpenScreen(), "") << "a second entry before any exit is ignored";

    // The stranger leaving clears the flag although the hero is still inside.
    Move("Stranger", -kFarAway);
    EXPECT_FALSE(TheBuilding().IsInteracted());
    Move("Stranger", -kInside);
    EXPECT_EQ(OpenScreen(), "Home");
    EXPECT_EQ(Screen("Home").player.Get(), Hero()) << "the first player is kept";
    CloseAll();

    // The hero's own exit and return open it again too.
    Move("Hero", kFarAway);
    // The stranger still stands inside, so the hero's exit alone has cleared the flag. Two
    // separate moves are needed, because a frame must pass with him outside.
    Move("Hero", kInside);
    EXPECT_EQ(OpenScreen(), "Home");
}

TEST_F(BuildingTest, AnEntrantWithoutPlayerOpensTheScreenWithoutOne) {
    Load(BuildingObject("Building", "Training", "[0, 0, 0]", R"(, "typePopup": "Training")"));
    w.StepSeconds(1.1f);

    Move("Stranger", -kInside);
    EXPECT_EQ(OpenScreen(), "Training");
    // The stranger has no Player component, so the building keeps an empty reference and hands
    // that on to the screen.
    EXPECT_FALSE(TheBuilding().player);
    EXPECT_FALSE(Screen("Training").player);
    CloseAll();

    // The stranger has to leave first, otherwise the flag from his entry would block the hero's.
    Move("Stranger", -kFarAway);
    Move("Hero", kInside);
    EXPECT_EQ(TheBuilding().player.Get(), Hero()) << "the first entering player is taken";
    EXPECT_EQ(Screen("Training").player.Get(), Hero());
}

TEST_F(BuildingTest, CaveOpensTheListOnEveryPlayerEntryEvenWhileAnEntryIsHandled) {
    Load(BuildingObject("Building", "Cave", "[0, 0, 0]", R"(, "typePopup": "Home")"));
    w.StepSeconds(1.1f);

    Move("Stranger", -kInside);
    ASSERT_EQ(OpenScreen(), "Dungeons");
    CloseAll();
    // Confirms that the flag is still set from the stranger's entry; without that, the hero's
    // entry would prove nothing about the second path.
    ASSERT_TRUE(TheBuilding().IsInteracted());

    // The building's own entry rule is closed now; the cave's direct path is not.
    Move("Hero", kInside);
    EXPECT_EQ(OpenScreen(), "Dungeons");
    EXPECT_FALSE(TheBuilding().player) << "the direct path does not take the player";
}

// ---------------------------------------------------------------- the base and bad content

class PlainBuilding : public Building {};

TEST_F(BuildingTest, BaseInteractionOnlyLogsTheObjectName) {
    platform::LogCapture log;
    // No area or UI is set up, so Interact has to work on a bare object, and its only checked
    // result is the log line.
    platform::SceneObject& gate = w->CreateObject("Old Gate");
    gate.AddComponent<PlainBuilding>().Interact();
    EXPECT_TRUE(log.Contains("Interact with Old Gate"));
}

TEST_F(BuildingTest, MissingAreaIsReportedWhenItShouldSwitchOn) {
    platform::LogCapture log;
    // The component gets no _collider field and the object no collider. The wait of 1.1 seconds
    // reaches the moment when the area would be switched on.
    w.LoadJson(SceneOf({VillageUiObject(), R"({"name": "Building", "components": [{"type": "Home"}]})"}));
    w.StepSeconds(1.1f);
    EXPECT_TRUE(log.ContainsSubstring("Building: _collider is null"));
}

}  // namespace
}  // namespace lootvale::core::buildings
