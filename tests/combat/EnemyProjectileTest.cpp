/*
 * Fires pooled enemy missiles at a real player and checks that a hit needs contact at the moment
 * of landing. Trigger contact sets a flag on the missile, the end of the flight reads it to decide
 * on damage, and the missile then goes back to the pool. Because the pool hands the same object
 * out again, the flag must be cleared at the end of each flight as well as on trigger exit.
 */
#include <gtest/gtest.h>

#include "characters/Player.h"
#include "characters/Vitality.h"
#include "combat/CombatTestKit.h"
#include "combat/EnemyProjectile.h"
#include "combat/ObjectPool.h"
#include "platform/SceneObject.h"
#include "support/TestWorld.h"

namespace lootvale::core::items::projectiles {
namespace {

using lootvale::testing::TempDir;
using lootvale::testing::TestWorld;
using platform::Ref;

std::filesystem::path Content() {
    static TempDir dir;
    dir.Write("content/Resources/Bolt.json", R"({"template": {"name": "Bolt", "components": [
        {"type": "SphereCollider", "_radius": 0.2, "_isTrigger": true, "_moving": true},
        {"type": "EnemyProjectile", "_flyTime": 0.5}]}})");
    // Only the player's default weapon slot needs this sword; with an empty attack mask the player
    // never strikes.
    dir.Write("content/Resources/Weapons/Sword.json",
              R"({"asset": "WeaponTemplate", "id": 501, "_type": "Melee", "_damage": 1, "_attackCooldown": 1})");
    return dir.Path() / "content";
}

class EnemyProjectileTest : public ::testing::Test {
protected:
    // The world and its content come first because the pool's template is loaded from them. As the
    // later member, the pool is also destroyed before the world.
    EnemyProjectileTest() : w({.contentDir = Content()}) {
        testkit::RegisterTestKit();
        testkit::FighterSpec hero;
        hero.character = "Player";
        hero.isPlayer = true;
        hero.position = {0, 0, 5};
        hero.mask = 0;
        w.LoadJson(R"({"objects": [)" + testkit::Fighter(hero) + "]}");
        pool = std::make_unique<pooling::ObjectPool<Projectile>>(w->RequireContent().LoadTemplate("Bolt"), 5);
    }
    player::Player& Hero() { return *w.Find("Hero").GetComponent<player::Player>(); }
    // The player's health comes from stored data rather than the spec, so tests compare against a
    // value read at the start.
    int Health() { return Hero().Vitality()->Health(); }
    // The pool deals in the base Projectile type; the cast succeeds because the Bolt template
    // carries an EnemyProjectile.
    Ref<EnemyProjectile> Fire() {
        Ref<Projectile> p = pool->Get();
        p->GetTransform().SetPosition({0, 1, 0});
        p->Initialize(Ref<interfaces::IAttackable>(&Hero()), 1);
        return p.As<EnemyProjectile>();
    }

    TestWorld w;
    std::unique_ptr<pooling::ObjectPool<Projectile>> pool;
};

TEST_F(EnemyProjectileTest, HitsOnlyWhenTouchingThePlayerOnArrival) {
    const int full = Health();
    Fire();
    w.StepSeconds(0.6f);
    EXPECT_EQ(Health(), full - 1);

    Fire();
    // The missile keeps flying to where the player stood when it was fired, so moving 8 units
    // sideways leaves it with nothing to touch.
    w.Find("Hero").GetTransform().SetPosition({8, 0, 5});  // steps aside during the flight
    w.StepSeconds(0.6f);
    EXPECT_EQ(Health(), full - 1) << "a dodged missile misses";
}

TEST_F(EnemyProjectileTest, ContactEndsWithTheFlight) {
    const int full = Health();
    Ref<EnemyProjectile> first = Fire();
    // Just short of the 0.5 s flight time, the missile already touches the player but has not
    // landed.
    w.StepSeconds(0.48f);  // reaching the player
    EXPECT_TRUE(first->TargetIsHere());
    w.StepSeconds(0.2f);   // landed while touching, then freed without any trigger exit
    EXPECT_FALSE(first->ActiveInHierarchy());
    EXPECT_EQ(Health(), full - 1);
    EXPECT_FALSE(first->TargetIsHere());

    // The same object flies again toward where the player stood; the player has left meanwhile.
    Ref<EnemyProjectile> second = Fire();
    // Getting the same object back is what gives this test its meaning: a fresh missile would have
    // a clear flag anyway.
    EXPECT_EQ(second.Get(), first.Get());
    w.Find("Hero").GetTransform().SetPosition({30, 0, 5});
    w.StepSeconds(0.6f);
    EXPECT_EQ(Health(), full - 1) << "no contact carried over from the last flight";
}

TEST_F(EnemyProjectileTest, TriggerExitClearsTheFlag) {
    Ref<EnemyProjectile> p = Fire();
    w.StepSeconds(0.48f);
    ASSERT_TRUE(p->TargetIsHere());
    // Moving the player away while the missile is still in the air makes the contact end through a
    // trigger exit, unlike the landing case above.
    w.Find("Hero").GetTransform().SetPosition({30, 0, 5});
    w.Step(2);
    EXPECT_FALSE(p->TargetIsHere());
}

}  // namespace
}  // namespace lootvale::core::items::projectiles
