/*
 * Steps a scene with one Goblin and checks its chase: how near it walks, whom it follows and what
 * makes it stop. The tests load targets through the fixture, let world time pass, then read the
 * Goblin's position, squared speed and current target. Load has to run before the other helpers,
 * because they find objects by name in the loaded scene.
 */
#include "enemies/EnemyMover.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "characters/MovementsManager.h"
#include "enemies/Enemy.h"
#include "enemies/EnemyScenes.h"
#include "items/LootTestKit.h"
#include "platform/SceneObject.h"

namespace lootvale::core::enemies {
namespace {

using lootvale::testing::EnemyObject;
using lootvale::testing::EnemySpec;
using lootvale::testing::LootContent;
using lootvale::testing::SceneOf;
using lootvale::testing::TargetObject;
using lootvale::testing::TestWorld;

// Built on first call and shared by the tests in this file, so the content folder is made once and
// outlives each fixture's world.
const LootContent& Content() {
    static LootContent content;
    return content;
}

class EnemyMoverTest : public ::testing::Test {
protected:
    // The Goblin keeps the EnemySpec defaults: at the origin, speed 2, sight 6. Target positions
    // in the tests are chosen against those numbers.
    void Load(const std::vector<std::string>& targets) {
        std::vector<std::string> objects = targets;
        objects.insert(objects.begin(), EnemyObject(EnemySpec{}));
        w.LoadJson(SceneOf(objects));
    }
    glm::vec3 EnemyAt() { return w.Find("Goblin").GetTransform().Position(); }
    float EnemySqrSpeed() { return w.Find("Goblin").GetComponent<Enemy>()->MovementsManager()->SqrSpeed(); }
    EnemyMover& Mover() { return *w.Find("Goblin").GetComponent<EnemyMover>(); }
    void Place(const char* name, glm::vec3 p) { w.Find(name).GetTransform().SetPosition(p); }

    TestWorld w{{.contentDir = Content().Root()}};
};

TEST_F(EnemyMoverTest, WalksUntilTheTargetIsWithinAttackRangeAndNoCloser) {
    struct Case {
        const char* name;
        glm::vec3 target;
        bool walks;
    } cases[] = {
        {"exactly at the attack range of 3", {0, 0, 3}, false},
        {"inside the range", {1, 0, 1}, false},
        {"just beyond the range", {0, 0, 3.5f}, true},
        {"beyond the range diagonally", {3, 0, 3}, true},
        {"above: the vertical axis counts", {0, 4, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load({TargetObject("Hero", c.target)});
        // The case table is laid out around a range of 3, so another default would make its cases
        // meaningless.
        ASSERT_EQ(w.Find("Goblin").GetComponent<Enemy>()->AttackRange(), 3.0f);
        // Ample time: the longest walk is to {3, 0, 3}, about 4.24 away, so 1.24 units at speed 2
        // take roughly 0.6 s.
        w.StepSeconds(2);
        const float distance = glm::distance(EnemyAt(), c.target);
        if (c.walks) {
            EXPECT_LE(distance, 3.0f) << "walked up to the range";
            // One step covers 2 * kStep units at speed 2. The bound allows an overshoot of two
            // steps inside the range.
            EXPECT_GT(distance, 3.0f - 2.0f * lootvale::testing::kStep * 2.0f) << "and stopped there";
            // The walk began at the origin, so the target's own direction is the straight path.
            // Two unit vectors give a dot product of 1 when they point the same way.
            const glm::vec3 from = glm::normalize(c.target);
            EXPECT_NEAR(glm::dot(glm::normalize(EnemyAt()), from), 1.0f, 1e-3f) << "straight at the target";
        } else {
            EXPECT_EQ(EnemyAt(), glm::vec3(0.0f)) << "never took a step";
        }
        EXPECT_EQ(EnemySqrSpeed(), 0.0f) << "standing: the attacker can strike";
    }
}

TEST_F(EnemyMoverTest, AnyDepartureStopsTheChaseUntilTheNextArrival) {
    // Both in sight (6) and beyond reach (3); the later report, Bat, is the one chased.
    Load({TargetObject("Hero", {0, 0, 5}), TargetObject("Bat", {-5, 0, 0})});
    // Long enough for the mover's 0.1 s scan to report both targets.
    w.StepSeconds(0.2f);
    ASSERT_TRUE(Mover().Target());
    EXPECT_EQ(&Mover().Target()->Object(), &w.Find("Bat"));
    EXPECT_GT(EnemySqrSpeed(), 0.0f);
    EXPECT_LT(EnemyAt().x, 0.0f);

    // The hero leaves the sight radius: the enemy stops although the bat is still in sight.
    Place("Hero", {0, 0, 50});
    w.StepSeconds(0.2f);
    EXPECT_FALSE(Mover().Target());
    const glm::vec3 stoppedAt = EnemyAt();
    w.StepSeconds(1);
    EXPECT_EQ(EnemyAt(), stoppedAt);
    EXPECT_EQ(EnemySqrSpeed(), 0.0f);
    // The bat starts 5 away and the short walk uses up less than a unit, so range alone cannot
    // explain the stop.
    EXPECT_GT(glm::distance(stoppedAt, w.Find("Bat").GetTransform().Position()), 3.0f) << "the bat is still worth chasing";

    // Coming back into sight is an arrival: the chase starts again, after the hero.
    Place("Hero", {0, 0, 5});
    w.StepSeconds(0.2f);
    ASSERT_TRUE(Mover().Target());
    EXPECT_EQ(&Mover().Target()->Object(), &w.Find("Hero"));
    // The first chase ran along x, so growth in z can only come from turning to the hero.
    EXPECT_GT(EnemyAt().z, stoppedAt.z);
}

TEST_F(EnemyMoverTest, ADeadEnemyNoLongerMoves) {
    // 5.5 lies inside the sight of 6 and well outside the range of 3, so the Goblin is still
    // walking when it is hit.
    Load({TargetObject("Hero", {0, 0, 5.5f})});
    w.StepSeconds(0.2f);
    ASSERT_GT(EnemySqrSpeed(), 0.0f);
    w.Find("Goblin").GetComponent<Enemy>()->GetAttack(100);
    // Read with no step after the blow, so even one frame of further movement would fail the
    // comparison.
    const glm::vec3 diedAt = EnemyAt();
    w.StepSeconds(1);
    EXPECT_EQ(EnemyAt(), diedAt);
}

}  // namespace
}  // namespace lootvale::core::enemies
