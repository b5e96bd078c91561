/*
 * Checks how a Player ties its companions together: a hit goes through GetAttack to the effect,
 * the Impact trigger and Vitality, and a lethal one comes back as the Death event that stops
 * movement and detection. Load builds the full hero and must run before a test uses the fixture's
 * pointers. The running tests switch the InputManager off so that the moves come from the test
 * alone. The last tests take parts away, first the Player itself and then its companions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "characters/AnimationManager.h"
#include "characters/Character.h"
#include "characters/HeroScene.h"
#include "characters/InputManager.h"
#include "characters/MovementsManager.h"
#include "characters/Player.h"
#include "characters/Vitality.h"
#include "combat/Attacker.h"
#include "platform/Animator.h"
#include "platform/CharacterBody.h"
#include "platform/Log.h"
#include "platform/ParticleEffect.h"
#include "platform/World.h"

namespace lootvale::core::character {
namespace {

using lootvale::testing::HeroContent;
using lootvale::testing::HeroObject;
using lootvale::testing::SceneOf;
using lootvale::testing::TestWorld;

// A velocity whose squared horizontal length is exactly `target` in float arithmetic.
glm::vec3 VelocityWithSqrSpeed(float target) {
    // The square root is rounded, so x * x + z * z often misses the target by a last digit. The
    // loop walks x one float at a time and tries z with both its neighbours until the sum matches
    // exactly. For 0.1 it starts at x = 0.2, z near 0.245. The target should be at least 0.09, or
    // the root's argument turns negative before x reaches 0.3.
    for (float x = 0.2f; x < 0.3f; x = std::nextafter(x, 1.0f)) {
        const float z = std::sqrt(target - x * x);
        for (float c : {std::nextafter(z, 0.0f), z, std::nextafter(z, 1.0f)}) {
            const glm::vec3 v(x, 0.0f, c);
            if (glm::dot(v, v) == target) return v;
        }
    }
    // A zero vector means that no exact match was found, and the caller has to check for it.
    return glm::vec3(0.0f);
}

class CharacterTest : public ::testing::Test {
protected:
    void Load(const std::string& vitality = "", const std::string& movement = "") {
        w.LoadJson(SceneOf({HeroObject("Hero", vitality, movement)}));
        hero = w.Find("Hero").GetComponent<player::Player>();
        vitality_ = hero->Vitality().Get();
        // Counts the event itself, independently of what the Player does in response to it.
        vitality_->Death.Add([this] { ++deaths; });
        animator = w.Find("Hero/Model").GetComponent<platform::Animator>().Get();
        fx = w.Find("Hero/Model/Hit").GetComponent<platform::ParticleEffect>().Get();
    }

    HeroContent content;
    TestWorld w{{.contentDir = content.Root()}};
    // A Ref tests false once its component is destroyed, which one test relies on. The raw
    // pointers below give no such sign.
    platform::Ref<player::Player> hero;
    Vitality* vitality_ = nullptr;
    platform::Animator* animator = nullptr;
    platform::ParticleEffect* fx = nullptr;
    int deaths = 0;
};

TEST_F(CharacterTest, CreationFetchesEveryCompanion) {
    Load();
    EXPECT_TRUE(hero->MovementsManager());
    EXPECT_TRUE(hero->AnimationManager());
    EXPECT_TRUE(hero->Vitality());
    auto attacker = w.Find("Hero").GetComponent<attacks::Attacker>();
    attacker->SetHandleRadius(4.5f);
    EXPECT_FLOAT_EQ(hero->AttackRange(), 4.5f);
}

TEST_F(CharacterTest, HitPlaysEffectAndImpactAndTakesHealth) {
    Load();
    ASSERT_FALSE(fx->IsPlaying());
    hero->GetAttack(2);
    EXPECT_TRUE(fx->IsPlaying());
    EXPECT_TRUE(animator->IsTriggerSet("Impact"));
    // A player without stored settings starts at 6 health, so a hit of 2 leaves 4.
    EXPECT_EQ(vitality_->Health(), 4);
    EXPECT_FALSE(animator->IsTriggerSet("Death"));
    EXPECT_TRUE(hero->MovementsManager()->CanMoving());
}

TEST_F(CharacterTest, LethalHitRunsDeathBeforeItReturns) {
    Load();
    platform::LogCapture log;
    hero->GetAttack(50);
    // No frame is stepped after the hit, so these checks pass only if the whole death sequence
    // runs inside GetAttack.
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(animator->IsTriggerSet("Death"));
    EXPECT_FALSE(hero->MovementsManager()->CanMoving());
    // Detection stopped: the scan's result is the emptied array of a stopped listener.
    auto attacker = w.Find("Hero").GetComponent<attacks::Attacker>();
    EXPECT_EQ(attacker->FoundItems().size(), 30u);
    EXPECT_TRUE(attacker->TempItems().empty());
    EXPECT_TRUE(log.Contains("Player death"));
}

TEST_F(CharacterTest, HitsOnTheDeadAreAbsorbed) {
    Load();
    hero->GetAttack(6);
    // Clears what the lethal hit left behind, so that whatever shows up below comes from the
    // second hit alone.
    animator->ResetTrigger("Impact");
    animator->ResetTrigger("Death");
    fx->Stop(true);

    hero->GetAttack(3);
    EXPECT_TRUE(fx->IsPlaying());
    EXPECT_TRUE(animator->IsTriggerSet("Impact"));
    EXPECT_FALSE(animator->IsTriggerSet("Death"));
    EXPECT_EQ(vitality_->Health(), 0);
    EXPECT_EQ(deaths, 1);
}

TEST_F(CharacterTest, RunsOnlyAboveTheThreshold) {
    Load("", R"(, "_speed": 1)");
    // Left enabled, the InputManager would feed its own moves in and disturb the chosen speeds.
    w.Find("Hero").GetComponent<player::InputManager>()->SetEnabled(false);
    auto* movement = hero->MovementsManager().Get();
    const float dt = 0.25f;  // a power of two keeps displacement / dt exact
    w->Step(dt);

    const glm::vec3 atThreshold = VelocityWithSqrSpeed(0.1f);
    ASSERT_NE(atThreshold, glm::vec3(0.0f));
    struct Case {
        glm::vec3 velocity;
        bool running;
    };
    // Scaling by 1.01 raises the squared speed from 0.1 to about 0.102, just enough to run, while
    // exactly 0.1 is not enough. The last case is fast but purely vertical, so it has no
    // horizontal speed. Starting with the running case means that the next one also proves the
    // flag is cleared.
    const Case cases[] = {{atThreshold * 1.01f, true},
                          {atThreshold, false},
                          {glm::vec3(0.0f), false},
                          {glm::vec3(0.0f, 3.0f, 0.0f), false}};
    for (const auto& c : cases) {
        movement->Move(c.velocity * dt);
        // Confirms that the speed survives the trip through dt exactly. A rounding error here
        // would put the case on one side of the threshold.
        if (c.velocity == atThreshold) ASSERT_EQ(movement->SqrSpeed(), 0.1f);
        w->Step(dt);
        EXPECT_EQ(animator->GetBool("IsRun"), c.running)
            << c.velocity.x << "," << c.velocity.y << "," << c.velocity.z;
    }
}

TEST_F(CharacterTest, DeadCharacterKeepsItsLastRunFlag) {
    Load();
    w.Find("Hero").GetComponent<player::InputManager>()->SetEnabled(false);
    auto body = w.Find("Hero").GetComponent<platform::CharacterBody>();
    w.Step();
    hero->MovementsManager()->Move(glm::vec3(1.0f, 0.0f, 0.0f) * w->Clock().deltaTime);
    w.Step();
    ASSERT_TRUE(animator->GetBool("IsRun"));

    hero->GetAttack(100);
    // Goes straight to the body, because the manager ignores moves once death has made it unable
    // to move.
    body->Move(glm::vec3(0.0f));  // standing now; a living character would stop running
    ASSERT_EQ(hero->MovementsManager()->SqrSpeed(), 0.0f);
    w.Step(3);
    EXPECT_TRUE(animator->GetBool("IsRun"));
}

TEST_F(CharacterTest, DestroyedCharacterNoLongerFollowsDeath) {
    Load();
    // Removes only the Player component. The object and its other companions stay, and are used
    // below.
    w->Destroy(*hero.Get());
    ASSERT_FALSE(hero);
    vitality_->SetHealthDamage(100);
    // The event was still raised, so the untouched trigger and movement show that the destroyed
    // Player no longer reacts to it.
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(animator->IsTriggerSet("Death"));
    EXPECT_TRUE(w.Find("Hero").GetComponent<MovementsManager>()->CanMoving());
}

TEST_F(CharacterTest, MissingCompanionsAreReportedAndNothingBreaks) {
    // Capture starts before the load, since the missing companions are reported while the scene is
    // being created.
    platform::LogCapture log;
    w.LoadJson(R"({"objects": [{"name": "Lonely", "components": [{"type": "Player"}]}]})");
    for (const char* what : {"MovementsManager", "AnimationManager", "Vitality", "Attacker"})
        EXPECT_TRUE(log.Contains("Lonely: Character needs " + std::string(what) + " on the same object"))
            << what;
    auto lonely = w.Find("Lonely").GetComponent<player::Player>();
    // Each call would normally reach for several companions, and here it must cope with none of
    // them.
    lonely->GetAttack(5);
    lonely->Death();
    w.Step();
    EXPECT_TRUE(lonely->WasDisabled());
}

}  // namespace
}  // namespace lootvale::core::character
