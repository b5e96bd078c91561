/*
 * Checks the health rules of a single Vitality: its starting values, damage, healing, the one-time
 * Death event, and upgrades. Make builds the component from extra JSON fields and counts its
 * deaths. A player's values come from the world's settings where they are stored, so tests that
 * need stored values write them before calling Make. Upgrades write back to the same settings,
 * which carries them over to the next scene.
 */
#include <gtest/gtest.h>

#include "characters/Vitality.h"
#include "platform/Settings.h"
#include "support/TestWorld.h"

namespace lootvale::core::character {
namespace {

using lootvale::testing::TestWorld;

class VitalityTest : public ::testing::Test {
protected:
    // Builds one object with a Vitality carrying `fields` (",\"_isPlayer\": true").
    Vitality& Make(const std::string& fields = "") {
        w.LoadJson(R"({"objects": [{"name": "A", "components": [{"type": "Vitality")" + fields + "}]}]}");
        auto v = w.Find("A").GetComponent<Vitality>();
        // The counter belongs to the fixture and is not reset, so a second Make in one test keeps
        // adding to the same total.
        v->Death.Add([this] { ++deaths; });
        return *v;
    }

    TestWorld w;
    int deaths = 0;
};

struct CreationCase {
    const char* name;
    const char* fields;
    int storedHealth;  // < 0: not stored
    int storedLevel;   // < 0: not stored
    int health, maximum, level;
};
void PrintTo(const CreationCase& c, std::ostream* os) { *os << c.name; }

class VitalityCreation : public VitalityTest, public ::testing::WithParamInterface<CreationCase> {};

TEST_P(VitalityCreation, StartsFromStoredSettingsOrContent) {
    const auto& c = GetParam();
    // Has to come before Make, since the component reads the settings once at creation.
    if (c.storedHealth >= 0) w->GetSettings().SetInt("PlayerHealth", c.storedHealth);
    if (c.storedLevel >= 0) w->GetSettings().SetInt("LevelHealth", c.storedLevel);
    Vitality& v = Make(c.fields);
    EXPECT_EQ(v.Health(), c.health);
    EXPECT_EQ(v.MaximumHealth(), c.maximum);
    EXPECT_EQ(v.LevelHealth(), c.level);
    EXPECT_TRUE(v.IsAlive());
    EXPECT_FLOAT_EQ(v.NormalizedHealth(), 1.0f);
}

// A player without stored values gets 6 health at level 1, whatever maximum the content gives,
// here 40. An enemy takes its initial health as its maximum too, so 4 wins over the listed 9, and
// the stored 8 is ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, VitalityCreation,
    ::testing::Values(
        CreationCase{"PlayerDefaults", R"(, "_isPlayer": true, "_maximumHealth": 40)", -1, -1, 6, 6, 1},
        CreationCase{"PlayerStored", R"(, "_isPlayer": true)", 8, 3, 8, 8, 3},
        CreationCase{"EnemyIgnoresStoredHealth", R"(, "_initializeHealth": 4, "_maximumHealth": 9)", 8, -1, 4,
                     4, 1},
        // Nothing uses an enemy's level, but it is read all the same.
        CreationCase{"EnemyReadsLevel", R"(, "_initializeHealth": 3, "_levelHealth": 4)", -1, 2, 3, 3, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VitalityTest, LethalHitRaisesDeathOnceAndLaterHitsNothing) {
    Vitality& v = Make(R"(, "_initializeHealth": 3)");
    v.SetHealthDamage(1);
    EXPECT_EQ(v.Health(), 2);
    EXPECT_EQ(deaths, 0);

    // Only 2 health is left, so the result stops at 0 and does not become -8.
    v.SetHealthDamage(10);
    EXPECT_EQ(v.Health(), 0);
    EXPECT_FALSE(v.IsAlive());
    EXPECT_EQ(deaths, 1);

    v.SetHealthDamage(5);
    // Setting health directly must obey the same floor and must not raise Death a second time.
    v.SetHealth(-3);
    EXPECT_EQ(v.Health(), 0);
    EXPECT_EQ(deaths, 1);
}

TEST_F(VitalityTest, HugeBlowsDoNotOverflow) {
    Vitality& v = Make(R"(, "_initializeHealth": 3)");
    // Adding this to 3 would exceed the int range, so the result has to stop at the largest int.
    // It also goes far above the maximum of 3, which the setter allows.
    v.SetHealthDamage(-2147483647);  // a negative blow heals through the setter, without wrapping
    EXPECT_EQ(v.Health(), 2147483647);
    v.SetHealthDamage(-5);
    EXPECT_EQ(v.Health(), 2147483647);
    // The first blow takes exactly all the health and kills. The second lands on a dead actor and
    // must neither wrap nor count as another death.
    v.SetHealthDamage(2147483647);
    v.SetHealthDamage(2147483647);
    EXPECT_EQ(v.Health(), 0);
    EXPECT_EQ(deaths, 1);
}

struct HealCase {
    const char* name;
    int damage;  // dealt before the heal
    int heal;
    int health;  // after the heal (maximum 6)
    bool alive;
};
void PrintTo(const HealCase& c, std::ostream* os) { *os << c.name; }

class VitalityHeal : public VitalityTest, public ::testing::WithParamInterface<HealCase> {};

// Healing looks at the health before the heal, not at the result. At 6 of 6 nothing is added, but
// 5 plus 4 gives 9, above the maximum. A dead actor goes from 0 to 1 and still does not count as
// alive.
TEST_P(VitalityHeal, FollowsTheHealRule) {
    const auto& c = GetParam();
    Vitality& v = Make(R"(, "_isPlayer": true)");
    if (c.damage) v.SetHealthDamage(c.damage);
    v.Heal(c.heal);
    EXPECT_EQ(v.Health(), c.health);
    EXPECT_EQ(v.IsAlive(), c.alive);
    EXPECT_EQ(v.MaximumHealth(), 6);
}

INSTANTIATE_TEST_SUITE_P(Table, VitalityHeal,
                         ::testing::Values(HealCase{"AtFullHealthStaysAtMaximum", 0, 1, 6, true},
                                           HealCase{"BelowMaximumAddsTheAmount", 2, 1, 5, true},
                                           HealCase{"LargeAmountGoesOverTheMaximum", 1, 4, 9, true},
                                           HealCase{"DeadActorGetsHealthButStaysDead", 6, 1, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VitalityTest, HealedDeadActorNeverDiesAgain) {
    Vitality& v = Make(R"(, "_initializeHealth": 1)");
    v.SetHealthDamage(1);
    v.Heal(1);
    v.SetHealthDamage(1);
    // Being dead is remembered apart from the health number. The heal made the health positive
    // again, yet bringing it back to 0 does not raise Death anew.
    EXPECT_EQ(v.Health(), 0);
    EXPECT_EQ(deaths, 1);
}

TEST_F(VitalityTest, NormalizedHealthWithoutMaximumIsTheHealthItself) {
    // Initial health 0 also makes the maximum 0, so the usual division has no valid divisor and
    // the health is returned as it is.
    Vitality& v = Make(R"(, "_initializeHealth": 0)");
    v.SetHealth(3);
    EXPECT_FLOAT_EQ(v.NormalizedHealth(), 3.0f);
}

TEST_F(VitalityTest, NormalizedHealthIsNotClamped) {
    Vitality& v = Make(R"(, "_initializeHealth": 4)");
    v.SetHealthDamage(1);
    // The value is health over maximum: 3 / 4 here, and 6 / 4 once the health is set above the
    // maximum.
    EXPECT_FLOAT_EQ(v.NormalizedHealth(), 0.75f);
    v.SetHealth(6);
    EXPECT_FLOAT_EQ(v.NormalizedHealth(), 1.5f);
}

TEST_F(VitalityTest, HealthUpgradeWhileDamagedRaisesOneStepAndStoresIt) {
    Vitality& v = Make(R"(, "_isPlayer": true)");
    v.SetHealthDamage(3);
    v.SetMaxHealth(100);  // the amount is not used
    EXPECT_EQ(v.LevelHealth(), 2);
    EXPECT_EQ(v.MaximumHealth(), 7);
    // The upgrade adds one point to the current health as well as to the maximum, so 3 becomes 4.
    // It does not refill the actor.
    EXPECT_EQ(v.Health(), 4);
    auto& settings = w->GetSettings();
    // What is stored is the maximum of 7, not the current 4, so damage does not carry over to the
    // next scene.
    EXPECT_EQ(settings.GetInt("PlayerHealth", 0), 7);
    EXPECT_EQ(settings.GetInt("LevelHealth", 0), 2);

    // The next scene's player starts at full upgraded health.
    Vitality& next = Make(R"(, "_isPlayer": true)");
    EXPECT_EQ(next.Health(), 7);
    EXPECT_EQ(next.MaximumHealth(), 7);
    EXPECT_EQ(next.LevelHealth(), 2);
}

TEST_F(VitalityTest, HealthUpgradeStopsAtLevelFive) {
    Vitality& v = Make(R"(, "_isPlayer": true)");
    // Four upgrades take the level from 1 to 5 and the maximum from 6 to 10.
    for (int i = 0; i < 4; ++i) v.SetMaxHealth(1);
    EXPECT_EQ(v.LevelHealth(), 5);
    EXPECT_EQ(v.MaximumHealth(), 10);
    EXPECT_EQ(w->GetSettings().GetInt("PlayerHealth", 0), 10);

    // With the settings emptied, a write by the refused upgrade would show up as a key that exists
    // again.
    w->GetSettings().DeleteAll();
    v.SetMaxHealth(1);
    EXPECT_EQ(v.LevelHealth(), 5);
    EXPECT_EQ(v.MaximumHealth(), 10);
    EXPECT_EQ(v.Health(), 10);
    EXPECT_FALSE(w->GetSettings().HasKey("PlayerHealth"));
    EXPECT_FALSE(w->GetSettings().HasKey("LevelHealth"));
}

TEST_F(VitalityTest, PowerUpgradeStopsAtItsHighestLevelAndIsNeverStored) {
    Vitality& v = Make(R"(, "_maxLevelPower": 2, "_hitPower": 1)");
    v.SetPowerValue(3);
    v.SetPowerValue(3);
    v.SetPowerValue(3);
    EXPECT_EQ(v.LevelPower(), 2);
    // Two upgrades of 3 on top of 1 give 7. The third is refused because the power level has
    // reached its limit of 2.
    EXPECT_EQ(v.HitPower(), 7);
    // Power differs from health here: its upgrades live only in the component and leave the
    // settings untouched.
    EXPECT_TRUE(w->GetSettings().All().empty());
}

}  // namespace
}  // namespace lootvale::core::character
