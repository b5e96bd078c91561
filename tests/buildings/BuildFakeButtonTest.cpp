/*
 * Drives a tap on a box in the scene through simulated pointer input and checks when the builder
 * behind it charges the hero and builds. The fixture seeds the coins, loads the scene and replaces
 * the pick ray before any press, so a pixel maps straight to a ground position. Press supplies the
 * down, the hold and the release; the tests then read the result from the builder, the hero's
 * coins and the button's clicked flag.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "buildings/BuildFakeButton.h"
#include "buildings/Builder.h"
#include "buildings/VillageScene.h"
#include "economy/Economy.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"

namespace lootvale::core::buildings {
namespace {

using lootvale::testing::HeroObject;
using lootvale::testing::kStep;
using lootvale::testing::SceneOf;
using lootvale::testing::TestWorld;
using lootvale::testing::VillageContent;

// A place whose tap button is a box at (10, 0, 10); pixel (x, y) looks straight down at (x, 0, y).
const std::string kScene =
    SceneOf({HeroObject("Hero", "", "", R"(, {"type": "Economy"})"), R"({"name": "Forge",
    "components": [{"type": "Builder", "_name": "Forge", "_cost": 100, "_building": "Building", "_place": "Place",
                    "_player": "/Hero"}],
    "children": [{"name": "Building", "components": [{"type": "Animator", "_controller": "Anim/Building"}]},
                 {"name": "Place", "children": [{"name": "Button", "position": [10, 0, 10],
                   "components": [{"type": "BoxCollider"}, {"type": "BuildFakeButton", "_builder": "/Forge"}]}]}]})"});
constexpr glm::vec2 kOnButton{10, 10};
constexpr glm::vec2 kElsewhere{40, 40};

class BuildFakeButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the scene loads, so the hero's wallet starts with it. 100 equals the
        // forge's _cost, so one build leaves exactly 0.
        w->GetSettings().SetInt("_coins", 100);
        w.LoadJson(kScene);
        // The ray starts at height 10 and points down, so kOnButton meets the box around (10, 0,
        // 10), while kElsewhere lands 30 units away on both axes.
        w->Service<platform::Physics>().SetPickRay([](glm::vec2 px) {
            return std::optional<platform::Ray>(platform::Ray{{px.x, 10, px.y}, {0, -1, 0}});
        });
        w.Step();
    }
    // Presses at `down`, holds for `seconds`, releases at `up`.
    void Press(glm::vec2 down, float seconds, glm::vec2 up) {
        w->GetInput().SetPointer(true, down);
        // Rounds instead of truncating, so a quotient just under a whole number does not lose a
        // frame; a hold of kStep gives one step.
        w.Step(static_cast<int>(std::lround(seconds / kStep)));
        // The pointer jumps to `up` in the same call that lifts it, so no frame sees it held
        // there.
        w->GetInput().SetPointer(false, up);
        w.Step(2);
    }
    Builder& Forge() { return *w.Find("Forge").GetComponent<Builder>(); }
    BuildFakeButton& Button() { return *w.Find("Forge/Place/Button").GetComponent<BuildFakeButton>(); }
    int Coins() { return w.Find("Hero").GetComponent<player::Economy>()->Coins(); }

    // Declared before the world, whose initializer reads its path; the folder also outlives the
    // world, as members are destroyed in reverse order.
    VillageContent content;
    TestWorld w{{.contentDir = content.Root()}};
};

struct TapCase {
    const char* name;
    float heldSeconds;
    bool builds;
};

class BuildFakeButtonTaps : public BuildFakeButtonTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(BuildFakeButtonTaps, OnlyAQuickTapBuilds) {
    const TapCase& c = GetParam();
    // Released away from the button: the release still belongs to the press.
    Press(kOnButton, c.heldSeconds, kElsewhere);
    EXPECT_EQ(Forge().IsBuilded(), c.builds);
    EXPECT_EQ(Coins(), c.builds ? 0 : 100);
    EXPECT_FALSE(Button().IsClicked());
}

INSTANTIATE_TEST_SUITE_P(BuildFakeButton, BuildFakeButtonTaps,
                         ::testing::Values(TapCase{"OneFrame", kStep, true}, TapCase{"Quick", 0.1f, true},
                                           TapCase{"JustUnderHalfASecond", 0.45f, true},
                                           TapCase{"HeldSixTenths", 0.6f, false},
                                           TapCase{"HeldLong", 3.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuildFakeButtonTest, SlowMotionDoesNotStretchTheTap) {
    // The rule runs on the wall clock: a slowed game does not turn a long press into a tap.
    w->SetTimeScale(0.1f);
    // At scale 0.1 these 0.6 seconds are only 0.06 of game time, which would pass as a tap if the
    // hold were measured on the scaled clock.
    Press(kOnButton, 0.6f, kOnButton);
    EXPECT_FALSE(Forge().IsBuilded());
}

TEST_F(BuildFakeButtonTest, ReleaseWithoutPressOnTheButtonDoesNothing) {
    Press(kElsewhere, 0.1f, kOnButton);
    EXPECT_FALSE(Forge().IsBuilded());
    // Called directly, with no press on the button before it, so the handler itself has to refuse.
    Button().OnPointerRelease();
    EXPECT_FALSE(Forge().IsBuilded());
    EXPECT_EQ(Coins(), 100);
}

TEST_F(BuildFakeButtonTest, ActivateBuildsAtOnce) {
    // No frame is stepped afterwards, so payment and construction must be finished when the call
    // returns.
    Button().Activate();
    EXPECT_TRUE(Forge().IsBuilded());
    EXPECT_EQ(Coins(), 0);
}

}  // namespace
}  // namespace lootvale::core::buildings
