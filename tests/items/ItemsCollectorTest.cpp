/*
 * Checks where a collected item ends up: in the wallet, in the hero's health or in the bag. Some
 * tests hand an asset straight to HandleItem(), which leaves out dropping and flying. Others drop
 * an item beside the hero and let time pass, so the whole path from dropper to bag runs. The bag
 * is also kept in a file, so tests wait for its delayed load before using it and clear the file
 * when they need a fresh start.
 */
#include "items/ItemsCollector.h"

#include <gtest/gtest.h>

#include "characters/Vitality.h"
#include "economy/Economy.h"
#include "economy/Inventory.h"
#include "items/BaseItem.h"
#include "items/BaseItemData.h"
#include "items/EnemyLootDropper.h"
#include "items/LootTestKit.h"
#include "platform/Content.h"
#include "platform/Log.h"
#include "platform/Settings.h"

namespace lootvale::core::items {
namespace {

using lootvale::testing::BagText;
using lootvale::testing::DroppedItemsParentSpec;
using lootvale::testing::DropperSpec;
using lootvale::testing::HeroSpec;
using lootvale::testing::LootContent;
using lootvale::testing::SceneOf;
using lootvale::testing::TestWorld;

class ItemsCollectorTest : public ::testing::Test {
protected:
    void Load(const std::string& dropped = "Bow") {
        w.LoadJson(Scene(dropped));
        w.StepSeconds(0.6f);  // past the bag's delayed load
    }
    // The dropper stands 0.5 from the hero, inside the default pick-up radius of 1, so its item is
    // collected without the hero moving. Bounds 0 and 0 make it a single item.
    std::string Scene(const std::string& dropped) {
        return SceneOf({HeroSpec(), DroppedItemsParentSpec(),
                        DropperSpec("Dropper", "EnemyLootDropper", {dropped}, 0, 0, R"(, "position": [0.5, 0, 0])")});
    }
    // Like the accessors below, it looks the hero up on each call, so it still gives the right
    // component after a scene change. A reference kept across a load would dangle.
    ItemsCollector& Collector() { return *w.Find("Hero").GetComponent<ItemsCollector>(); }
    player::Economy& Wallet() { return *w.Find("Hero").GetComponent<player::Economy>(); }
    player::Inventory& Bag() { return *w.Find("Hero").GetComponent<player::Inventory>(); }
    character::Vitality& Health() { return *w.Find("Hero").GetComponent<character::Vitality>(); }
    std::vector<int> Kinds() {
        std::vector<int> out;
        for (auto& e : Bag().Items()) out.push_back(e->weaponId);
        return out;
    }
    const BaseItemData& Asset(const std::string& name) {
        return *w->GetContent()->LoadAsset<BaseItemData>("Items/Base/" + name);
    }
    // Two seconds leave room for the drop flight and the pick-up flight, 0.5 s each in the
    // template, and for the collector to notice the item.
    void DropAndCollect() {
        w.Find("Dropper").GetComponent<containers::EnemyLootDropper>()->Drop();
        w.StepSeconds(2.0f);
    }

    LootContent content;
    TestWorld w{{.contentDir = content.Root()}};
};

TEST_F(ItemsCollectorTest, EachItemTypeGoesWhereItBelongs) {
    struct Case {
        const char* asset;
        int coins, diamonds;
        std::vector<int> bag;
    } cases[] = {
        {"Coin", 1, 0, {501}},
        {"Diamond", 0, 1, {501}},
        {"Heart", 0, 0, {501}},
        {"Bow", 0, 0, {501, 502}},
        {"FireOrb", 0, 0, {501, 601}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asset);
        // Clears what one case could pass on to the next, such as a bow still in the bag. The old
        // scene is emptied before the bag file is deleted, so no old bag is left to write it
        // again.
        w->GetSettings().DeleteAll();
        w.LoadJson(R"({"objects": []})");
        std::filesystem::remove(lootvale::testing::BagFile(w.World()));
        Load();
        Collector().HandleItem(Asset(c.asset));
        EXPECT_EQ(Wallet().Coins(), c.coins);
        EXPECT_EQ(Wallet().Diamonds(), c.diamonds);
        EXPECT_EQ(Kinds(), c.bag);
        for (auto& e : Bag().Items())
            if (e->weaponId != 501) EXPECT_FALSE(e->isEquipped);
    }
}

TEST_F(ItemsCollectorTest, AHeartHealsByOneAndNeverAboveTheMaximum) {
    Load();
    const int maximum = Health().MaximumHealth();
    Collector().HandleItem(Asset("Heart"));
    EXPECT_EQ(Health().Health(), maximum);
    // Three damage and one heart leave the hero two below the maximum, which shows that a heart
    // restores exactly one.
    Health().SetHealthDamage(3);
    Collector().HandleItem(Asset("Heart"));
    EXPECT_EQ(Health().Health(), maximum - 2);
}

TEST_F(ItemsCollectorTest, AnUnknownItemTypeDoesNothing) {
    Load();
    BaseItemData odd;
    odd.type = static_cast<ItemTypes>(9);
    // 502 is a real weapon, so an item wrongly treated as gear would show up in the bag.
    odd.weaponId = 502;
    Collector().HandleItem(odd);
    EXPECT_EQ(Wallet().Coins(), 0);
    EXPECT_EQ(Kinds(), std::vector<int>{501});
}

TEST_F(ItemsCollectorTest, PickUpsWhileTheBagIsFullAreLostSilently) {
    Load();
    // With the starting weapon this makes two entries, which fills the bag at its default
    // capacity. The dropped bow would be the third.
    Bag().AddItem(503, false);
    ASSERT_EQ(Kinds(), (std::vector<int>{501, 503}));
    // BagText() waits for pending saves first, so this is the settled file to compare with after
    // the pick-up.
    const std::string file = *BagText(w.World());
    platform::LogCapture log;

    DropAndCollect();

    EXPECT_FALSE(w->FindFirst<BaseItem>());  // flew to the player and was destroyed
    EXPECT_EQ(Kinds(), (std::vector<int>{501, 503}));
    EXPECT_EQ(*BagText(w.World()), file);
    EXPECT_EQ(log.Count(platform::LogLevel::Warning) + log.Count(platform::LogLevel::Error), 0u);
}

TEST_F(ItemsCollectorTest, AnItemPickedUpAndTheSceneLeftComesBackInTheNextScene) {
    content.Scene("Village", Scene("Bow"));
    content.Scene("Dungeon", SceneOf({HeroSpec()}));
    w->LoadSceneNow("Village");
    w.StepSeconds(0.6f);
    DropAndCollect();
    ASSERT_EQ(Kinds(), (std::vector<int>{501, 502}));

    w->LoadScene("Dungeon");
    // LoadScene() only asks for the change; the new scene is there after this frame.
    // LoadSceneNow() above needs no such step.
    w.Step();
    EXPECT_TRUE(Bag().Items().empty());  // the new bag reads the file half a second later
    w.StepSeconds(0.6f);
    EXPECT_EQ(Kinds(), (std::vector<int>{501, 502}));
    EXPECT_TRUE(Bag().Items()[0]->isEquipped);
    EXPECT_FALSE(Bag().Items()[1]->isEquipped);
}

TEST_F(ItemsCollectorTest, TheLastCreatedCollectorIsTheInstance) {
    Load();
    EXPECT_EQ(ItemsCollector::Instance.Get(), &Collector());
    EXPECT_EQ(Collector().Position(), w.Find("Hero").GetTransform().Position());
}

}  // namespace
}  // namespace lootvale::core::items
