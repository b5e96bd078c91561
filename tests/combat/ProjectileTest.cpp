/*
 * Checks how projectiles are pooled, fly and hit, using one dummy target 10 units along z.
 * Templates are written to a temporary content folder before the world opens it. A test builds a
 * pool, Fire takes a projectile from it, places it and launches it, and stepping the world carries
 * it to its end point. Landing counts a hit on the dummy and then makes the projectile inactive,
 * which frees it for another launch.
 */
#include <gtest/gtest.h>

#include <set>

#include "combat/CombatTestKit.h"
#include "combat/ObjectPool.h"
#include "combat/PlayerProjectile.h"
#include "combat/Projectile.h"
#include "platform/SceneObject.h"
#include "platform/World.h"
#include "support/TestWorld.h"

namespace lootvale::core::items::projectiles {
namespace {

using lootvale::testing::TempDir;
using lootvale::testing::TestWorld;
using platform::Ref;
using pooling::ObjectPool;
using testkit::TargetDummy;

// The folder is static so that it outlives the worlds reading from it. Later calls rewrite the
// same files with the same text.
std::filesystem::path Content() {
    static TempDir dir;
    dir.Write("content/Resources/Arrow.json",
              R"({"template": {"name": "Arrow", "components": [{"type": "PlayerProjectile", "_flyTime": 0.5}]}})");
    dir.Write("content/Resources/Instant.json",
              R"({"template": {"name": "Instant", "components": [{"type": "PlayerProjectile", "_flyTime": 0}]}})");
    // The curve reaches 2 at half time, so progress overshoots 1 and the flight has to clamp it.
    dir.Write("content/Resources/Eased.json", R"({"template": {"name": "Eased", "components": [
        {"type": "PlayerProjectile", "_flyTime": 1, "_pickupCurve": [[0, 0], [0.5, 2], [1, 1]]}]}})");
    dir.Write("content/Resources/Empty.json", R"({"template": {"name": "Empty"}})");
    return dir.Path() / "content";
}

class ProjectileTest : public ::testing::Test {
protected:
    // The world is built on the finished content folder first; the component types must then be
    // registered before the scene naming TargetDummy is loaded.
    ProjectileTest() : w({.contentDir = Content()}) {
        testkit::RegisterTestKit();
        w.LoadJson(R"({"objects": [{"name": "Target", "position": [0, 0, 10], "components": [{"type": "TargetDummy"}]}]})");
    }
    std::unique_ptr<ObjectPool<Projectile>> Pool(const char* tmpl, int amount = 50) {
        return std::make_unique<ObjectPool<Projectile>>(w->RequireContent().LoadTemplate(tmpl), amount);
    }
    Ref<interfaces::IAttackable> Target() { return w.Find("Target").GetComponent<interfaces::IAttackable>(); }
    TargetDummy& Dummy() { return *w.Find("Target").GetComponent<TargetDummy>(); }
    // Launches from the origin, as the long-range attack does after placing the projectile.
    Ref<Projectile> Fire(ObjectPool<Projectile>& pool, glm::vec3 from = {0, 1, 0}) {
        Ref<Projectile> p = pool.Get();
        p->GetTransform().SetPosition(from);
        p->Initialize(Target(), 1);
        return p;
    }

    TestWorld w;
};

TEST_F(ProjectileTest, PoolMakesItsObjectsInactiveUnderItsOwnContainer) {
    auto pool = Pool("Arrow");
    ASSERT_EQ(pool->pooledObjects.size(), 50u);
    ASSERT_NE(pool->Container(), nullptr);
    EXPECT_EQ(pool->Container()->Object().Name(), "PooledProjectileContainer");
    EXPECT_EQ(pool->Container()->ChildCount(), 50u);
    for (auto& p : pool->pooledObjects) EXPECT_FALSE(p->ActiveInHierarchy());
    EXPECT_EQ(ObjectPool<Projectile>::SharedInstance.Get(), pool.get());
    // All free: the first entry comes back.
    EXPECT_EQ(pool->Get().Get(), pool->pooledObjects[0].Get());
}

TEST_F(ProjectileTest, FiftyFirstIsNewAndNeverReusedWhileTheFirstFiftyAre) {
    auto pool = Pool("Arrow");
    std::vector<Projectile*> volley;
    // No frame passes between the launches, so nothing lands and no object is freed. The 51st
    // launch finds all fifty in use and makes the pool grow.
    for (int i = 0; i < 51; ++i) volley.push_back(Fire(*pool).Get());
    ASSERT_EQ(pool->pooledObjects.size(), 51u);
    Projectile* extra = pool->pooledObjects[50].Get();
    EXPECT_EQ(volley[50], extra);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(volley[i], pool->pooledObjects[i].Get());

    // 0.6 s is longer than the 0.5 s flight, so the whole volley has landed and been freed.
    w.StepSeconds(0.6f);
    EXPECT_EQ(Dummy().hits, 51);
    for (auto& p : pool->pooledObjects) EXPECT_FALSE(p->ActiveInHierarchy()) << "freed after landing";

    // A set drops duplicates, so a size of 50 proves that no object was handed out twice.
    std::set<Projectile*> second;
    for (int i = 0; i < 50; ++i) second.insert(Fire(*pool).Get());
    EXPECT_EQ(second.size(), 50u);
    EXPECT_FALSE(second.count(extra)) << "the extra object is never handed out again";
    EXPECT_EQ(pool->pooledObjects.size(), 51u) << "no new object while the first fifty are free";
}

TEST_F(ProjectileTest, ZeroFlightHitsInTheLaunchFrameAndFreesOneFrameLater) {
    auto pool = Pool("Instant");
    Ref<Projectile> p = Fire(*pool, {0, 1, 0});
    EXPECT_EQ(Dummy().hits, 1);
    EXPECT_EQ(p->GetTransform().Position(), glm::vec3(0, 1, 10)) << "level, at the launch height";
    EXPECT_TRUE(p->ActiveInHierarchy());
    w.Step();
    EXPECT_FALSE(p->ActiveInHierarchy());
    EXPECT_EQ(Dummy().hits, 1);
}

TEST_F(ProjectileTest, FlightFollowsTheCurveClampedToTheEndPoint) {
    auto pool = Pool("Eased");
    Ref<Projectile> p = Fire(*pool, {0, 1, 0});
    w.StepSeconds(0.25f);
    const float early = p->GetTransform().Position().z;
    // Linear time would give 0.25 * 10 = 2.5 here.
    EXPECT_GT(early, 2.5f) << "the curve runs ahead of linear time";
    EXPECT_LE(early, 10.0f);
    w.StepSeconds(0.3f);
    EXPECT_FLOAT_EQ(p->GetTransform().Position().z, 10.0f) << "progress above 1 is clamped";
    // The projectile already sits at the end point, but the hit waits for the full fly time of 1
    // s. The last step brings the total to 1.05 s.
    EXPECT_EQ(Dummy().hits, 0);
    w.StepSeconds(0.5f);
    EXPECT_EQ(Dummy().hits, 1);
}

TEST_F(ProjectileTest, MovedTargetIsStillHitWhereverItIs) {
    auto pool = Pool("Arrow");
    Ref<Projectile> p = Fire(*pool);
    // The end point was fixed at launch, so moving the target changes neither the path nor the
    // hit, which goes to the target itself and not to whatever is at the landing place.
    w.Find("Target").GetTransform().SetPosition({30, 0, -30});
    w.StepSeconds(0.55f);
    EXPECT_EQ(Dummy().hits, 1);
    EXPECT_EQ(p->GetTransform().Position(), glm::vec3(0, 1, 10)) << "it lands where the target stood at launch";
}

TEST_F(ProjectileTest, BrokenTemplateLogsAndGivesNothing) {
    // The capture must exist before the pool, since the error is logged while the pool is being
    // built.
    platform::LogCapture log;
    auto pool = Pool("Empty", 3);
    EXPECT_TRUE(pool->pooledObjects.empty());
    EXPECT_FALSE(pool->Get());
    EXPECT_TRUE(log.ContainsSubstring("has no Projectile on its root"));
}

}  // namespace
}  // namespace lootvale::core::items::projectiles
