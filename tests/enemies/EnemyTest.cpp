/*
 * Kills one of two enemies and follows what happens at the moment of death and what waits until
 * the body is hidden. Loot, the dungeon count, the haptic tap and the movement lock belong to the
 * first moment; the camera shake and the detached death effect come with the second. The same
 * sequence runs for both enemy kinds, with and without a dungeon progress in the scene. The checks
 * depend on their order, since world time advances between them.
 */
#include "enemies/Enemy.h"

#include <gtest/gtest.h>

#include "characters/MovementsManager.h"
#include "characters/Vitality.h"
#include "combat/Attacker.h"
#include "combat/IAttackable.h"
#include "dungeons/DungeonProgress.h"
#include "enemies/EnemyScenes.h"
#include "items/LootTestKit.h"
#include "platform/Animator.h"
#include "platform/CameraShake.h"
#include "platform/Haptics.h"
#include "platform/Log.h"
#include "platform/ParticleEffect.h"
#include "platform/SceneObject.h"

namespace lootvale::core::enemies {
namespace {

using lootvale::testing::DroppedItemsParentSpec;
using lootvale::testing::EnemyObject;
using lootvale::testing::EnemySpec;
using lootvale::testing::LootContent;
using lootvale::testing::SceneOf;
using lootvale::testing::TestWorld;

// Shared by the cases, so the content is built once although each case gets its own world.
const LootContent& Content() {
    static LootContent content;
    return content;
}

// Two enemies under one parent, the dropped-items parent and, in a dungeon, the progress.
std::string Wave(const std::string& kind, bool dungeon) {
    // A position away from the origin makes the later check of the effect's place meaningful. The
    // disable time of 1.5 is the one the waits below are measured against.
    EnemySpec goblin{.name = "Goblin", .kind = kind, .position = {2, 0, 3}, .disableTime = 1.5f};
    EnemySpec orc{.name = "Orc", .kind = kind, .position = {-4, 0, 0}};
    std::string objects = R"({"name": "Wave", "children": [)" + EnemyObject(goblin) + ", " + EnemyObject(orc) + "]}, " +
                          DroppedItemsParentSpec();
    // The progress is a separate root object, so leaving it out changes nothing about the enemies
    // themselves.
    if (dungeon) objects += R"(, {"name": "Run", "components": [{"type": "DungeonProgress"}]})";
    return "{\"objects\": [" + objects + "]}";
}

TEST(EnemyTest, DeathDropsLootLeavesTheCountAtOnceAndTheBodyDisappearsLater) {
    struct Case {
        const char* kind;
        bool dungeon;  // without a dungeon progress (the village) no count is touched
    } cases[] = {{"MeleeEnemy", true}, {"LongRangeEnemy", true}, {"MeleeEnemy", false}, {"LongRangeEnemy", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.dungeon ? " in a dungeon" : " in the village"));
        TestWorld w{{.contentDir = Content().Root()}};
        // Capturing starts before the scene loads, so errors logged while loading count in the
        // final check too.
        platform::LogCapture log;
        w.LoadJson(Wave(c.kind, c.dungeon));
        w.Step();
        platform::SceneObject& goblinObject = w.Find("Wave/Goblin");
        Enemy& goblin = *goblinObject.GetComponent<Enemy>();
        auto progress = dungeons::DungeonProgress::Instance;
        // In the village cases this also shows that the instance from an earlier dungeon case did
        // not outlive its world.
        ASSERT_EQ(bool(progress), c.dungeon);
        if (c.dungeon) ASSERT_EQ(progress->enemies.Count(), 2);
        platform::Animator& animator = *w.Find("Wave/Goblin/Model").GetComponent<platform::Animator>();
        // The tap counter is read through a static call and is not reset between cases, so the
        // checks compare against this starting value.
        const uint64_t taps = platform::Haptics::TapCount();
        platform::Transform& dropped = w.Find("Dropped").GetTransform();

        // The killing blow, through the attackable side as attackers deliver it.
        goblinObject.GetComponent<interfaces::IAttackable>()->GetAttack(2);
        EXPECT_FALSE(goblin.Vitality()->IsAlive());
        EXPECT_TRUE(goblin.WasDisabled()) << "from the moment of death, not only once hidden";
        EXPECT_TRUE(animator.IsTriggerSet("Death"));
        EXPECT_FALSE(goblin.MovementsManager()->CanMoving());
        EXPECT_FALSE(goblinObject.GetComponent<character::attacks::Attacker>()->RotateToTarget());
        EXPECT_EQ(platform::Haptics::TapCount(), taps + 1);
        EXPECT_EQ(dropped.ChildCount(), 2u) << "the loot lies on the ground at once";
        EXPECT_TRUE(goblin.IsInvoking("Disable"));
        EXPECT_TRUE(goblinObject.ActiveSelf());
        if (c.dungeon) {
            EXPECT_EQ(progress->enemies.Count(), 1) << "the count drops at death, not at disappearance";
            EXPECT_EQ(progress->AllEnemies(), 2);
        }

        // A missile already in flight: impact, but no second death.
        animator.ResetTrigger("Impact");
        goblin.GetAttack(1);
        EXPECT_TRUE(animator.IsTriggerSet("Impact"));
        EXPECT_EQ(platform::Haptics::TapCount(), taps + 1);
        EXPECT_EQ(dropped.ChildCount(), 2u);

        // Stops two steps short of the 1.5 s delay, where the body must still be visible. The next
        // two steps reach the deadline, which pins the moment of hiding to a narrow window.
        w.StepSeconds(1.5f - 2 * lootvale::testing::kStep);
        EXPECT_TRUE(goblinObject.ActiveSelf());
        // No shake yet: it belongs to the disappearance, not to the death.
        EXPECT_EQ(w->Service<platform::CameraImpulses>().ActiveCount(), 0u);
        w.StepSeconds(2 * lootvale::testing::kStep);
        EXPECT_FALSE(goblinObject.ActiveSelf()) << "hidden after _disableTime";
        EXPECT_EQ(w->FindObject("Wave/Goblin"), &goblinObject) << "hidden, not destroyed";
        EXPECT_EQ(w->Service<platform::CameraImpulses>().ActiveCount(), 1u) << "one shake";

        // The death effect stays behind, beside the enemy where it stood, and plays.
        platform::SceneObject* fx = w->FindObject("Wave/DeadFx");
        ASSERT_NE(fx, nullptr);
        EXPECT_TRUE(fx->ActiveInHierarchy());
        EXPECT_TRUE(fx->GetComponent<platform::ParticleEffect>()->IsPlaying());
        // The Goblin stood at (2, 0, 3) and the effect sits 1 above it, so the world position must
        // remain (2, 1, 3) after the change of parent.
        const glm::vec3 at = fx->GetTransform().Position();
        EXPECT_NEAR(at.x, 2, 1e-4);
        EXPECT_NEAR(at.y, 1, 1e-4);
        EXPECT_NEAR(at.z, 3, 1e-4);
        EXPECT_EQ(dropped.ChildCount(), 2u);

        EXPECT_TRUE(w.Find("Wave/Orc").ActiveSelf());
        // Still 1 after the body is hidden: one enemy is subtracted once, at death, and not again
        // here.
        if (c.dungeon) EXPECT_EQ(progress->enemies.Count(), 1);
        // Twice the disable time again, enough to expose a repeated or second pending call.
        w.StepSeconds(3);
        EXPECT_FALSE(goblin.IsInvoking("Disable"));
        EXPECT_EQ(log.Count(platform::LogLevel::Error), 0u);
    }
}

}  // namespace
}  // namespace lootvale::core::enemies
