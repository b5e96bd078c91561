/*
 * Checks that a weapon manager turns a weapon template into a ready attack on the Attacker beside
 * it. Load builds a scene with one fighter from a FighterSpec, and creating that fighter already
 * loads its weapon, so tests inspect the Attacker straight afterwards. A long-range weapon also
 * brings a projectile pool, whose container is a root object of the scene and can therefore be
 * counted.
 */
#include <gtest/gtest.h>

#include "combat/Attacker.h"
#include "combat/CombatTestKit.h"
#include "combat/EnemyProjectile.h"
#include "combat/EnemyWeaponManager.h"
#include "combat/LongRangeAttack.h"
#include "combat/MeleeAttack.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "support/TestWorld.h"

namespace lootvale::core::weapons {
namespace {

using lootvale::testing::TempDir;
using lootvale::testing::TestWorld;
using testkit::FighterSpec;

// The templates refer to each other by resource path without folder prefix or extension: "Bolt" in
// the crossbow means Resources/Bolt.json.
std::filesystem::path Content() {
    static TempDir dir;
    dir.Write("content/Resources/Bolt.json",
              R"({"template": {"name": "Bolt", "components": [{"type": "EnemyProjectile", "_flyTime": 0.2}]}})");
    dir.Write("content/Resources/Weapons/Crossbow.json",
              R"({"asset": "WeaponTemplate", "id": 503, "_attackAnimationId": 4, "_type": "LongRange",
                  "_projectile": "Bolt", "_damage": 4, "_attackCooldown": 1.5})");
    dir.Write("content/Resources/Weapons/Sword.json",
              R"({"asset": "WeaponTemplate", "id": 501, "_attackAnimationId": 0, "_type": "Melee",
                  "_damage": 3, "_attackCooldown": 0.5})");
    return dir.Path() / "content";
}

class WeaponManagerTest : public ::testing::Test {
protected:
    // Registration must come before Load, as the fighter's components are created from their type
    // names.
    WeaponManagerTest() : w({.contentDir = Content()}) { testkit::RegisterTestKit(); }
    void Load(FighterSpec spec) { w.LoadJson(R"({"objects": [)" + testkit::Fighter(spec) + "]}"); }
    character::attacks::Attacker& Attacker() { return *w.Find("Hero").GetComponent<character::attacks::Attacker>(); }
    // Looks at scene roots alone, so a container placed under another object would not be counted.
    int ContainerCount() {
        int n = 0;
        for (auto& root : w->ActiveScene().Roots())
            if (root->Name() == "PooledProjectileContainer") ++n;
        return n;
    }

    TestWorld w;
};

TEST_F(WeaponManagerTest, CreationLoadsTheTemplateIntoTheAttacker) {
    FighterSpec enemy;
    enemy.weapon = "Weapons/Crossbow";
    Load(enemy);
    EXPECT_EQ(Attacker().Damage(), 4);
    EXPECT_FLOAT_EQ(Attacker().AttackCooldown(), 1.5f);
    EXPECT_EQ(Attacker().AttackAnimationId(), 4);
    // The cast gives null for an attack of another kind, so the assertion also proves that
    // "LongRange" selected the right class.
    auto* shot = dynamic_cast<character::attacks::LongRangeAttack*>(Attacker().CurrentAttack());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->ProjectileTemplate()->ResourcePath(), "Bolt") << "the template's projectile";
    ASSERT_EQ(shot->Pool().pooledObjects.size(), 50u);
    EXPECT_TRUE(shot->Pool().pooledObjects[0]->Object().GetComponent<items::projectiles::EnemyProjectile>());
    EXPECT_FLOAT_EQ(Attacker().HandleRadius(), 5);
}

TEST_F(WeaponManagerTest, ReloadingBuildsANewPoolAndLeavesTheOldOneInactive) {
    FighterSpec enemy;
    enemy.weapon = "Weapons/Crossbow";
    Load(enemy);
    auto* first = Attacker().CurrentAttack();
    // This copies the list of Refs. It can still be walked after the reload, whatever becomes of
    // the old attack and its pool.
    const auto oldBolts = dynamic_cast<character::attacks::LongRangeAttack*>(first)->Pool().pooledObjects;
    w.Find("Hero").GetComponent<WeaponManager>()->LoadWeapon();
    EXPECT_NE(Attacker().CurrentAttack(), first);
    // One container from creation and one from the reload: replacing the attack does not remove
    // the old container.
    EXPECT_EQ(ContainerCount(), 2);
    for (auto& b : oldBolts) {
        ASSERT_TRUE(b) << "the old pool's projectiles stay in the scene";
        EXPECT_FALSE(b->ActiveInHierarchy());
    }
}

TEST_F(WeaponManagerTest, MissingTemplateIsLoggedAndLeavesTheAttackerUnarmed) {
    // Must be set up before Load, because the message is logged during creation.
    platform::LogCapture log;
    FighterSpec enemy;
    enemy.weapon = "";
    Load(enemy);
    EXPECT_EQ(Attacker().CurrentAttack(), nullptr);
    EXPECT_TRUE(log.Contains("Hero: EnemyWeaponManager.CurrentWeaponTemplate is null"));
    w.StepSeconds(0.2f);  // passes without an attack do no harm
}

}  // namespace
}  // namespace lootvale::core::weapons
