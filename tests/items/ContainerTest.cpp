/*
 * Checks how a loot table turns into dropped items: how many a row makes, how its chance is drawn,
 * which assets come out, where the items land and what is logged when the table is broken. Most
 * tests load a scene with one dropper and one parent for dropped items, swap in their own table,
 * call Drop() and count the new children of that parent. The random generator is shared by the
 * test and the dropper, so tests that depend on a certain draw seed it just before the drop.
 */
#include "items/Container.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <glm/geometric.hpp>

#include "items/BaseItem.h"
#include "items/BaseItemData.h"
#include "items/ChestRewardContainer.h"
#include "items/DroppedItemsParent.h"
#include "items/EnemyLootDropper.h"
#include "items/LootContainer.h"
#include "items/LootTestKit.h"
#include "platform/Content.h"
#include "platform/Haptics.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace lootvale::core::containers {
namespace {

using lootvale::testing::DroppedItemsParentSpec;
using lootvale::testing::DropperSpec;
using lootvale::testing::LootContent;
using lootvale::testing::SceneOf;
using lootvale::testing::TestWorld;

// With this seed the first Random::Value() is exactly 0.
constexpr uint64_t kSeedFirstValueZero = 5322908;

class ContainerTest : public ::testing::Test {
protected:
    // The placement text is pasted into the dropper's JSON right after its name, so it has to
    // begin with a comma. The radius becomes the dropper's _spawnRadius.
    void Load(const std::string& placement = "", float radius = 0) {
        w.LoadJson(SceneOf({DroppedItemsParentSpec(),
                            DropperSpec("Dropper", "EnemyLootDropper", {"Coin"}, 0, 0, placement, radius)}));
        // The frame must run before any drop: items dropped earlier get no parent, and Dropped()
        // would not count them.
        w.Step();
    }
    EnemyLootDropper& Dropper() { return *w.Find("Dropper").GetComponent<EnemyLootDropper>(); }
    std::shared_ptr<items::BaseItemData> Asset(const std::string& name) {
        return w->GetContent()->LoadAsset<items::BaseItemData>("Items/Base/" + name);
    }
    // Replaces the whole table, so a case sees only its own rows and not the Coin row from the
    // scene.
    void Table(std::vector<DropData> rows) {
        Dropper().dropDatas = std::move(rows);
    }
    size_t Dropped() { return w.Find("Dropped").GetTransform().ChildCount(); }
    // Items one Drop() makes.
    size_t DropCount() {
        // Items of earlier drops stay under the parent, so only the difference tells what this
        // drop made.
        const size_t before = Dropped();
        Dropper().Drop();
        return Dropped() - before;
    }

    LootContent content;
    TestWorld w{{.contentDir = content.Root()}};
};

TEST_F(ContainerTest, ARowDropsNPlusOneItemsForNDrawnFromItsBounds) {
    struct Case {
        const char* name;
        int min, max;
        float chance;
        // N is drawn from min up to but not including max, and equal bounds give the bound itself.
        // Bounds 1 and 3 give N = 1 or 2, so 2 or 3 items. Bounds -2 and 1 give N = -2, -1 or 0,
        // and N + 1 = -1, 0 or 1 ends as no item, no item or one.
        std::set<size_t> counts;  // every count seen over many drops
    } cases[] = {
        {"bounds 0 and 0 drop exactly one", 0, 0, 1, {1}},
        {"bounds 1 and 3 drop two or three", 1, 3, 1, {2, 3}},
        {"equal bounds 4 and 4 drop five", 4, 4, 1, {5}},
        {"N = -1 drops nothing", -1, 0, 1, {0}},
        {"N from -2 to 0 drops nothing or one", -2, 1, 1, {0, 1}},
        {"chance 0 drops nothing while the draw is above 0", 0, 0, 0, {0}},
    };
    Load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table({DropData({Asset("Coin")}, c.min, c.max, c.chance)});
        std::set<size_t> seen;
        // The sets are compared for equality, so a count that is possible but not seen fails as
        // well as an unexpected one. A hundred drops make missing one practically impossible.
        for (int i = 0; i < 100; ++i) seen.insert(DropCount());
        EXPECT_EQ(seen, c.counts);
    }
}

TEST_F(ContainerTest, ChanceZeroDropsOnlyOnADrawOfExactlyZero) {
    Load();
    Table({DropData({Asset("Coin")}, 0, 0, 0.0f)});
    platform::Random::Seed(kSeedFirstValueZero);
    ASSERT_EQ(platform::Random::Value(), 0.0f);
    // The check above used up the first value. Seeding again hands the same 0 to the drop, whose
    // chance test is then 0 against 0 and passes. This relies on the chance being the first value
    // a drop draws.
    platform::Random::Seed(kSeedFirstValueZero);
    EXPECT_EQ(DropCount(), 1u);

    platform::Random::Seed(1);
    ASSERT_GT(platform::Random::Value(), 0.0f);
    platform::Random::Seed(1);
    EXPECT_EQ(DropCount(), 0u);
}

TEST_F(ContainerTest, DropChanceIsTheShareOfDropsThatPass) {
    Load();
    Table({DropData({Asset("Coin")}, 0, 0, 0.25f)});
    // Bounds 0 and 0 make a passing drop exactly one item, so items / kDrops is the share of
    // passes. Its standard deviation is sqrt(0.25 * 0.75 / 4000), about 0.0068, and the limits lie
    // 0.03 away.
    constexpr int kDrops = 4000;
    size_t items = 0;
    for (int i = 0; i < kDrops; ++i) items += DropCount();
    const double share = static_cast<double>(items) / kDrops;
    EXPECT_GT(share, 0.22);  // 4.4 standard deviations either side
    EXPECT_LT(share, 0.28);
}

TEST_F(ContainerTest, EveryDropTapsOnceEvenWithAnEmptyTable) {
    Load();
    struct Case {
        const char* name;
        std::vector<DropData> table;
        size_t items;
    } cases[] = {
        {"empty table", {}, 0},
        {"a row that fails its chance", {DropData({Asset("Coin")}, 0, 0, 0.0f)}, 0},
        {"two rows of five", {DropData({Asset("Coin")}, 4, 4, 1), DropData({Asset("Diamond")}, 4, 4, 1)}, 10},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Table(c.table);
        // The tap counter runs on from case to case, so it is read again before each drop.
        const uint64_t taps = platform::Haptics::TapCount();
        // Seed 1 starts with a value above 0, which makes the row with chance 0 fail for certain.
        platform::Random::Seed(1);
        EXPECT_EQ(DropCount(), c.items);
        EXPECT_EQ(platform::Haptics::TapCount(), taps + 1);
    }
}

TEST_F(ContainerTest, EachItemOfARowDrawsItsOwnAsset) {
    Load();
    // N = 19 gives 20 items. With two equally likely assets, all 20 being of one kind has a chance
    // of about 1 in 524,288.
    Table({DropData({Asset("Coin"), Asset("Diamond")}, 19, 19, 1)});
    ASSERT_EQ(DropCount(), 20u);
    std::set<std::string> kinds;
    for (auto& item : w->FindAll<items::BaseItem>()) kinds.insert(item->Name());
    EXPECT_EQ(kinds, (std::set<std::string>{"Coin", "Diamond"}));
}

TEST_F(ContainerTest, ItemsLandAtHalfAUnitAroundTheDropperUnderTheItemsParentAtScaleOne) {
    // The dropper is scaled by 3 so that an item inheriting its scale would fail the check for
    // scale one.
    Load(R"(, "position": [4, 3, -2], "scale": [3, 3, 3])", 2.0f);
    Table({DropData({Asset("Coin")}, 19, 19, 1)});
    ASSERT_EQ(DropCount(), 20u);
    platform::Transform& parent = w.Find("Dropped").GetTransform();
    auto items = w->FindAll<items::BaseItem>();
    for (auto& item : items) {
        EXPECT_EQ(item->GetTransform().Parent(), &parent);
        EXPECT_EQ(item->GetTransform().LocalScale(), glm::vec3(1));
        // The flight starts where the template put the item under the dropper.
        EXPECT_LT(glm::distance(item->GetTransform().Position(), glm::vec3(4, 3, -2)), 2.5f);
    }
    // The template's drop flight lasts 0.5 s, so after 0.7 s the items are at rest and can be
    // collected.
    w.StepSeconds(0.7f);
    float farthest = 0;
    for (auto& item : items) {
        const glm::vec3 p = item->GetTransform().Position();
        // The dropper stands at height 3, so the landing height of 0.5 does not come from its
        // position.
        EXPECT_NEAR(p.y, 0.5f, 1e-4f);
        // The spawn radius is measured on the ground plane, so height is left out of the distance.
        farthest = std::max(farthest, glm::distance(glm::vec2(p.x, p.z), glm::vec2(4, -2)));
        EXPECT_TRUE(item->Collectable());
    }
    EXPECT_LE(farthest, 2.0f + 1e-4f);
    EXPECT_GT(farthest, 0.5f);  // scattered, not stacked
}

TEST_F(ContainerTest, ADropBeforeTheDroppersFirstFramePutsItemsAtTheTopOfTheScene) {
    // Load() is not used here because it would run the first frame.
    w.LoadJson(SceneOf({DroppedItemsParentSpec(), DropperSpec("Dropper", "EnemyLootDropper", {"Coin"})}));
    Dropper().Drop();
    auto item = w->FindFirst<items::BaseItem>();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetTransform().Parent(), nullptr);
}

TEST_F(ContainerTest, AllThreeDroppersDropByTheSameRules) {
    for (const char* type : {"EnemyLootDropper", "ChestRewardContainer", "LootContainer"}) {
        SCOPED_TRACE(type);
        w.LoadJson(SceneOf({DroppedItemsParentSpec(), DropperSpec("Dropper", type, {"Coin", "Heart"}, 2, 2)}));
        w.Step();
        auto* dropper = w.Find("Dropper").GetComponent<interfaces::ILootDropper>().Get();
        ASSERT_NE(dropper, nullptr);
        const uint64_t taps = platform::Haptics::TapCount();
        dropper->Drop();
        // Bounds 2 and 2 make three items. The scene is loaded anew for each type, so the total is
        // the count of this one drop.
        EXPECT_EQ(Dropped(), 3u);
        EXPECT_EQ(platform::Haptics::TapCount(), taps + 1);
    }
}

TEST_F(ContainerTest, BrokenTablesDropNothingAndSaySo) {
    Load();
    platform::LogCapture log;
    Table({DropData({}, 0, 0, 1)});
    EXPECT_EQ(DropCount(), 0u);
    EXPECT_TRUE(log.ContainsSubstring("dropDatas[0] has no items"));

    // Written out by hand because DropperSpec always sets _baseItem, the field this case has to
    // leave out.
    w.LoadJson(SceneOf({DroppedItemsParentSpec(), R"({"name": "Dropper", "components": [{"type": "EnemyLootDropper",
        "dropDatas": [{"_items": ["Items/Base/Coin"]}]}]})"}));
    w.Step();
    EXPECT_EQ(DropCount(), 0u);
    EXPECT_TRUE(log.ContainsSubstring("_baseItem is not set"));
}

}  // namespace
}  // namespace lootvale::core::containers
