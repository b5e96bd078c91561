/*
 * Checks how melee and long-range attacks cooperate with the launcher that releases them.
 * Constructing an attack makes it follow the launcher, ApplyTo arms it with a target and a damage
 * value, and Launch triggers the blow or the shot. The launcher's Throw event is the shared state,
 * so the tests also count its followers after an attack is unfollowed or destroyed. A melee blow
 * lands within the Launch call, whereas an arrow needs simulated time to arrive.
 */
#include <gtest/gtest.h>

#include <memory>

#include <glm/gtc/quaternion.hpp>

#include "combat/AttackLauncher.h"
#include "combat/LongRangeAttack.h"
#include "combat/MeleeAttack.h"
#include "combat/PlayerProjectile.h"
#include "combat/CombatTestKit.h"
#include "platform/SceneObject.h"
#include "support/TestWorld.h"

namespace lootvale::core::character::attacks {
namespace {

using lootvale::testing::TempDir;
using lootvale::testing::TestWorld;
using platform::Ref;
using testkit::TargetDummy;

class AttackTest : public ::testing::Test {
protected:
    // The kit's types are registered before the scene loads, because the JSON names TargetDummy.
    // Hero stands at x = 100 and Model has a local x of -100, so the launcher ends up at the world
    // origin, 2 units from both A and B.
    AttackTest() : w({.contentDir = Content()}) {
        testkit::RegisterTestKit();
        w.LoadJson(R"({"objects": [
            {"name": "Hero", "position": [100, 0, 0], "children": [
              {"name": "Model", "position": [-100, 0, 0], "components": [{"type": "AttackLauncher"}],
               "children": [{"name": "Gun", "position": [0, 1, 0.5], "rotation": [10, 20, 30]}]}]},
            {"name": "A", "position": [2, 0, 0], "components": [{"type": "TargetDummy"}]},
            {"name": "B", "position": [0, 0, 2], "components": [{"type": "TargetDummy"}]}]})");
    }
    // The static directory lives until the process ends, so the returned path stays valid for each
    // test's world.
    static std::filesystem::path Content() {
        static TempDir dir;
        dir.Write("content/Resources/Arrow.json",
                  R"({"template": {"name": "Arrow", "components": [{"type": "PlayerProjectile", "_flyTime": 0.5}]}})");
        return dir.Path() / "content";
    }
    Ref<AttackLauncher> Launcher() { return w.Find("Hero/Model").GetComponent<AttackLauncher>(); }
    TargetDummy& Dummy(const char* name) { return *w.Find(name).GetComponent<TargetDummy>(); }
    Ref<interfaces::IAttackable> Target(const char* name) { return w.Find(name).GetComponent<interfaces::IAttackable>(); }

    TestWorld w;
};

TEST_F(AttackTest, OnlyTheLastArmingLands) {
    MeleeAttack attack(Launcher());
    attack.ApplyTo(Target("A"), 3);
    // This second arming replaces the first, target and damage alike: B takes 5, not 3 or 8, and A
    // takes nothing.
    attack.ApplyTo(Target("B"), 5);
    EXPECT_EQ(Dummy("B").hits, 0) << "arming hits nothing";
    Launcher()->Launch();
    EXPECT_EQ(Dummy("A").hits, 0);
    EXPECT_EQ(Dummy("B").hits, 1);
    EXPECT_EQ(Dummy("B").damageTaken, 5);
}

TEST_F(AttackTest, ReleaseWithoutAnArmedAttackDoesNothing) {
    Launcher()->Launch();  // nothing follows the launcher
    MeleeAttack attack(Launcher());
    Launcher()->Launch();  // never armed
    EXPECT_EQ(Dummy("A").hits + Dummy("B").hits, 0);
}

// One row of the reach table: how far the target stands from the launcher along z, and the hits
// expected from one release.
struct ReachCase {
    float distance;
    int hits;
};

class MeleeReach : public AttackTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(MeleeReach, ReachIsMeasuredFromTheLauncher) {
    // The launcher is at the origin although its parent is far away.
    w.Find("A").GetTransform().SetPosition({0, 0, GetParam().distance});
    MeleeAttack attack(Launcher());
    // The reported radius is 3, yet the table expects a hit at 3 and at 4 and a miss at 4.01. The
    // release therefore tolerates one unit beyond the radius, boundary included. Measured from
    // Hero at x = 100, even the nearest row would be 100 units away and miss.
    EXPECT_EQ(attack.RangeRadius(), 3);
    attack.ApplyTo(Target("A"), 1);
    Launcher()->Launch();
    EXPECT_EQ(Dummy("A").hits, GetParam().hits);
}

INSTANTIATE_TEST_SUITE_P(Table, MeleeReach,
                         ::testing::Values(ReachCase{0, 1}, ReachCase{3, 1}, ReachCase{4, 1}, ReachCase{4.01f, 0},
                                           ReachCase{100, 0}));

TEST_F(AttackTest, UnfollowedAttackIgnoresTheReleaseAndItsSuccessorTakesIt) {
    auto old = std::make_unique<MeleeAttack>(Launcher());
    old->ApplyTo(Target("A"), 1);
    // The old attack is still armed and alive here, so only its unfollowing can keep the release
    // from reaching A.
    old->UnfollowAction();
    MeleeAttack next(Launcher());
    next.ApplyTo(Target("B"), 1);
    Launcher()->Launch();
    EXPECT_EQ(Dummy("A").hits, 0);
    EXPECT_EQ(Dummy("B").hits, 1);
    old.reset();  // a destroyed attack leaves nothing behind on the launcher
    // The one remaining follower is the successor; destroying the already unfollowed attack must
    // not remove it.
    EXPECT_EQ(Launcher()->Throw.Count(), 1u);
}

TEST_F(AttackTest, DestroyedAttackStopsFollowing) {
    {
        // The inner scope destroys the armed attack before the release, so a follower left behind
        // would be called on a dead object.
        MeleeAttack gone(Launcher());
        gone.ApplyTo(Target("A"), 1);
    }
    Launcher()->Launch();
    EXPECT_EQ(Dummy("A").hits, 0);
    EXPECT_EQ(Launcher()->Throw.Count(), 0u);
}

TEST_F(AttackTest, LongRangeShotStartsAtTheGunpointAndLeavesItsRotationAlone) {
    platform::Transform& gunpoint = w.Find("Hero/Model/Gun").GetTransform();
    // Gun starts with a tilted rotation, so a shot that turned the gunpoint toward its target
    // would show up in the later comparison.
    const glm::quat before = gunpoint.LocalRotation();
    LongRangeAttack attack(w->RequireContent().LoadTemplate("Arrow"), Ref<platform::Transform>(&gunpoint), Launcher());
    EXPECT_EQ(attack.RangeRadius(), 5);
    ASSERT_EQ(attack.Pool().pooledObjects.size(), 50u);
    attack.ApplyTo(Target("A"), 2);
    Launcher()->Launch();

    EXPECT_EQ(gunpoint.LocalRotation(), before);
    auto& arrow = *attack.Pool().pooledObjects[0];
    EXPECT_TRUE(arrow.ActiveInHierarchy());
    const glm::vec3 start = gunpoint.Position();
    // Gun's world position is (0, 1, 0.5) and A is at (2, 0, 0), so the aim is (2, -1, -0.5)
    // before normalising. Two unit vectors have a dot product of 1 only when they point the same
    // way.
    const glm::vec3 aim = glm::normalize(Dummy("A").Position() - start);
    EXPECT_NEAR(glm::dot(arrow.GetTransform().Forward(), aim), 1.0f, 1e-4f) << "the arrow faces the target";
    EXPECT_EQ(Dummy("A").hits, 0) << "the blow lands on arrival, not at release";
    // The template's flight time is 0.5 s, so 0.6 s covers the arrival.
    w.StepSeconds(0.6f);
    EXPECT_EQ(Dummy("A").hits, 1);
    EXPECT_EQ(Dummy("A").damageTaken, 2);
}

TEST_F(AttackTest, LongRangeShotIgnoresReach) {
    // At 60 units the target is far beyond the attack's radius of 5. The same 0.6 s still
    // suffices, so the flight time does not grow with distance.
    w.Find("A").GetTransform().SetPosition({0, 0, 60});
    platform::Transform& gunpoint = w.Find("Hero/Model/Gun").GetTransform();
    LongRangeAttack attack(w->RequireContent().LoadTemplate("Arrow"), Ref<platform::Transform>(&gunpoint), Launcher());
    attack.ApplyTo(Target("A"), 1);
    Launcher()->Launch();
    w.StepSeconds(0.6f);
    EXPECT_EQ(Dummy("A").hits, 1);
}

}  // namespace
}  // namespace lootvale::core::character::attacks
