/*
 * Tests the attacker component through two repeating activities: a scan every 0.1 s that tracks
 * colliders entering and leaving its radius, and an attack pass, once per weapon cooldown, that
 * arms the current attack with a tracked target. Both first run when the actor is created, which
 * is why most scenes list their targets ahead of the fighter. No fighter here has an animator, so
 * a test calls Release itself to make an armed attack land. Targets are usually moved in or out of
 * range between timed steps, and the checks then tell what the scan did from what the pass did.
 */
#include <gtest/gtest.h>

#include "characters/AimManager.h"
#include "combat/Attacker.h"
#include "combat/CombatTestKit.h"
#include "combat/LongRangeAttack.h"
#include "combat/MeleeAttack.h"
#include "combat/Projectile.h"
#include "combat/WeaponManager.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "support/TestWorld.h"

namespace lootvale::core::character::attacks {
namespace {

using lootvale::testing::TempDir;
using lootvale::testing::TestWorld;
using platform::Ref;
using testkit::FighterSpec;
using testkit::TargetDummy;

// Both weapons share a cooldown of 0.5 s, which puts the passes at 0, 0.5 and 1 s, and so on.
// Their damage differs, 3 for the sword and 2 for the bow, so a recorded hit also tells which
// weapon dealt it. Sword is the fighter's default weapon and has to exist even for tests that
// never name one.
std::filesystem::path Content() {
    static TempDir dir;
    dir.Write("content/Resources/Arrow.json",
              R"({"template": {"name": "Arrow", "components": [{"type": "PlayerProjectile", "_flyTime": 0.2}]}})");
    dir.Write("content/Resources/Weapons/Sword.json",
              R"({"asset": "WeaponTemplate", "id": 501, "_attackAnimationId": 0, "_type": "Melee",
                  "_damage": 3, "_attackCooldown": 0.5})");
    dir.Write("content/Resources/Weapons/Bow.json",
              R"({"asset": "WeaponTemplate", "id": 502, "_attackAnimationId": 1, "_type": "LongRange",
                  "_projectile": "Arrow", "_damage": 2, "_attackCooldown": 0.5})");
    return dir.Path() / "content";
}

// A target on the scanned layer 0 with a collider the scan can find.
std::string Dummy(const char* name, glm::vec3 p) {
    // The caller joins these fragments with commas inside the objects array, so the text carries
    // no trailing comma of its own.
    return std::string(R"({"name": ")") + name + R"(", "position": [)" + std::to_string(p.x) + ", " +
           std::to_string(p.y) + ", " + std::to_string(p.z) +
           R"(], "components": [{"type": "SphereCollider", "_radius": 0.3}, {"type": "TargetDummy"}]})";
}

class AttackerTest : public ::testing::Test {
protected:
    AttackerTest() : w({.contentDir = Content()}) { testkit::RegisterTestKit(); }

    // Loading creates the actors, so the first scan and pass have already happened when this
    // returns.
    void Load(const std::string& objects) { w.LoadJson(R"({"objects": [)" + objects + "]}"); }
    Attacker& HeroAttacker() { return *w.Find("Hero").GetComponent<Attacker>(); }
    TargetDummy& Target(const char* name) { return *w.Find(name).GetComponent<TargetDummy>(); }
    // Which target the attack is armed with, by object name ("" when none).
    std::string Armed() {
        // The null check comes first because an actor may have no attack; an attack that exists
        // but was never armed gives the same empty name.
        Attack* a = HeroAttacker().CurrentAttack();
        if (!a || !a->Attackable()) return "";
        return a->Attackable()->Transform().Object().Name();
    }
    void Release() { w.Find("Hero/Model").GetComponent<AttackLauncher>()->Launch(); }

    TestWorld w;
};

TEST_F(AttackerTest, PassArmsTheLatestTargetAndFallsBackWhenItDies) {
    // Early is inside the sword's radius of 3 and Late, at 20, is outside, so creation tracks and
    // arms only Early.
    Load(Dummy("Early", {1, 0, 0}) + "," + Dummy("Late", {20, 0, 0}) + "," + Fighter(FighterSpec{}));
    EXPECT_EQ(Armed(), "Early") << "the first pass runs at creation";
    w.Find("Late").GetTransform().SetPosition({0, 0, 1});
    w.StepSeconds(0.25f);  // found by a scan, but the cooldown runs on
    EXPECT_EQ(Armed(), "Early");
    EXPECT_EQ(HeroAttacker().Attackables().size(), 2u);

    // Time is now 0.75 s. Late was found after Early, and the pass prefers the latest find,
    // although both stand 1 unit away.
    w.StepSeconds(0.5f);  // the pass at 0.5 s
    EXPECT_EQ(Armed(), "Late");
    Release();
    EXPECT_EQ(Target("Late").hits, 1);
    EXPECT_EQ(Target("Late").damageTaken, 3);
    EXPECT_EQ(Target("Early").hits, 0);

    // The dummy never disables itself, so the flag is set by hand to play a death. The scan still
    // sees its collider; it is the pass that removes it from the list.
    Target("Late").disabled = true;
    w.StepSeconds(0.5f);  // the pass at 1 s drops it
    EXPECT_EQ(Armed(), "Early");
    ASSERT_EQ(HeroAttacker().Attackables().size(), 1u);
    Release();
    EXPECT_EQ(Target("Early").hits, 1);
}

TEST_F(AttackerTest, MovingPausesEveryPassAndKeepsDeadTargets) {
    FighterSpec hero;
    // Reversing the direction each frame keeps the actor counted as moving while it stays
    // practically in place, so both targets remain in range.
    hero.extraComponents = R"(, {"type": "Walker", "direction": [1, 0, 0], "zigzag": true})";
    Load(Dummy("Alive", {20, 0, 0}) + "," + Dummy("Dead", {-20, 0, 0}) + "," + Fighter(hero));
    w.StepSeconds(0.25f);
    w.Find("Alive").GetTransform().SetPosition({1, 0, 0});
    w.Find("Dead").GetTransform().SetPosition({-1, 0, 0});
    Target("Dead").disabled = true;
    // Scans go on during the movement and find both targets, but the passes neither arm the attack
    // nor clear out the dead one.
    w.StepSeconds(1.0f);  // passes at 0.5 s and 1 s, running on the spot
    EXPECT_EQ(Armed(), "");
    EXPECT_EQ(HeroAttacker().Attackables().size(), 2u) << "a dead target stays while the actor moves";

    // A zero direction ends the movement. The clock stands at 1.25 s, so the next step contains
    // the pass at 1.5 s, which does both postponed jobs: it drops Dead and arms Alive.
    w.Find("Hero").GetComponent<testkit::Walker>()->direction = {0, 0, 0};
    w.StepSeconds(0.5f);  // the first pass standing still
    EXPECT_EQ(Armed(), "Alive");
    ASSERT_EQ(HeroAttacker().Attackables().size(), 1u);
    EXPECT_EQ(HeroAttacker().Attackables()[0]->Transform().Object().Name(), "Alive");
}

// One weapon and area combination, with the scan radius and the log line it should give. Without
// areas the radius is the attack's own, 3 for melee and 5 for long range; with areas it comes from
// the matching sphere, 1.5 or 7.
struct RadiusCase {
    const char* name;
    const char* weapon;
    bool withAreas;
    float radius;
    const char* log;
};

class AttackerRadius : public AttackerTest, public ::testing::WithParamInterface<RadiusCase> {};

TEST_P(AttackerRadius, AttackKindSetsTheScanArea) {
    // The capture has to exist before the scene loads, because the attack is chosen, and logged,
    // while the actor is being created.
    platform::LogCapture log;
    FighterSpec hero;
    hero.weapon = GetParam().weapon;
    if (GetParam().withAreas) {
        // The area spheres sit on layer 2, outside the fighter's mask of layer 0, so the scan does
        // not pick them up as targets.
        hero.attackerExtra = R"(, "_meleeArea": "MeleeArea", "_longRangeArea": "RangeArea")";
        hero.extraChildren =
            R"(, {"name": "MeleeArea", "layer": 2, "components": [{"type": "SphereCollider", "_radius": 1.5, "_isTrigger": true}]},
                 {"name": "RangeArea", "layer": 2, "components": [{"type": "SphereCollider", "_radius": 7, "_isTrigger": true}]})";
    }
    Load(Fighter(hero));
    EXPECT_FLOAT_EQ(HeroAttacker().HandleRadius(), GetParam().radius);
    EXPECT_FLOAT_EQ(w.Find("Hero").GetComponent<testkit::TestFighter>()->AttackRange(), GetParam().radius);
    EXPECT_TRUE(log.Contains(GetParam().log));
}

INSTANTIATE_TEST_SUITE_P(
    Table, AttackerRadius,
    ::testing::Values(RadiusCase{"SwordAlone", "Weapons/Sword", false, 3, "Hero choose Melee attack"},
                      RadiusCase{"BowAlone", "Weapons/Bow", false, 5, "Hero choose LongeRange attack"},
                      RadiusCase{"SwordWithAreas", "Weapons/Sword", true, 1.5f, "Hero choose Melee attack"},
                      RadiusCase{"BowWithAreas", "Weapons/Bow", true, 7, "Hero choose LongeRange attack"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AttackerTest, SwitchingWeaponLosesTheArmedShot) {
    FighterSpec hero;
    hero.weapon = "Weapons/Bow";
    Load(Dummy("Foe", {0, 0, 2}) + "," + Fighter(hero));
    auto* bow = dynamic_cast<LongRangeAttack*>(HeroAttacker().CurrentAttack());
    ASSERT_NE(bow, nullptr);
    EXPECT_EQ(Armed(), "Foe");
    // The bow's attack (and its pool) goes with the switch; its projectiles stay in the scene.
    const auto arrows = bow->Pool().pooledObjects;

    auto holder = w.Find("Hero").GetComponent<weapons::WeaponManager>();
    holder->CurrentWeaponTemplate = w->RequireContent().LoadAsset<weapons::WeaponTemplate>("Weapons/Sword");
    // Assigning the template alone is not enough; LoadWeapon is the call after which the attacker
    // holds a melee attack.
    holder->LoadWeapon();
    ASSERT_NE(dynamic_cast<MeleeAttack*>(HeroAttacker().CurrentAttack()), nullptr);
    Release();
    ASSERT_EQ(arrows.size(), 50u);
    for (auto& p : arrows) EXPECT_FALSE(p->ActiveInHierarchy()) << "the bow's shot is never fired";
    EXPECT_EQ(Armed(), "") << "the sword is not armed before its first pass";

    w.StepSeconds(0.6f);
    EXPECT_EQ(Armed(), "Foe");
    Release();
    EXPECT_EQ(Target("Foe").hits, 1);
    // A damage of 3 proves that the sword struck, since the bow would have dealt 2.
    EXPECT_EQ(Target("Foe").damageTaken, 3);
}

TEST_F(AttackerTest, LongRangePassTurnsTheModelAboutTheVerticalOnly) {
    FighterSpec hero;
    hero.weapon = "Weapons/Bow";
    // Foe stands 3 units to the side and 2 up, about 3.6 away and so within the bow's radius of 5.
    // Facing it fully would give the model an upward tilt; the expected forward is (1, 0, 0), with
    // the height ignored. No step is needed, as the pass at creation does the turning.
    Load(Dummy("Foe", {3, 2, 0}) + "," + Fighter(hero));
    platform::Transform& model = w.Find("Hero/Model").GetTransform();
    EXPECT_NEAR(model.Forward().x, 1.0f, 1e-5f);
    EXPECT_NEAR(model.Forward().y, 0.0f, 1e-5f);
}

TEST_F(AttackerTest, RotatesTowardTheLatestColliderUntilAnyLeaves) {
    FighterSpec hero;
    hero.attackerExtra = R"(, "_rotateToTarget": true)";
    // Both objects start 30 units away, so nothing is targeted until the test brings them in one
    // at a time.
    Load(std::string(R"({"name": "Rock", "position": [30, 0, 0], "components": [{"type": "SphereCollider", "_radius": 0.3}]},)") +
         Dummy("Foe", {-30, 0, 0}) + "," + Fighter(hero));
    platform::Transform& self = w.Find("Hero").GetTransform();
    w.Find("Rock").GetTransform().SetPosition({2, 0, 0});
    w.StepSeconds(0.2f);
    EXPECT_NEAR(self.Forward().x, 1.0f, 1e-5f) << "turned toward a collider that is not attackable";
    w.Find("Foe").GetTransform().SetPosition({0, 0, -2});
    w.StepSeconds(0.2f);
    EXPECT_NEAR(self.Forward().z, -1.0f, 1e-5f);
    // Foe is the current target and Rock is the one leaving, yet the target is still cleared: a
    // removal does not check which collider went.
    w.Find("Rock").GetTransform().SetPosition({30, 0, 0});
    w.StepSeconds(0.2f);
    EXPECT_FALSE(HeroAttacker().Target()) << "any removal clears the target";
    // The identity rotation faces +z, directly away from Foe at -z, so any continued turning would
    // change the result.
    self.SetRotation(glm::quat(1, 0, 0, 0));
    w.Step(5);
    EXPECT_NEAR(self.Forward().z, 1.0f, 1e-5f) << "no more turning while Foe is still in range";
}

TEST_F(AttackerTest, TrailAndAimFollowTargetsComingAndGoing) {
    FighterSpec hero;
    hero.attackerExtra = R"(, "_aimManager": ".:AimManager")";
    hero.extraComponents = R"(, {"type": "AimManager", "_aimPoint": "Aim"})";
    hero.extraChildren = R"(, {"name": "Aim"}, {"name": "Blade", "components": [{"type": "Weapon", "Trail": "Trail"}],
                              "children": [{"name": "Trail", "active": false}]})";
    Load(Dummy("Foe", {20, 0, 0}) + "," + Fighter(hero));
    auto holder = w.Find("Hero").GetComponent<weapons::WeaponManager>();
    // The blade is handed to the holder by hand, so that its Trail object, inactive at first, is
    // the one switched on and off.
    holder->SetWeapon(w.Find("Hero/Blade").GetComponent<weapons::Weapon>());
    platform::SceneObject& trail = w.Find("Hero/Blade/Trail");
    auto aim = w.Find("Hero").GetComponent<AimManager>();

    w.Find("Foe").GetTransform().SetPosition({1, 0, 0});
    w.StepSeconds(0.6f);
    EXPECT_TRUE(trail.ActiveSelf());
    ASSERT_TRUE(aim->CurrentTarget());
    EXPECT_EQ(&aim->CurrentTarget()->Object(), &w.Find("Foe"));

    w.Find("Foe").GetTransform().SetPosition({20, 0, 0});
    // The clock goes from 0.6 to 0.8 s, which contains scans but no pass, so the trail, the aim
    // and the list are all cleared by the scan noticing the departure.
    w.StepSeconds(0.2f);
    EXPECT_FALSE(trail.ActiveSelf());
    EXPECT_FALSE(aim->CurrentTarget());
    EXPECT_TRUE(HeroAttacker().Attackables().empty());
}

TEST_F(AttackerTest, DeathStopsScanAndPasses) {
    Load(Dummy("Foe", {1, 0, 0}) + "," + Fighter(FighterSpec{}));
    auto hero = w.Find("Hero").GetComponent<testkit::TestFighter>();
    // Five damage exceeds the fighter's health of 2, so this single blow kills it.
    hero->GetAttack(5);
    EXPECT_EQ(hero->deaths, 1);
    EXPECT_TRUE(HeroAttacker().TempItems().empty());
    w.Find("Foe").GetTransform().SetPosition({20, 0, 0});
    // Foe is now beyond the radius of 3, and a running scan would have removed it within 0.1 s.
    // The time also spans the moments of two passes.
    w.StepSeconds(1.2f);
    EXPECT_EQ(HeroAttacker().Attackables().size(), 1u) << "no scan reports the leaver after death";
}

}  // namespace
}  // namespace lootvale::core::character::attacks
