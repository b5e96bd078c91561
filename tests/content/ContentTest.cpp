// The shipped content: every scene of the build list runs, the item catalogue keeps the identity
// rules the bag, crafting and equipping rely on, every weapon has its models, and the first bag
// comes back as itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "buildings/Craft.h"
#include "characters/Player.h"
#include "combat/WeaponTemplate.h"
#include "economy/Inventory.h"
#include "equipment/PlayersWeaponManager.h"
#include "items/BaseItemData.h"
#include "platform/Content.h"
#include "platform/FileWriter.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "support/TestWorld.h"

namespace lootvale::testing {
namespace {

using core::items::BaseItemData;
using core::items::ItemTypes;
using core::weapons::PlayersWeaponManager;
using core::weapons::WeaponTemplate;

// The save test passes a data folder of its own so that two worlds can share one save.
TestWorldOptions Shipped(std::filesystem::path dataDir = {}) {
    TestWorldOptions o;
    o.contentDir = LOOTVALE_SOURCE_CONTENT;
    o.dataDir = std::move(dataDir);
    return o;
}

// Loads the catalogue afresh on each call. The Content object ends with the function, while the
// shared pointers keep the items alive.
std::vector<std::shared_ptr<BaseItemData>> Items() {
    // Each test may run in a process of its own: the asset types must be registered here.
    game::RegisterGameTypes();
    platform::Content content(LOOTVALE_SOURCE_CONTENT);
    return content.LoadAll<BaseItemData>("Items/Base/");
}

// Collects the error lines into one text, so a failed count also shows what was logged.
std::string Errors(const platform::LogCapture& capture) {
    std::string text;
    for (auto& line : capture.Lines())
        if (line.level == platform::LogLevel::Error) text += "\n  " + line.text;
    return text;
}

TEST(ShippedContentTest, EveryBuildSceneRunsTenSecondsWithoutAnError) {
    // Used just to read the build list; each scene then runs in its own world, so nothing carries
    // over from the scene before.
    platform::Content content(LOOTVALE_SOURCE_CONTENT);
    ASSERT_GE(content.BuildList().size(), 6u) << "the village and five dungeons";
    EXPECT_EQ(content.BuildList().front(), "Village");
    for (const std::string& scene : content.BuildList()) {
        SCOPED_TRACE(scene);
        // Declared before the world so that errors logged during creation and scene loading count
        // too.
        platform::LogCapture capture;
        TestWorld w(Shipped());
        w->LoadSceneNow(scene);
        w.StepSeconds(10);
        EXPECT_EQ(capture.Count(platform::LogLevel::Error), 0u) << scene << ":" << Errors(capture);
        EXPECT_TRUE(core::player::Player::Instance) << scene << " has no player";
    }
}

TEST(ShippedContentTest, ItemAssetsKeepTheIdentityRules) {
    auto items = Items();
    // With an empty catalogue the loops below would pass without checking anything.
    ASSERT_FALSE(items.empty());
    std::set<int> weaponIds;
    // A missing key reads as 0, so comparing with 1 catches an element without an orb as well as
    // one with two.
    std::map<core::items::WeaponEffects, int> orbsByEffect;
    for (auto& item : items) {
        SCOPED_TRACE(item->ResourcePath());
        // Saved by id, restored by weaponId: only equal numbers come back as themselves.
        EXPECT_EQ(item->id, item->weaponId);
        EXPECT_TRUE(weaponIds.insert(item->weaponId).second) << "weapon id " << item->weaponId << " is used twice";
        EXPECT_EQ(item->recipe.size(), 2u);
        EXPECT_FALSE(item->miniSprite.empty());
        EXPECT_TRUE(item->view) << "no look on the ground";
        if (item->type == ItemTypes::Orb) {
            EXPECT_FALSE(item->orbSprite.empty());
            ++orbsByEffect[item->weaponEffect];
        }
    }
    EXPECT_TRUE(weaponIds.contains(501)) << "the starting weapon";
    for (auto effect : {core::items::WeaponEffects::Fire, core::items::WeaponEffects::Poison,
                        core::items::WeaponEffects::Lightning})
        EXPECT_EQ(orbsByEffect[effect], 1) << "one orb per element";
    // Needs a second pass, because a weapon may come before its orb in load order and the counts
    // are complete only after the first loop.
    for (auto& item : items)
        if (item->type == ItemTypes::BaseItem && item->weaponEffect != core::items::WeaponEffects::None)
            EXPECT_EQ(orbsByEffect[item->weaponEffect], 1) << item->Name() << ": its element needs an orb for its icon";
}

TEST(ShippedContentTest, EveryRecipeNamesExistingItemsAndMakesAWeapon) {
    auto items = Items();
    // All ids are gathered before any recipe is checked, since a recipe may name an item that
    // loads later.
    std::set<int> weaponIds;
    for (auto& item : items) weaponIds.insert(item->weaponId);
    int recipes = 0;
    std::set<std::vector<int>> pairs;
    for (auto& item : items) {
        SCOPED_TRACE(item->Name());
        // Works on a sorted copy: {601, 501} and {501, 601} become the same pair, and the asset
        // keeps its listed order.
        std::vector<int> r = item->recipe;
        std::sort(r.begin(), r.end());
        // An empty recipe would count as craftable here, as all_of is true for an empty range. The
        // identity test rules that out by requiring two ids.
        bool craftable = std::all_of(r.begin(), r.end(), [&](int id) { return weaponIds.contains(id); });
        // A recipe with one known and one unknown id, such as 501 next to an id no item has, lands
        // here and fails the check. One with two unknown ids passes and is skipped.
        if (!craftable) {
            // A recipe that is not meant to match must match nothing at all: no item carries one of its ids.
            EXPECT_TRUE(std::none_of(r.begin(), r.end(), [&](int id) { return weaponIds.contains(id); }))
                << "a recipe names weapon ids that do not exist";
            continue;
        }
        ++recipes;
        EXPECT_EQ(item->type, ItemTypes::BaseItem) << "a crafted product is a weapon";
        EXPECT_TRUE(pairs.insert(r).second) << "two products share a recipe; only the first would ever be made";
    }
    EXPECT_GE(recipes, 6);
}

TEST(ShippedContentTest, EveryWeaponHasItsTemplateAHandModelAndASmithyModel) {
    TestWorld w(Shipped());
    w->LoadSceneNow("Village");
    auto player = core::player::Player::Instance;
    // Assertions stop the test here and below because the following lines dereference what was
    // found.
    ASSERT_TRUE(player);
    auto holder = player->GetComponent<PlayersWeaponManager>();
    ASSERT_TRUE(holder);
    auto* smithy = w->FindObject("SmithySite/House");
    ASSERT_NE(smithy, nullptr);
    auto craft = smithy->GetComponent<core::buildings::Craft>();
    ASSERT_TRUE(craft);

    // Generic because it is used on both the hero's and the smithy's containers. An entry counts
    // only if its id matches and its view resolves to an object, so a listed id with a broken
    // reference fails.
    auto hasView = [](const auto& containers, int id) {
        return std::any_of(containers.begin(), containers.end(),
                           [&](const auto& c) { return c.ItemId() == id && c.View().Get() != nullptr; });
    };
    // Filled while the templates are checked, then used for the reverse question of whether each
    // weapon item has a template.
    std::set<int> templateIds;
    for (auto& t : holder->WeaponTemplates()) {
        ASSERT_TRUE(t);
        SCOPED_TRACE(t->ResourcePath());
        EXPECT_TRUE(templateIds.insert(t->id).second) << "template id " << t->id << " twice";
        EXPECT_TRUE(hasView(holder->WeaponViewContainers(), t->id)) << "no hand model";
        EXPECT_TRUE(hasView(craft->WeaponViewContainers(), t->id)) << "no smithy model";
        if (t->Type() == core::character::attacks::AttackTypes::LongRange) EXPECT_TRUE(t->Projectile()) << "shoots nothing";
        EXPECT_GE(t->AttackAnimationId(), 0);
        EXPECT_LE(t->AttackAnimationId(), 3) << "the hero plays sword, bow, crossbow and glaive attacks";
    }
    for (int devKey : {0, 1, 2, 3}) EXPECT_TRUE(templateIds.contains(devKey)) << "keys 1-4 select weapons 0-3";
    ASSERT_TRUE(holder->CurrentWeaponTemplate);
    EXPECT_EQ(holder->CurrentWeaponTemplate->id, 501);
    int weapons = 0;
    // Orbs and other item types are skipped, as only weapons need a template. The link is the
    // item's weaponId against the template's id.
    for (auto& item : Items()) {
        if (item->type != ItemTypes::BaseItem) continue;
        ++weapons;
        EXPECT_TRUE(templateIds.contains(item->weaponId)) << item->Name() << " has no weapon template";
    }
    EXPECT_GE(weapons, 8);
}

TEST(ShippedContentTest, FirstBagRestoresAsItselfAfterASave) {
    TempDir data;
    // Reduces the bag to pairs of weapon id and equipped flag. Without a player it returns an
    // empty list, so the comparison fails instead of the test crashing.
    auto bagOf = [](TestWorld& w) {
        std::vector<std::pair<int, bool>> bag;
        auto player = core::player::Player::Instance;
        if (!player) return bag;
        for (auto& e : player->Inventory()->Items()) bag.emplace_back(e->weaponId, e->isEquipped);
        return bag;
    };
    const std::vector<std::pair<int, bool>> first{{501, true}};
    {
        // This world lives in its own block and is gone before the second one starts, so the bag
        // can reach the second world only through the data folder.
        TestWorld w(Shipped(data.Path()));
        w->LoadSceneNow("Village");
        w.StepSeconds(1);
        EXPECT_EQ(bagOf(w), first);
        // Pending writes must be finished before the file is read back.
        w->GetFiles().Writer().Flush();
        auto text = w->GetFiles().ReadAllText(w->GetFiles().PersistentDataPath() + "/JsonData.json");
        ASSERT_TRUE(text.has_value());
        // Comparing parsed JSON ignores spacing and key order. x holds the weapon id and z the
        // equipped flag, matching the pair {501, true}.
        EXPECT_EQ(platform::Json::parse(*text), platform::Json::parse(R"({"Inventory":[{"x":501,"y":0,"z":1}]})"));
    }
    TestWorld again(Shipped(data.Path()));
    // A different scene on the same data folder shows that the bag follows the save and not the
    // scene.
    again->LoadSceneNow("GoblinWarren");
    again.StepSeconds(1);
    EXPECT_EQ(bagOf(again), first);
    // Restoring the list is not enough: the equipped entry must also put its weapon back into the
    // hero's hand.
    auto holder = core::player::Player::Instance->GetComponent<PlayersWeaponManager>();
    ASSERT_TRUE(holder && holder->CurrentWeaponTemplate);
    EXPECT_EQ(holder->CurrentWeaponTemplate->id, 501);
}

}  // namespace
}  // namespace lootvale::testing
