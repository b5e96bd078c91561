/*
 * Drives an AnimationManager in a small scene and reads back what reaches the Animator on its
 * child object. SetUp loads the scene and keeps raw pointers to both components. Each test calls
 * the manager, then compares all the triggers that are set with an expected list, so an extra
 * trigger fails as surely as a missing one.
 */
#include <gtest/gtest.h>

#include "characters/AnimationManager.h"
#include "characters/HeroScene.h"
#include "platform/Animator.h"
#include "platform/Log.h"

namespace lootvale::core::character {
namespace {

using lootvale::testing::HeroContent;
using lootvale::testing::TestWorld;

// SetTriggers reports in this order, so an expected list must follow it, with Impact before Death.
// A trigger left out here would escape the comparisons.
constexpr const char* kTriggers[] = {"Impact",         "Death",        "SwordHit",   "BowAttack",
                                     "CrossbowAttack", "GlavieAttack", "EnemyAttack"};

class AnimationManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        w.LoadJson(R"({"objects": [{"name": "A", "components": [{"type": "AnimationManager"}],
            "children": [{"name": "Model", "components": [{"type": "Animator", "_controller": "Anim/Hero"}]}]}]})");
        manager = w.Find("A").GetComponent<AnimationManager>().Get();
        animator = w.Find("A/Model").GetComponent<platform::Animator>().Get();
    }
    std::vector<std::string> SetTriggers() const {
        std::vector<std::string> out;
        for (const char* t : kTriggers)
            if (animator->IsTriggerSet(t)) out.push_back(t);
        return out;
    }

    // Must stay above the world, which takes its folder from content.Root() while it is built.
    // Members are destroyed in reverse, so the folder also outlives the world.
    HeroContent content;
    TestWorld w{{.contentDir = content.Root()}};
    AnimationManager* manager = nullptr;
    platform::Animator* animator = nullptr;
};

TEST_F(AnimationManagerTest, AttackIdsMapToTheirTriggers) {
    const std::pair<int, std::vector<std::string>> cases[] = {{0, {"SwordHit"}},
                                                              {1, {"BowAttack"}},
                                                              {2, {"CrossbowAttack"}},
                                                              {3, {"GlavieAttack"}},
                                                              {4, {"EnemyAttack"}},
                                                              {5, {}},
                                                              {-1, {}},
                                                              {1000, {}}};
    platform::LogCapture log;
    for (const auto& [id, expected] : cases) {
        // Without this, id 1 would report SwordHit, left over from id 0, as well as BowAttack.
        for (const char* t : kTriggers) animator->ResetTrigger(t);
        manager->Attack(id);
        EXPECT_EQ(SetTriggers(), expected) << "id " << id;
    }
    // The ids outside 0 to 4 must be ignored quietly, not reported as errors.
    EXPECT_EQ(log.Count(platform::LogLevel::Error), 0u);
}

TEST_F(AnimationManagerTest, RunImpactAndDeathSetTheirParameters) {
    manager->SetRunning(true);
    EXPECT_TRUE(animator->GetBool("IsRun"));
    manager->SetRunning(false);
    EXPECT_FALSE(animator->GetBool("IsRun"));
    manager->Impact();
    EXPECT_EQ(SetTriggers(), std::vector<std::string>{"Impact"});
    manager->Death();
    // Impact is still set from the earlier call, because nothing has reset it.
    EXPECT_EQ(SetTriggers(), (std::vector<std::string>{"Impact", "Death"}));
}

}  // namespace
}  // namespace lootvale::core::character
