/*
 * Checks crates that take damage, break and spill loot. Tests build crates from JSON, hit them
 * through GetAttack() or press the K key, then compare health, broken state and the number of
 * items under the shared parent. Every crate drops two coins at a time, so the totals show how
 * many drops took place.
 */
#include "items/LootContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "items/BaseItem.h"
#include "items/LootTestKit.h"
#include "platform/Collider.h"
#include "platform/Haptics.h"
#include "platform/Input.h"

namespace lootvale::core::containers {
namespace {

using lootvale::testing::DroppedItemsParentSpec;
using lootvale::testing::LootContent;
using lootvale::testing::SceneOf;
using lootvale::testing::TestWorld;

// Bounds 1 and 1 give N = 1 and so two coins per drop. The collider and the child named Model are
// needed because Broken() reads both.
std::string Crate(const std::string& name, int health, float x) {
    return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) + R"(, 0, 0], "components": [
        {"type": "SphereCollider", "_radius": 0.5},
        {"type": "LootContainer", "_health": )" + std::to_string(health) + R"(, "_baseItem": "Drops/Item",
         "dropDatas": [{"_items": ["Items/Base/Coin"], "_minItemsAmount": 1, "_maxItemsAmount": 1}]}],
      "children": [{"name": "Model"}]})";
}

class LootContainerTest : public ::testing::Test {
protected:
    // Takes the list by value because it adds the parent for dropped items to it. The frame at the
    // end lets the crates find that parent before they drop.
    void Load(std::vector<std::string> crates) {
        crates.push_back(DroppedItemsParentSpec());
        w.LoadJson(SceneOf(crates));
        w.Step();
    }
    LootContainer& Box(const std::string& name = "Crate") { return *w.Find(name).GetComponent<LootContainer>(); }
    size_t Dropped() { return w.Find("Dropped").GetTransform().ChildCount(); }
    // Breaking shows in three places: the collider is off, the model is hidden and WasDisabled()
    // is true. The helper also checks that they agree, so a crate that is only half broken fails
    // the test wherever this is called.
    bool Broken(const std::string& name = "Crate") {
        const bool colliderOff = !w.Find(name).GetComponent<platform::Collider>()->Enabled();
        const bool modelHidden = !w.Find(name + "/Model").ActiveSelf();
        EXPECT_EQ(colliderOff, modelHidden);
        EXPECT_EQ(Box(name).WasDisabled(), colliderOff);
        EXPECT_TRUE(w.Find(name).ActiveSelf());  // the container's own object stays
        return colliderOff;
    }

    LootContent content;
    TestWorld w{{.contentDir = content.Root()}};
};

TEST_F(LootContainerTest, BreaksAndDropsItsLootWhenHealthReachesZeroOrBelow) {
    struct Case {
        const char* name;
        int health;
        std::vector<int> hits;
        int health_after;
    } cases[] = {
        {"three hits of one", 3, {1, 1, 1}, 0},
        {"one hit larger than the health", 3, {5}, -2},
        {"the last hit overshoots", 3, {2, 2}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load({Crate("Crate", c.health, 0)});
        // State is checked after every hit, so breaking or dropping too early fails as well.
        for (size_t i = 0; i < c.hits.size(); ++i) {
            const bool last = i + 1 == c.hits.size();
            Box().GetAttack(c.hits[i]);
            EXPECT_EQ(Broken(), last);
            EXPECT_EQ(Dropped(), last ? 2u : 0u);  // bounds 1 and 1: N + 1 = 2 items
        }
        // Health isn't clamped at zero: 3 - 5 leaves -2.
        EXPECT_EQ(Box().Health(), c.health_after);
    }
}

TEST_F(LootContainerTest, AHitOnABrokenContainerDropsTheFullLootAgain) {
    Load({Crate("Crate", 1, 0)});
    Box().GetAttack(1);
    ASSERT_TRUE(Broken());
    const uint64_t taps = platform::Haptics::TapCount();
    // Breaking doesn't stop later hits: this one adds two more coins, for 4 in all, and takes
    // health from 0 to -1.
    Box().GetAttack(1);
    EXPECT_EQ(Dropped(), 4u);
    EXPECT_EQ(platform::Haptics::TapCount(), taps + 1);
    EXPECT_TRUE(Broken());
    EXPECT_EQ(Box().Health(), -1);
}

TEST_F(LootContainerTest, KeyKMakesEveryContainerDropOnceWithoutDamage) {
    Load({Crate("Crate", 3, 0), Crate("Broken", 1, 3)});
    Box("Broken").GetAttack(1);
    ASSERT_EQ(Dropped(), 2u);

    w->GetInput().SetKey(platform::KeyCode::K, true);
    // Drops follow the key going down, not the frames it is held. Otherwise five frames would give
    // five drops per crate.
    w.Step(5);  // held: one drop each
    w->GetInput().SetKey(platform::KeyCode::K, false);
    w.Step();

    // Two coins from breaking the second crate, then two from each crate for the key press: 2 + 2
    // + 2 = 6. The broken crate still answers the key.
    EXPECT_EQ(Dropped(), 6u);
    EXPECT_EQ(Box().Health(), 3);
    EXPECT_FALSE(Broken());
    EXPECT_TRUE(Broken("Broken"));
}

TEST_F(LootContainerTest, IsAttackableAtItsOwnPlace) {
    Load({Crate("Crate", 3, 2)});
    // Goes through the interface, the view that code dealing damage to any kind of target would
    // have.
    interfaces::IAttackable& target = Box();
    EXPECT_EQ(target.Position(), glm::vec3(2, 0, 0));
    EXPECT_EQ(&target.Transform(), &w.Find("Crate").GetTransform());
    EXPECT_FALSE(target.WasDisabled());
}

}  // namespace
}  // namespace lootvale::core::containers
