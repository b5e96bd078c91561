/*
 * Tests how a move given for one frame turns into body displacement and a turn of the model. The
 * hero's root object carries the position and never rotates, while its Model child does the
 * turning. Load disables the InputManager and steps one frame, and MoveFrame then gives a move and
 * steps the world so that both effects can be read. Turning depends on the horizontal speed, on
 * the rotation rate and on whether the character is able to move.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "characters/HeroScene.h"
#include "characters/InputManager.h"
#include "characters/MovementsManager.h"
#include "characters/Player.h"
#include "platform/World.h"

namespace lootvale::core::character {
namespace {

using lootvale::testing::HeroContent;
using lootvale::testing::HeroObject;
using lootvale::testing::SceneOf;
using lootvale::testing::TestWorld;

// Angle in degrees between the model's forward and a flat direction.
float HeadingError(const platform::Transform& model, glm::vec3 direction) {
    // Both vectors must have a length, because normalizing a zero vector gives NaN.
    const float c = glm::dot(glm::normalize(model.Forward()), glm::normalize(direction));
    // Rounding can push the dot product of two unit vectors slightly past 1, and acos would then
    // return NaN.
    return glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f)));
}

class MovementsManagerTest : public ::testing::Test {
protected:
    MovementsManager& Load(const std::string& movement = "") {
        w.LoadJson(SceneOf({HeroObject("Hero", "", movement)}));
        // Moves come from the test, not the stick.
        w.Find("Hero").GetComponent<player::InputManager>()->SetEnabled(false);
        w.Step();
        return *w.Find("Hero").GetComponent<MovementsManager>();
    }
    // One frame's move in a direction, at the world's fixed step.
    void MoveFrame(MovementsManager& m, glm::vec3 direction) {
        // Move takes a displacement for the frame, not a velocity. Scaling a unit direction by the
        // frame time makes the resulting speed equal to the configured one.
        m.Move(direction * w->Clock().deltaTime);
        w.Step();
    }
    platform::Transform& Body() { return w.Find("Hero").GetTransform(); }
    platform::Transform& Model() { return w.Find("Hero/Model").GetTransform(); }

    HeroContent content;
    TestWorld w{{.contentDir = content.Root()}};
};

TEST_F(MovementsManagerTest, MovesBySpeedWithoutGravity) {
    // The gravity is large so that even one frame of it would show in the height check.
    MovementsManager& m = Load(R"(, "_speed": 3, "_gravity": -50)");
    const float dt = w->Clock().deltaTime;
    MoveFrame(m, {1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(Body().Position().x, 3.0f * dt, 1e-5f);
    EXPECT_NEAR(Body().Position().y, 0.0f, 1e-6f);
    EXPECT_NEAR(glm::length(m.VelocityXz()), 3.0f, 1e-3f);
    EXPECT_NEAR(m.SqrSpeed(), 9.0f, 1e-2f);
}

TEST_F(MovementsManagerTest, ModelEasesTowardTheDirectionAndTheBodyNeverTurns) {
    MovementsManager& m = Load();
    const glm::quat bodyRotation = Body().Rotation();
    const glm::vec3 right(1.0f, 0.0f, 0.0f);
    MoveFrame(m, right);
    const float afterOne = HeadingError(Model(), right);
    // The model starts at a right angle to the move, so anything below 90 means that it has begun
    // to turn the right way.
    EXPECT_LT(afterOne, 90.0f);
    EXPECT_GT(afterOne, 80.0f);  // a small step: the fraction is 2 x frame time

    // Each frame closes only a fraction of the angle that is left, so the model needs many frames
    // to come within half a degree.
    for (int i = 0; i < 600; ++i) MoveFrame(m, right);
    EXPECT_LT(HeadingError(Model(), right), 0.5f);
    EXPECT_EQ(Body().Rotation(), bodyRotation);
}

TEST_F(MovementsManagerTest, FastTurnRateFacesTheDirectionInOneFrame) {
    // The turning fraction is the rate times the frame time. At 1000 it reaches a full turn for
    // any frame of a millisecond or more.
    MovementsManager& m = Load(R"(, "_rotationSpeed": 1000)");
    MoveFrame(m, {-1.0f, 0.0f, -1.0f});
    EXPECT_LT(HeadingError(Model(), {-1.0f, 0.0f, -1.0f}), 0.01f);
}

struct NoTurnCase {
    const char* name;
    const char* movement;
    glm::vec3 direction;
};
void PrintTo(const NoTurnCase& c, std::ostream* os) { *os << c.name; }

class MovementsManagerNoTurn : public MovementsManagerTest,
                               public ::testing::WithParamInterface<NoTurnCase> {};

TEST_P(MovementsManagerNoTurn, ModelKeepsItsRotation) {
    MovementsManager& m = Load(GetParam().movement);
    const glm::quat before = Model().Rotation();
    // Ten frames let a small unwanted turn add up, and the exact comparison would catch even one.
    for (int i = 0; i < 10; ++i) MoveFrame(m, GetParam().direction);
    EXPECT_EQ(Model().Rotation(), before);
}

// The cases cover no move at all, a move that is too slow, and a move with no horizontal part to
// give a heading.
INSTANTIATE_TEST_SUITE_P(
    Table, MovementsManagerNoTurn,
    ::testing::Values(NoTurnCase{"Standing", "", {0.0f, 0.0f, 0.0f}},
                      // 0.3 units per second: a squared speed of 0.09, below the turning threshold.
                      NoTurnCase{"Creeping", R"(, "_speed": 0.3)", {1.0f, 0.0f, 0.0f}},
                      NoTurnCase{"StraightUp", "", {0.0f, 1.0f, 0.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MovementsManagerTest, HeadingSurvivesStops) {
    MovementsManager& m = Load(R"(, "_rotationSpeed": 1000)");
    MoveFrame(m, {0.0f, 0.0f, -1.0f});
    const glm::quat facing = Model().Rotation();
    for (int i = 0; i < 5; ++i) MoveFrame(m, glm::vec3(0.0f));
    EXPECT_EQ(m.SqrSpeed(), 0.0f);
    EXPECT_EQ(Model().Rotation(), facing);
    // The direction keeps its last real value instead of dropping to zero along with the speed.
    EXPECT_NEAR(m.Direction().z, -1.0f, 1e-5f);
}

TEST_F(MovementsManagerTest, UnableToMoveNeitherMovesNorTurns) {
    MovementsManager& m = Load();
    m.SetMovingAble(false);
    const glm::vec3 position = Body().Position();
    const glm::quat model = Model().Rotation();
    for (int i = 0; i < 10; ++i) MoveFrame(m, {1.0f, 0.0f, 1.0f});
    // Called directly as well, so that the ban is checked on the turning method itself and not
    // only through Move.
    m.SetRotate();
    EXPECT_EQ(Body().Position(), position);
    EXPECT_EQ(Model().Rotation(), model);
}

}  // namespace
}  // namespace lootvale::core::character
