// The fight loop in the headless world: scan, attack pass, animation release frame, hit, death.

#include <gtest/gtest.h>

#include "characters/Player.h"
#include "enemies/MeleeEnemy.h"
#include "characters/Vitality.h"
#include "combat/Attacker.h"
#include "combat/CombatTestKit.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "support/TestWorld.h"

namespace lootvale::core {
namespace {

using lootvale::testing::TempDir;
using lootvale::testing::TestWorld;
using testkit::FighterSpec;

std::filesystem::path Content() {
    static TempDir dir;
    dir.Write("content/Resources/Weapons/Sword.json",
              R"({"asset": "WeaponTemplate", "id": 501, "_attackAnimationId": 0, "_type": "Melee",
                  "_damage": 1, "_attackCooldown": 0.5})");
    dir.Write("content/Resources/Weapons/Unanimated.json",
              R"({"asset": "WeaponTemplate", "id": 509, "_attackAnimationId": 7, "_type": "Melee",
                  "_damage": 1, "_attackCooldown": 0.5})");
    // The sword swing releases its blow a quarter second into the clip.
    dir.Write("content/Resources/Anim/Hero.json", R"({"asset": "AnimatorController",
        "parameters": [{"name": "IsRun", "type": "Bool"}, {"name": "Impact", "type": "Trigger"},
                       {"name": "Death", "type": "Trigger"}, {"name": "SwordHit", "type": "Trigger"}],
        "defaultState": "Idle",
        "states": [{"name": "Idle"}, {"name": "Swing", "clip": "Swing"}, {"name": "Dead"}],
        "transitions": [{"from": "*", "to": "Dead", "conditions": [{"parameter": "Death"}]},
                        {"from": "*", "to": "Swing", "conditions": [{"parameter": "SwordHit"}]},
                        {"from": "Swing", "to": "Idle", "exitTime": 1}],
        "clips": [{"name": "Swing", "duration": 0.4, "events": [{"time": 0.25, "method": "Launch"}]}]})");
    return dir.Path() / "content";
}

class CombatEndToEndTest : public ::testing::Test {
protected:
    CombatEndToEndTest() : w({.contentDir = Content()}) { testkit::RegisterTestKit(); }

    // A two-hit melee enemy in front of a standing player armed with `weapon`. The enemy comes
    // first so that the player's first scan, at its creation, already finds it. It drops nothing
    // and attacks nothing (its scan looks at no layer).
    void Load(const std::string& weapon) {
        FighterSpec enemy;
        enemy.name = "Enemy";
        enemy.layer = 0;
        enemy.position = {0, 0, 1.5f};
        enemy.mask = 0;
        enemy.health = 2;
        enemy.character = "MeleeEnemy";
        enemy.characterExtra = R"(, "_disableTime": 1)";
        enemy.extraComponents = R"(, {"type": "ImpulseSource"}, {"type": "EnemyLootDropper"})";
        FighterSpec hero;
        hero.character = "Player";
        hero.isPlayer = true;
        hero.weapon = weapon;
        hero.animator = "Anim/Hero";
        w.LoadJson(R"({"objects": [)" + testkit::Fighter(enemy) + "," + testkit::Fighter(hero) + "]}");
    }
    character::Vitality& EnemyHealth() { return *w.Find("Enemy").GetComponent<character::Vitality>(); }
    enemies::Enemy& Enemy() { return *w.Find("Enemy").GetComponent<enemies::Enemy>(); }
    character::attacks::Attacker& HeroAttacker() { return *w.Find("Hero").GetComponent<character::attacks::Attacker>(); }

    TestWorld w;
};

TEST_F(CombatEndToEndTest, StandingPlayerKillsATwoHitEnemyAtTheReleaseFrames) {
    platform::LogCapture log;
    Load("Weapons/Sword");
    ASSERT_EQ(player::Player::Instance.Get(), w.Find("Hero").GetComponent<player::Player>().Get());
    const int heroHealth = w.Find("Hero").GetComponent<character::Vitality>()->Health();

    w.StepSeconds(0.2f);
    EXPECT_EQ(EnemyHealth().Health(), 2) << "the first pass armed the sword; the blow waits for the release frame";
    w.StepSeconds(0.1f);
    EXPECT_EQ(EnemyHealth().Health(), 1);

    w.StepSeconds(0.4f);  // 0.7 s: the second pass (0.5 s) has not reached its release yet
    EXPECT_EQ(EnemyHealth().Health(), 1);
    w.StepSeconds(0.1f);
    EXPECT_EQ(EnemyHealth().Health(), 0);
    EXPECT_FALSE(EnemyHealth().IsAlive());
    EXPECT_TRUE(Enemy().WasDisabled());
    EXPECT_TRUE(w.Find("Enemy").ActiveSelf()) << "a dead enemy is hidden only after its delay";

    w.StepSeconds(0.4f);  // the pass at 1 s drops the dead enemy
    EXPECT_TRUE(HeroAttacker().Attackables().empty());
    w.StepSeconds(2);
    EXPECT_FALSE(w.Find("Enemy").ActiveSelf());
    EXPECT_EQ(EnemyHealth().Health(), 0);
    EXPECT_EQ(w.Find("Hero").GetComponent<character::Vitality>()->Health(), heroHealth);
    EXPECT_EQ(log.Count(platform::LogLevel::Error), 0u);
}

TEST_F(CombatEndToEndTest, WeaponWithoutAnAttackAnimationNeverLands) {
    Load("Weapons/Unanimated");
    w.StepSeconds(2);
    ASSERT_NE(HeroAttacker().CurrentAttack(), nullptr);
    EXPECT_TRUE(HeroAttacker().CurrentAttack()->Attackable()) << "passes still arm the attack";
    EXPECT_EQ(EnemyHealth().Health(), 2) << "but no animation means no release frame";
}

}  // namespace
}  // namespace lootvale::core
