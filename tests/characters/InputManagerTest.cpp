/*
 * Follows pointer input from the screen joystick through the InputManager to the hero's velocity.
 * The tests press and drag in screen pixels, step the world, and read the result from the
 * MovementsManager. Load sets a speed of 2.5 and can leave the UI out, which removes the joystick
 * as well.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "characters/HeroScene.h"
#include "characters/InputManager.h"
#include "characters/MovementsManager.h"
#include "platform/Joystick.h"
#include "platform/World.h"

namespace lootvale::core::player {
namespace {

using lootvale::testing::HeroContent;
using lootvale::testing::HeroObject;
using lootvale::testing::kScreenCentre;
using lootvale::testing::PressAndDrag;
using lootvale::testing::ReleasePointer;
using lootvale::testing::SceneOf;
using lootvale::testing::TestWorld;
using lootvale::testing::UiObject;

class InputManagerTest : public ::testing::Test {
protected:
    character::MovementsManager& Load(bool withUi = true) {
        std::vector<std::string> objects{HeroObject("Hero", "", R"(, "_speed": 2.5)")};
        if (withUi) objects.push_back(UiObject());
        w.LoadJson(SceneOf(objects));
        return *w.Find("Hero").GetComponent<character::MovementsManager>();
    }

    HeroContent content;
    TestWorld w{{.contentDir = content.Root()}};
};

struct PushCase {
    const char* name;
    glm::vec2 offset;  // pixels from where the press began; the stick's range is 100
};
// GoogleTest finds this by its name and signature and prints the case name in failures, where it
// would otherwise dump the raw bytes.
void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }

class InputManagerPush : public InputManagerTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(InputManagerPush, FullSpeedWhereverTheStickPoints) {
    auto& movement = Load();
    const glm::vec2 offset = GetParam().offset;
    PressAndDrag(w, kScreenCentre, kScreenCentre + offset);
    // Screen x and y become world x and z, and only the direction of the push counts. The offset
    // (20, -20) gives about (1.77, 0, -1.77), and a push of 3 pixels is as fast as one of 400.
    const glm::vec3 expected = 2.5f * glm::normalize(glm::vec3(offset.x, 0.0f, offset.y));
    const glm::vec3 v = movement.VelocityXz();
    EXPECT_NEAR(v.x, expected.x, 1e-3f);
    EXPECT_NEAR(v.z, expected.z, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Table, InputManagerPush,
                         ::testing::Values(PushCase{"Slightly", {3.0f, 0.0f}},
                                           PushCase{"HalfWay", {0.0f, 50.0f}},
                                           PushCase{"BeyondTheRange", {-400.0f, 0.0f}},
                                           PushCase{"DiagonalDown", {20.0f, -20.0f}},
                                           PushCase{"Skewed", {-7.0f, 61.0f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputManagerTest, ReleasedOrLockedStickStopsTheHero) {
    auto& movement = Load();
    PressAndDrag(w, kScreenCentre, kScreenCentre + glm::vec2(60.0f, 0.0f));
    // Makes sure that the hero was really moving, or the stop below would prove nothing. Full
    // speed gives 6.25 here.
    ASSERT_GT(movement.SqrSpeed(), 1.0f);
    ReleasePointer(w);
    EXPECT_EQ(movement.SqrSpeed(), 0.0f);

    PressAndDrag(w, kScreenCentre, kScreenCentre + glm::vec2(0.0f, 60.0f));
    ASSERT_GT(movement.SqrSpeed(), 1.0f);
    // The pointer is still held away from the centre, so only the lock can bring the hero to a
    // halt.
    w.Find("UI/Stick").GetComponent<platform::Joystick>()->SetLock(true);
    w.Step();
    EXPECT_EQ(movement.SqrSpeed(), 0.0f);
}

TEST_F(InputManagerTest, SceneWithoutJoystickStandsStill) {
    auto& movement = Load(false);
    w.Step(3);
    EXPECT_EQ(movement.SqrSpeed(), 0.0f);
    // The position is checked too, since a zero speed now would not rule out an earlier drift.
    EXPECT_EQ(w.Find("Hero").GetTransform().Position(), glm::vec3(0.0f));
}

}  // namespace
}  // namespace lootvale::core::player
