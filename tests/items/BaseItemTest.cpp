/*
 * Follows one dropped coin through its life: the drop flight, detection by the hero, the flight to
 * the hero and its removal. Money is credited at detection, before the second flight starts, so
 * the wallet and the arrival signal are checked separately. Tests that need another pick-up curve
 * or time change the content before Load, then drop the coin and step the world.
 */
#include "items/BaseItem.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "economy/Economy.h"
#include "items/EnemyLootDropper.h"
#include "items/ItemsCollector.h"
#include "items/LootTestKit.h"
#include "platform/Collider.h"
#include "platform/World.h"

namespace lootvale::core::items {
namespace {

using lootvale::testing::DroppedItemsParentSpec;
using lootvale::testing::DropperSpec;
using lootvale::testing::HeroSpec;
using lootvale::testing::LootContent;
using lootvale::testing::SceneOf;
using lootvale::testing::TestWorld;

// A hero at the origin picking up within 1.5 units, and a dropper beside it whose coin lands on
// the hero's spot.
class BaseItemTest : public ::testing::Test {
protected:
    void Load() {
        w.LoadJson(SceneOf({HeroSpec({.pickupRadius = 1.5f}), DroppedItemsParentSpec(),
                            DropperSpec("Dropper", "EnemyLootDropper", {"Coin"}, 0, 0, R"(, "position": [0.5, 1, 0])")}));
        w.Step();
    }
    // Returns the first item in the world, which is the new coin only while no other item exists,
    // so tests drop once. The reference must not be used after the item has been destroyed.
    BaseItem& DropCoin() {
        w.Find("Dropper").GetComponent<containers::EnemyLootDropper>()->Drop();
        return *w->FindFirst<BaseItem>();
    }
    player::Economy& Wallet() { return *w.Find("Hero").GetComponent<player::Economy>(); }
    platform::Transform& Hero() { return w.Find("Hero").GetTransform(); }

    LootContent content;
    TestWorld w{{.contentDir = content.Root()}};
};

TEST_F(BaseItemTest, IsNotCollectableDuringItsDropFlight) {
    Load();
    BaseItem& coin = DropCoin();
    EXPECT_TRUE(coin.View());
    int frames = 0;
    // The limit of 120 frames ends the loop if the coin never becomes collectable; the duration
    // check below then fails.
    while (!coin.Collectable() && frames < 120) {
        EXPECT_EQ(Wallet().Coins(), 0) << "picked up in flight, frame " << frames;
        w.Step();
        ++frames;
    }
    EXPECT_NEAR(frames * lootvale::testing::kStep, 0.5f, 0.02f);  // the flight lasts _dropTime
    // One more step lets the hero's collector find the coin now that it may be taken.
    w.Step();
    EXPECT_EQ(Wallet().Coins(), 1);
    EXPECT_FALSE(coin.Collectable());  // picked up: cannot be collected twice
}

TEST_F(BaseItemTest, PickUpFlightFollowsAMovingPlayerAndEndsOneFrameAfterArriving) {
    Load();
    DropCoin();
    // Covers the 0.5 s drop flight and the detection that follows it, but not the flight to the
    // hero.
    w.StepSeconds(0.55f);
    ASSERT_EQ(Wallet().Coins(), 1);

    int arrivals = 0;
    glm::vec3 itemAtArrival{0}, heroAtArrival{0};
    // Positions are recorded inside the handler because the item is gone a few frames later.
    auto c = BaseItem::ItemWasDestroyed.Connect([&] {
        ++arrivals;
        itemAtArrival = w->FindFirst<BaseItem>()->GetTransform().Position();
        heroAtArrival = Hero().Position();
    });
    int frames = 0;
    while (arrivals == 0 && frames < 600) {
        // Moves the hero at 3 units per second, so an item aimed at the spot where it was picked
        // up would miss.
        Hero().SetPosition(Hero().Position() + glm::vec3(3.0f * lootvale::testing::kStep, 0, 0));
        w.Step();
        ++frames;
    }
    ASSERT_EQ(arrivals, 1);
    // 1.5 units at that speed means the flight lasted more than half a second.
    EXPECT_GT(heroAtArrival.x, 1.5f);  // the hero ran on well past the pick-up spot
    EXPECT_LT(glm::distance(itemAtArrival, heroAtArrival), 0.1f);
    EXPECT_TRUE(w->FindFirst<BaseItem>());  // still there in the frame it arrived
    w.Step();
    w.Step();
    EXPECT_FALSE(w->FindFirst<BaseItem>());
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(Wallet().Coins(), 1);
}

TEST_F(BaseItemTest, APickUpCurveOfZeroNeverArrives) {
    // Replaced before Load, so the scene uses the flat curve. Its value stays 0 over the whole
    // time, which means no progress towards the hero.
    content.DroppedItem("[[0, 0], [1, 0]]");
    Load();
    BaseItem& coin = DropCoin();
    int arrivals = 0;
    auto c = BaseItem::ItemWasDestroyed.Connect([&] { ++arrivals; });
    w.StepSeconds(0.6f);
    // Taken after the pick-up was detected, so a flight that moved the coin at all would show in
    // the comparison 10 s later.
    const glm::vec3 lying = coin.GetTransform().Position();
    w.StepSeconds(10.0f);
    EXPECT_EQ(Wallet().Coins(), 1);  // applied at detection, before any flight
    EXPECT_EQ(arrivals, 0);
    ASSERT_TRUE(w->FindFirst<BaseItem>());
    EXPECT_EQ(coin.GetTransform().Position(), lying);
}

TEST_F(BaseItemTest, AZeroPickUpTimeArrivesWithoutGoingAstray) {
    // With a time of 0, dividing elapsed time by duration yields no usable progress. The coin
    // still has to arrive and be removed.
    content.DroppedItem("[[0, 0.5], [1, 1]]", 0.0f);
    Load();
    DropCoin();
    w.StepSeconds(0.55f);
    ASSERT_EQ(Wallet().Coins(), 1);
    w.StepSeconds(0.6f);
    EXPECT_FALSE(w->FindFirst<BaseItem>());
}

}  // namespace
}  // namespace lootvale::core::items
