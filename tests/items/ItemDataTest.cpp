/*
 * Checks how item assets load from JSON, how one is copied into a bag entry and how the orb that
 * supplies an element's icon is found. The fixture writes a small content folder to a temporary
 * directory and opens a world on it, and the tests load the assets through that world. The files
 * mix base items, a subclass of them, other kinds of item data and one broken asset, so that both
 * filtering by type and error reports can be seen.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "combat/WeaponTemplate.h"
#include "items/BaseItemData.h"
#include "items/BonusItemData.h"
#include "items/CraftableItemData.h"
#include "items/ItemData.h"
#include "platform/Content.h"
#include "support/TestWorld.h"

namespace lootvale::core::items {
namespace {

using lootvale::testing::TempDir;
using lootvale::testing::TestWorld;

class ItemDataTest : public ::testing::Test {
protected:
    // Runs while the world is being initialized: it writes the files first and then returns the
    // folder the world opens as its content.
    static std::filesystem::path Content(const TempDir& dir) {
        dir.Write("content/Resources/Views/Sword.json", R"({"template": {"name": "SwordView"}})");
        dir.Write("content/Resources/Items/Base/Coin.json",
                  R"({"asset": "BaseItemData", "id": 1, "weaponId": 1, "type": "Coin", "miniSprite": "coin"})");
        // Enums are given by name here and by number in FireOrb, so both spellings are covered.
        // The orb sprite on a sword is there so that the bag copy test can show it is dropped.
        dir.Write("content/Resources/Items/Base/FireSword.json", R"({"asset": "BaseItemData", "id": 601, "weaponId": 501,
            "type": "BaseItem", "weaponEffect": "Fire", "recipe": [502, 401], "view": "Views/Sword",
            "miniSprite": "sword_s", "standartSprite": "sword_l", "orbSprite": "stray"})");
        dir.Write("content/Resources/Items/Base/FireOrb.json", R"({"asset": "BaseItemData", "id": 401, "weaponId": 401,
            "type": 4, "weaponEffect": 1, "orbSprite": "fire_icon"})");
        dir.Write("content/Resources/Items/Base/Charm.json",
                  R"({"asset": "BonusItemData", "id": 7, "weaponId": 7, "type": "BaseItem"})");
        dir.Write("content/Resources/Items/Base/Blueprint.json", R"({"asset": "CraftableItemData", "id": 9})");
        dir.Write("content/Resources/Items/Base/SwordTemplate.json",
                  R"({"asset": "WeaponTemplate", "id": 501, "_type": "Melee", "_damage": 2})");
        // Kept outside Items/Base because loading it throws, which would break every test that
        // loads the whole base folder.
        dir.Write("content/Resources/Items/Bad/Gold.json", R"({"asset": "BaseItemData", "type": "Gold"})");
        return dir.Path() / "content";
    }
    std::vector<std::shared_ptr<BaseItemData>> Base() {
        return w->RequireContent().LoadAll<BaseItemData>(BaseItemData::kItemsPath);
    }
    // Gives null when no asset has the name, so a misspelled name crashes any caller that doesn't
    // check the result.
    std::shared_ptr<BaseItemData> Named(const std::string& name) {
        for (auto& a : Base())
            if (a->Name() == name) return a;
        return nullptr;
    }

    // The directory has to be declared before the world: members are built in this order, and the
    // world's initializer writes into it. They are destroyed in reverse, so the folder outlives
    // the world.
    TempDir dir;
    TestWorld w{{.contentDir = Content(dir)}};
};

TEST_F(ItemDataTest, CollectablesAreEveryBaseItemUnderTheBasePath) {
    std::vector<std::string> names;
    for (auto& a : Base()) names.push_back(a->Name());
    // Sorted so that the check doesn't depend on the order in which the files are loaded.
    std::sort(names.begin(), names.end());
    // Bonus items count as base items; craftables and weapon templates are item data of other kinds.
    EXPECT_EQ(names, (std::vector<std::string>{"Charm", "Coin", "FireOrb", "FireSword"}));
    // Asking for the common base type gives the four names above plus Blueprint and SwordTemplate,
    // six in all.
    EXPECT_EQ(w->RequireContent().LoadAll<ItemData>(BaseItemData::kItemsPath).size(), 6u);
    EXPECT_EQ(w->RequireContent().LoadAll<weapons::WeaponTemplate>(BaseItemData::kItemsPath).size(), 1u);
}

TEST_F(ItemDataTest, FieldsLoadByNameWithEnumsByNameOrNumber) {
    auto sword = Named("FireSword");
    ASSERT_TRUE(sword);
    EXPECT_EQ(sword->id, 601);
    EXPECT_EQ(sword->weaponId, 501);
    EXPECT_EQ(sword->type, ItemTypes::BaseItem);
    EXPECT_EQ(sword->weaponEffect, WeaponEffects::Fire);
    EXPECT_EQ(sword->recipe, (std::vector<int32_t>{502, 401}));
    ASSERT_TRUE(sword->view);
    EXPECT_EQ(sword->view->ResourcePath(), "Views/Sword");
    auto orb = Named("FireOrb");
    EXPECT_EQ(orb->type, ItemTypes::Orb);
    EXPECT_EQ(orb->weaponEffect, WeaponEffects::Fire);
    EXPECT_EQ(Named("Coin")->recipe, (std::vector<int32_t>{0, 0})) << "an unset recipe is two zeros";
    EXPECT_EQ(CraftableItemData().recipe, (std::vector<int32_t>{0, 0}));
}

TEST_F(ItemDataTest, UnknownEnumNameIsAContentErrorNamingFileAndField) {
    try {
        w->RequireContent().LoadAsset("Items/Bad/Gold");
        // Reached only if the load did not throw. An exception of another type isn't caught below
        // and fails the test as well.
        FAIL() << "no error";
    } catch (const platform::ContentError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("Gold.json"), std::string::npos) << m;
        EXPECT_NE(m.find("type"), std::string::npos) << m;
        EXPECT_NE(m.find("\"Gold\""), std::string::npos) << m;
    }
}

TEST_F(ItemDataTest, BagCopyKeepsTheKindAndNamesItsSource) {
    auto sword = Named("FireSword");
    // The arguments are the new entry's id and whether it is equipped. The source's id 601 moves
    // to origId, so the entry can still be traced to its asset.
    auto copy = sword->MakeBagCopy(123456, true);
    EXPECT_EQ(copy->id, 123456);
    EXPECT_EQ(copy->origId, 601) << "the source asset's id";
    EXPECT_EQ(copy->weaponId, 501);
    EXPECT_EQ(copy->Name(), "FireSword");
    EXPECT_EQ(copy->type, ItemTypes::BaseItem);
    EXPECT_EQ(copy->weaponEffect, WeaponEffects::Fire);
    EXPECT_EQ(copy->miniSprite, "sword_s");
    EXPECT_EQ(copy->standartSprite, "sword_l");
    EXPECT_EQ(copy->view, sword->view);
    EXPECT_TRUE(copy->isEquipped);
    EXPECT_EQ(copy->recipe, (std::vector<int32_t>{0, 0})) << "the recipe is not copied";
    EXPECT_EQ(copy->orbSprite, "") << "nor the orb sprite";
    // The shared asset is untouched.
    EXPECT_EQ(sword->id, 601);
    // origId stays 0 on an asset; it is filled in on the copy.
    EXPECT_EQ(sword->origId, 0);
    EXPECT_FALSE(sword->isEquipped);
    // FireOrb has the sprite fire_icon, so the sprite is left out even when the copied item is
    // itself an orb.
    EXPECT_EQ(Named("FireOrb")->MakeBagCopy(5, false)->orbSprite, "");
}

struct IconCase {
    const char* name;
    ItemTypes type;
    WeaponEffects effect;
    const char* expectedOrb;  // nullptr: no icon
};

class ElementIcon : public ItemDataTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(ElementIcon, ComesFromTheFirstOrbOfTheSameElement) {
    // A second Fire orb without an icon sprite. If the search took the last match instead of the
    // first, both the name and the sprite check would fail.
    auto second = std::make_shared<BaseItemData>();
    second->type = ItemTypes::Orb;
    second->weaponEffect = WeaponEffects::Fire;
    second->SetName("SecondFireOrb");
    auto list = Base();
    // Sorting by id gives a fixed order: 1, 7, 401, 601. The second orb is appended afterwards, so
    // it comes behind FireOrb whatever its id is.
    std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return a->id < b->id; });
    list.push_back(second);

    BaseItemData item;
    item.type = GetParam().type;
    item.weaponEffect = GetParam().effect;
    const BaseItemData* orb = FindElementOrb(item, list);
    if (!GetParam().expectedOrb) {
        EXPECT_EQ(orb, nullptr);
    } else {
        // Stops the test on null, since the next lines read through the pointer.
        ASSERT_NE(orb, nullptr);
        EXPECT_EQ(orb->Name(), GetParam().expectedOrb);
        EXPECT_EQ(orb->orbSprite, "fire_icon");
    }
}

// Three cases find nothing for different reasons: the item has no element, the item is itself an
// orb although Fire orbs are in the list, or no orb has its element.
INSTANTIATE_TEST_SUITE_P(
    Table, ElementIcon,
    ::testing::Values(IconCase{"NoElement", ItemTypes::BaseItem, WeaponEffects::None, nullptr},
                      IconCase{"OrbItself", ItemTypes::Orb, WeaponEffects::Fire, nullptr},
                      IconCase{"FireWeapon", ItemTypes::BaseItem, WeaponEffects::Fire, "FireOrb"},
                      IconCase{"NoOrbOfThatElement", ItemTypes::BaseItem, WeaponEffects::Poison, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lootvale::core::items
