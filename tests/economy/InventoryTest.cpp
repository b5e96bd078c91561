/*
 * Checks the player's bag from its first start to its saved file: loading after a delay, adding,
 * removing and selecting entries, the slot limit, and how damaged files are treated. A typical
 * test stores a slot count, writes a bag file, loads a scene with a hero, steps time past the
 * delayed load, then compares the entries in memory, the weapon in hand and the triples on disk.
 * In a triple x names the kind, y is ignored on reading and z is 1 for the equipped entry.
 * Settings and the bag file outlive a scene, so cases that share one world set both again before
 * loading.
 */
#include "economy/Inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "economy/DataManager.h"
#include "equipment/PlayersWeaponManager.h"
#include "items/LootTestKit.h"
#include "platform/Log.h"
#include "platform/Settings.h"

namespace lootvale::core::player {
namespace {

using lootvale::testing::BagFile;
using lootvale::testing::BagText;
using lootvale::testing::BagTriples;
using lootvale::testing::HeroOptions;
using lootvale::testing::HeroSpec;
using lootvale::testing::KeptDamagedFiles;
using lootvale::testing::LootContent;
using lootvale::testing::SceneOf;
using lootvale::testing::TestWorld;
using lootvale::testing::WriteBag;
using Triples = std::vector<std::array<int, 3>>;

// Joins the triples into compact JSON with no spaces and the keys in x, y, z order, so {{501, 0,
// 1}} gives {"Inventory":[{"x":501,"y":0,"z":1}]}. Some tests compare this text with the saved
// file byte for byte, so its layout must stay equal to what DataManager::ToJson writes.
std::string Bag(const Triples& triples) {
    std::string items;
    for (auto& t : triples)
        items += (items.empty() ? "" : ",") + std::string("{\"x\":") + std::to_string(t[0]) + ",\"y\":" +
                 std::to_string(t[1]) + ",\"z\":" + std::to_string(t[2]) + "}";
    return "{\"Inventory\":[" + items + "]}";
}

// Keeps one world per test with short ways to reach the hero's parts. With no file and no stored
// slot count, the loaded bag has 2 slots and holds an equipped 501.
class InventoryTest : public ::testing::Test {
protected:
    void Load(const HeroOptions& o = {}) { w.LoadJson(SceneOf({HeroSpec(o)})); }
    // Ends the current scene, whose bag writes the file as it goes, so that a test can write its own.
    void Unload() { w.LoadJson(R"({"objects": []})"); }
    // Past the delayed load.
    void WaitForBag() { w.StepSeconds(0.6f); }
    // Looks the hero up again on each call, because loading a scene replaces it. Don't hold the
    // returned reference across Load, Unload or a scene change.
    Inventory& Inv() { return *w.Find("Hero").GetComponent<Inventory>(); }
    weapons::PlayersWeaponManager& Hand() { return *w.Find("Hero").GetComponent<weapons::PlayersWeaponManager>(); }
    // Gives the id of the held weapon template, or -1 when there is none. This is separate from
    // the equipped flag in the bag, and the two can differ.
    int InHand() { return Hand().CurrentWeaponTemplate ? Hand().CurrentWeaponTemplate->id : -1; }
    std::vector<int> Kinds() {
        std::vector<int> out;
        for (auto& e : Inv().Items()) out.push_back(e->weaponId);
        return out;
    }
    // Returns a list rather than one kind, so that two entries flagged at once, or none, show up
    // in the comparison.
    std::vector<int> EquippedKinds() {
        std::vector<int> out;
        for (auto& e : Inv().Items())
            if (e->isEquipped) out.push_back(e->weaponId);
        return out;
    }
    // Entry ids are handed out at run time and are not the kind, so tests look them up here. With
    // several entries of a kind the first one wins. A miss records a failure and returns -1, which
    // matches no entry because real ids are not negative.
    int EntryId(int kind) {
        for (auto& e : Inv().Items())
            if (e->weaponId == kind) return e->id;
        ADD_FAILURE() << "no entry of kind " << kind;
        return -1;
    }
    // Both scenes hold the same hero, so going from one to the other ends the first bag and makes
    // a new one read the file.
    void ScenesWithHero(const HeroOptions& o = {}) {
        content.Scene("Village", SceneOf({HeroSpec(o)}));
        content.Scene("Dungeon", SceneOf({HeroSpec(o)}));
    }

    // Must stay above the world: members are built in order and destroyed in reverse, so the
    // content folder exists before the world takes its path and outlasts it.
    LootContent content;
    TestWorld w{{.contentDir = content.Root()}};
};

// The bag's text is written without building a JSON document, and must stay what the library
// writes for the same bag, byte for byte: files already stored are read back by the same rules.
TEST(BagText, IsWhatTheJsonLibraryWritesForTheSameBag) {
    // Covers the empty list, separators between entries, negative numbers, both ends of the 32-bit
    // range and a text of 200 entries.
    const std::vector<std::vector<Vector3Int>> bags = {
        {},
        {{501, 0, 1}},
        {{501, -1, 1}, {0, 7, 0}, {1003, 12, -5}},
        {{INT32_MIN, INT32_MAX, -1}, {INT32_MAX, INT32_MIN, 0}},
        std::vector<Vector3Int>(200, Vector3Int{532, 1234567, 1}),
    };
    for (const auto& items : bags) {
        // Starts as an explicit array because a default JSON value is null, and the empty bag
        // would then be written as null instead of [].
        nlohmann::json list = nlohmann::json::array();
        for (const Vector3Int& t : items) list.push_back(nlohmann::json{{"x", t.x}, {"y", t.y}, {"z", t.z}});
        DataObject data;
        data.Inventory = items;
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments. The vector and triple comparisons below need them for the same reason.
        EXPECT_EQ(DataManager::ToJson(data), (nlohmann::json{{"Inventory", list}}.dump()))
            << items.size() << " entries";
    }
}

// Follows the first start in time. Before the delay the hero holds the scene's weapon 502 and
// there is no file; after it the bag holds an equipped 501. The asset found by weaponId 501 has id
// 1501, and that id is what ends up as x on disk.
TEST(InventoryFirstStart, CreatesTheFirstBagEquipsWeapon501AndRewritesItWithTheAssetsId) {
    // The starting kind's asset has an id of its own, so the rewrite is visible.
    LootContent content({{"Starter", 1501, 501, "BaseItem"}, {"Bow", 502, 502, "BaseItem"}});
    TestWorld w{{.contentDir = content.Root()}};
    platform::LogCapture log;
    w.LoadJson(SceneOf({HeroSpec({.startingWeapon = 502})}));
    auto& inventory = *w.Find("Hero").GetComponent<Inventory>();
    auto& hand = *w.Find("Hero").GetComponent<weapons::PlayersWeaponManager>();

    // Just short of the delayed load; the next step brings the total to 0.55 s, which is past it.
    w.StepSeconds(0.45f);
    EXPECT_TRUE(inventory.Items().empty());
    EXPECT_FALSE(BagText(w.World()));
    EXPECT_EQ(hand.CurrentWeaponTemplate->id, 502);

    w.StepSeconds(0.1f);
    EXPECT_TRUE(log.Contains(w->GetFiles().PersistentDataPath()));
    EXPECT_TRUE(log.Contains("False"));
    EXPECT_TRUE(log.Contains("Init"));
    EXPECT_TRUE(log.Contains("1"));
    ASSERT_EQ(inventory.Items().size(), 1u);
    const auto& entry = *inventory.Items()[0];
    EXPECT_EQ(entry.weaponId, 501);
    EXPECT_EQ(entry.origId, 1501);
    EXPECT_EQ(entry.Name(), "Starter");
    EXPECT_TRUE(entry.isEquipped);
    EXPECT_GE(entry.id, 0);
    EXPECT_EQ(hand.CurrentWeaponTemplate->id, 501);
    EXPECT_EQ(BagTriples(w.World()), (Triples{{1501, 0, 1}}));
    EXPECT_EQ(*BagText(w.World()), R"({"Inventory":[{"x":1501,"y":0,"z":1}]})");
}

TEST_F(InventoryTest, RefusedAdditionsChangeAndWriteNothing) {
    WriteBag(w.World(), Bag({{501, 0, 1}, {502, 0, 0}}));
    Load();
    WaitForBag();
    ASSERT_EQ(Kinds(), (std::vector<int>{501, 502}));

    std::string error;
    // With the file gone, a missing file after a refused addition proves that nothing was written.
    ASSERT_TRUE(DataManager::DeleteData(w->GetFiles(), error)) << error;  // also drops the load's save
    Inv().AddItem(503, false);  // full: 2 slots of 2
    EXPECT_EQ(Kinds(), (std::vector<int>{501, 502}));
    EXPECT_FALSE(BagText(w.World()));

    // Frees a slot, so the next refusal can come from the unknown kind alone. The removal does not
    // write the file either.
    Inv().RemoveItem(EntryId(502));
    Inv().AddItem(999, false);  // room, but no asset of that kind
    EXPECT_EQ(Kinds(), (std::vector<int>{501}));
    EXPECT_FALSE(BagText(w.World()));
}

TEST_F(InventoryTest, EquippingAdditionMovesTheFlagToTheNewEntry) {
    Load();
    WaitForBag();
    ASSERT_EQ(EquippedKinds(), std::vector<int>{501});
    Inv().AddItem(502, true);
    EXPECT_EQ(Kinds(), (std::vector<int>{501, 502}));
    EXPECT_EQ(EquippedKinds(), std::vector<int>{502});
    EXPECT_EQ(BagTriples(w.World()), (Triples{{501, 0, 0}, {502, 0, 1}}));
}

// One bag file and what must come of it: the loaded kinds in file order, those still flagged, the
// weapon in hand and the triples written back. The hand is listed apart from the flags because a
// triple that gets no slot can still select its weapon.
struct FileCase {
    const char* name;
    Triples file;
    int slots;
    std::vector<int> kinds;
    std::vector<int> equipped;
    int hand;
    Triples rewritten;
};

TEST_F(InventoryTest, BagFileEquipFlagsAndSlots) {
    // A hand of 501 here means that no triple selected a weapon and the hero kept the starting
    // one. In the case with too many triples, 501 and 502 fill the 2 slots; 503 is left out of the
    // bag, yet its z of 1 still puts it in hand. Values that are not kept are normalised on the
    // way back: y = 77 and z = 2 are both written as 0.
    const FileCase cases[] = {
        {"two equipped triples: the later one wins, both select in order", {{502, 0, 1}, {503, 0, 1}}, 3,
         {502, 503}, {503}, 503, {{502, 0, 0}, {503, 0, 1}}},
        {"z = 2 is not equipped and selects nothing", {{502, 0, 2}}, 2, {502}, {}, 501, {{502, 0, 0}}},
        {"y is ignored", {{502, 77, 1}}, 2, {502}, {502}, 502, {{502, 0, 1}}},
        {"more triples than slots: the extra go, an equipped one still selects", {{501, 0, 0}, {502, 0, 0}, {503, 0, 1}},
         2, {501, 502}, {}, 503, {{501, 0, 0}, {502, 0, 0}}},
        {"an unknown kind is dropped, its selection finds no template", {{999, 0, 1}, {502, 0, 0}}, 2, {502}, {}, 501,
         {{502, 0, 0}}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        Unload();
        w->GetSettings().SetInt(Inventory::kCapacityKey, c.slots);
        WriteBag(w.World(), Bag(c.file));
        Load();
        WaitForBag();
        EXPECT_EQ(Kinds(), c.kinds);
        EXPECT_EQ(EquippedKinds(), c.equipped);
        EXPECT_EQ(InHand(), c.hand);
        EXPECT_EQ(BagTriples(w.World()), c.rewritten);
        // Dropping an unknown kind or a surplus triple does not count as damage, so no copy of the
        // file is set aside.
        EXPECT_TRUE(KeptDamagedFiles(w.World()).empty());
    }
}

// SetNewSize takes the number of slots to add, not the new total: 2 slots of 5 become 3, while 5
// of 5 stay 5 and nothing is stored.
TEST_F(InventoryTest, SlotUpgradeStopsAtTheCapacity) {
    struct Case {
        int slots;
        int capacity;
        int after;
        bool stored;
    } cases[] = {{5, 5, 5, false}, {4, 5, 5, true}, {2, 5, 3, true}, {3, 3, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("slots " + std::to_string(c.slots) + " of " + std::to_string(c.capacity));
        w->GetSettings().SetInt(Inventory::kCapacityKey, c.slots);
        Load({.inventory = ", \"_maxCapacity\": " + std::to_string(c.capacity)});
        // One frame is enough for the slot count, which is read well before the bag file.
        w.Step();
        ASSERT_EQ(Inv().MaxSize(), c.slots);
        // Removes the key the test itself set, so finding it afterwards shows that the upgrade
        // stored it.
        w->GetSettings().DeleteKey(Inventory::kCapacityKey);
        Inv().SetNewSize(1);
        EXPECT_EQ(Inv().MaxSize(), c.after);
        EXPECT_EQ(w->GetSettings().HasKey(Inventory::kCapacityKey), c.stored);
        if (c.stored) EXPECT_EQ(w->GetSettings().GetInt(Inventory::kCapacityKey, 0), c.after);
    }
}

// The default bag ranges from 2 to 5 slots, so 40 is used as 5, and both -3 and 0 as 2. The
// clamping applies to the bag in memory and leaves the setting alone.
TEST_F(InventoryTest, StoredSlotCountOutsideTheBagsRangeIsClampedWithAWarning) {
    struct Case {
        int stored;
        int used;
    } cases[] = {{40, 5}, {-3, 2}, {0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        platform::LogCapture log;
        w->GetSettings().SetInt(Inventory::kCapacityKey, c.stored);
        Load();
        w.Step();
        EXPECT_EQ(Inv().MaxSize(), c.used);
        EXPECT_TRUE(log.ContainsSubstring("Stored InventoryCapacity " + std::to_string(c.stored)));
        EXPECT_EQ(w->GetSettings().GetInt(Inventory::kCapacityKey, 0), c.stored);  // left as found
    }
}

TEST_F(InventoryTest, RemovingTheEquippedEntryLeavesNoneEquippedAndIsWrittenLater) {
    Load();
    WaitForBag();
    Inv().AddItem(502, false);
    // Copies the pointer, because the entry is looked at again after the bag has dropped it.
    auto removed = Inv().Items()[0];
    ASSERT_TRUE(removed->isEquipped);

    Inv().RemoveItem(removed->id);
    Inv().RemoveItem(123456789);  // no such entry
    EXPECT_FALSE(removed->isEquipped);
    EXPECT_EQ(Kinds(), std::vector<int>{502});
    EXPECT_TRUE(EquippedKinds().empty());
    EXPECT_EQ(BagTriples(w.World()), (Triples{{501, 0, 1}, {502, 0, 0}}));  // removals are not saved at once

    Inv().AddItem(503, false);
    // An addition saves the whole bag, so the earlier removal of 501 reaches the disk here. Nobody
    // took over the flag, hence z is 0 for both.
    EXPECT_EQ(BagTriples(w.World()), (Triples{{502, 0, 0}, {503, 0, 0}}));
}

TEST_F(InventoryTest, SelectingByEntryIdMovesTheFlag) {
    w->GetSettings().SetInt(Inventory::kCapacityKey, 3);
    Load();
    WaitForBag();
    Inv().AddItem(502, false);
    Inv().AddItem(503, false);
    Inv().SelectItem(EntryId(503));
    EXPECT_EQ(EquippedKinds(), std::vector<int>{503});
    // An id that matches no entry leaves the current selection in place; clearing it takes
    // UnSelected.
    Inv().SelectItem(-1);
    EXPECT_EQ(EquippedKinds(), std::vector<int>{503});
    Inv().UnSelected();
    EXPECT_TRUE(EquippedKinds().empty());
}

TEST_F(InventoryTest, EntryIdsAreNonNegativeAndDistinctWithinTheBag) {
    w->GetSettings().SetInt(Inventory::kCapacityKey, 5);
    Load({.inventory = R"(, "_maxCapacity": 5)"});
    WaitForBag();
    // Four more of the starting kind fill the 5 slots, so the ids must differ even where the kinds
    // are equal.
    for (int i = 0; i < 4; ++i) Inv().AddItem(501, false);
    std::set<int> ids;
    for (auto& e : Inv().Items()) {
        EXPECT_GE(e->id, 0);
        ids.insert(e->id);
    }
    EXPECT_EQ(ids.size(), 5u);
}

// An addition made before the file is read is held back and appended after the file's entries. The
// explicit save in between must not write either, since the list is still empty and would replace
// the stored bag.
TEST_F(InventoryTest, AnAdditionBeforeTheFileIsReadWaitsForItAndOverwritesNothing) {
    const std::string file = Bag({{502, 0, 1}});
    w->GetSettings().SetInt(Inventory::kCapacityKey, 3);
    WriteBag(w.World(), file);
    Load();
    w.Step();
    Inv().AddItem(503, false);
    Inv().SaveInventory();
    EXPECT_TRUE(Inv().Items().empty());
    EXPECT_EQ(*BagText(w.World()), file);

    WaitForBag();
    EXPECT_EQ(Kinds(), (std::vector<int>{502, 503}));
    EXPECT_EQ(InHand(), 502);
    EXPECT_EQ(BagTriples(w.World()), (Triples{{502, 0, 1}, {503, 0, 0}}));
}

// The bag writes its file back after loading it. Written once per entry, a crash part way would
// leave a partial bag on disk and the rest of the player's items would be gone.
TEST_F(InventoryTest, LoadingWritesTheBagOnceWithEveryEntry) {
    struct Case {
        const char* name;
        std::vector<int> earlyAdditions;  // asked for before the file is read
        Triples saved;
    };
    const Case cases[] = {
        {"the file's entries", {}, {{501, 0, 0}, {502, 0, 1}, {503, 0, 0}}},
        {"the file's entries and an early addition", {501}, {{501, 0, 0}, {502, 0, 1}, {503, 0, 0}, {501, 0, 0}}},
    };
    // Clears the report however the test ends, as it is static and would otherwise carry over into
    // later tests.
    struct ReportOff {
        ~ReportOff() { DataManager::SetSaveReport(nullptr); }
    } off;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Unload();
        w->GetSettings().SetInt(Inventory::kCapacityKey, 4);
        WriteBag(w.World(), Bag({{501, 0, 0}, {502, 0, 1}, {503, 0, 0}}));
        std::vector<std::string> saves;
        DataManager::SetSaveReport([&](std::string_view text) { saves.emplace_back(text); });
        Load();
        for (int kind : c.earlyAdditions) Inv().AddItem(kind, false);
        WaitForBag();
        DataManager::Flush(w->GetFiles());  // the writer reports each text as it writes it
        // The report refers to this pass's list of saves, so it must be off before the list goes
        // out of scope; the next pass starts by ending a scene, which writes the bag again.
        DataManager::SetSaveReport(nullptr);
        // Comparing with a list of one text checks both the number of saves and their content. The
        // early 501 must already be in that single save, last and with z = 0.
        EXPECT_EQ(saves, std::vector<std::string>{Bag(c.saved)});
        EXPECT_EQ(BagTriples(w.World()), c.saved);
    }
}

// The file equips 502 first and the waiting addition is applied after it, so 503 takes over both
// the flag and the hand.
TEST_F(InventoryTest, AnEarlyEquippingAdditionEndsUpInHand) {
    w->GetSettings().SetInt(Inventory::kCapacityKey, 3);
    WriteBag(w.World(), Bag({{502, 0, 1}}));
    Load();
    Inv().AddItem(503, true);
    WaitForBag();
    EXPECT_EQ(EquippedKinds(), std::vector<int>{503});
    EXPECT_EQ(InHand(), 503);
}

// A bag that has not read its file yet is empty, and saving it on the way out would wipe the
// stored items. The second scene then has to show the file's entries, followed by the early
// addition if there was one.
TEST_F(InventoryTest, LeavingTheSceneBeforeTheFileIsReadKeepsTheBag) {
    struct Case {
        const char* name;
        int framesBeforeLeaving;
        bool earlyAddition;
    } cases[] = {
        {"left after 5 frames without additions", 5, false},
        {"left after 5 frames with an early addition", 5, true},
        {"left before its first frame with an early addition", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Unload();
        ScenesWithHero();
        w->GetSettings().SetInt(Inventory::kCapacityKey, 4);
        const std::string file = Bag({{502, 0, 1}, {503, 0, 0}, {601, 0, 0}});
        WriteBag(w.World(), file);
        w->LoadSceneNow("Village");
        w.Step(c.framesBeforeLeaving);
        if (c.earlyAddition) Inv().AddItem(501, false);
        // The change of scene is asked for here and carried out in the following step, unlike
        // LoadSceneNow above.
        w->LoadScene("Dungeon");
        w.Step();

        // Without an addition the file must be unchanged to the byte. With one its text is not
        // checked here, just the bag that the next scene loads.
        if (!c.earlyAddition) EXPECT_EQ(*BagText(w.World()), file);
        WaitForBag();
        std::vector<int> expected{502, 503, 601};
        if (c.earlyAddition) expected.push_back(501);
        EXPECT_EQ(Kinds(), expected);
        EXPECT_EQ(InHand(), 502);
    }
}

struct DamagedCase {
    const char* name;
    const char* text;
    std::vector<int> kinds;  // what still loads
    const char* logged;      // a part of the error or warning
};

TEST_F(InventoryTest, DamagedBagFilesAreKeptAsideAndWhatCanBeReadLoads) {
    // Text that cannot be parsed or has no Inventory array loads nothing, while a bad entry is
    // skipped by itself and the rest load. 4294967797 is 2^32 + 501, so cutting it to 32 bits
    // would turn it into a valid 501; it must be skipped instead. A y of "?" does no harm, since y
    // is not used.
    const DamagedCase cases[] = {
        {"not JSON", "{oops", {}, "is not valid JSON"},
        {"truncated", R"({"Inventory":[{"x":502,"y":0,"z":1},{"x":5)", {}, "is not valid JSON"},
        {"empty", "", {}, "is not valid JSON"},
        {"binary", "\x01\xff\xfe\x00garbage", {}, "is not valid JSON"},
        {"no Inventory member", R"({"Bag":[{"x":502,"y":0,"z":1}]})", {}, "has no \"Inventory\" array"},
        {"Inventory is not an array", R"({"Inventory":{"x":502,"y":0,"z":1}})", {}, "has no \"Inventory\" array"},
        {"not an object", R"([{"x":502,"y":0,"z":1}])", {}, "has no \"Inventory\" array"},
        {"x is a string", R"({"Inventory":[{"x":"502","y":0,"z":1},{"x":503,"y":0,"z":0}]})", {503},
         "Inventory[0] skipped: \"x\" is not a 32-bit integer"},
        {"fractional x, missing x, missing z", R"({"Inventory":[{"x":502.5,"y":0,"z":0},{"y":0,"z":0},{"x":501,"y":0},{"x":503,"y":"?","z":0}]})",
         {503}, "Inventory[2] skipped: \"z\" is missing"},
        {"x beyond 32 bits", R"({"Inventory":[{"x":4294967797,"y":0,"z":1},{"x":-4294967296,"y":0,"z":1},{"x":502,"y":0,"z":0}]})",
         {502}, "Inventory[1] skipped"},
        {"entries that are not objects", R"({"Inventory":[7,null,[501,0,1],{"x":503,"y":0,"z":0}]})", {503},
         "Inventory[2] skipped: not an object"},
        {"z is a boolean", R"({"Inventory":[{"x":502,"y":0,"z":true},{"x":503,"y":0,"z":0}]})", {503},
         "Inventory[0] skipped: \"z\" is not a 32-bit integer"},
    };
    ScenesWithHero({.inventory = R"(, "_maxCapacity": 5)"});
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Unload();
        // Clears the copies kept by the previous case, so that the count of one below belongs to
        // this case.
        for (auto& kept : KeptDamagedFiles(w.World())) std::filesystem::remove(kept);
        w->GetSettings().SetInt(Inventory::kCapacityKey, 5);
        WriteBag(w.World(), c.text);
        platform::LogCapture log;
        w->LoadSceneNow("Village");
        WaitForBag();

        // For the unreadable files this is an empty bag: a damaged file is not taken for a first
        // start and brings no starting 501.
        EXPECT_EQ(Kinds(), c.kinds);
        EXPECT_TRUE(log.ContainsSubstring(c.logged));
        // A file that yields nothing is logged as an error, one that loads in part as a warning.
        EXPECT_EQ(log.Count(c.kinds.empty() ? platform::LogLevel::Error : platform::LogLevel::Warning) > 0, true);
        auto kept = KeptDamagedFiles(w.World());
        // Stops the test on a wrong count, because the first kept path is used right after.
        ASSERT_EQ(kept.size(), 1u);
        std::string error;
        EXPECT_EQ(w->GetFiles().ReadAllText(kept[0], error), std::string(c.text));

        // The next save replaces the bag file with what was loaded; the kept file stays.
        w->LoadScene("Dungeon");
        w.Step();
        Triples expected;
        // In these cases the entries that survive all have z = 0, so none of them is expected to
        // be equipped.
        for (int kind : c.kinds) expected.push_back({kind, 0, 0});
        EXPECT_EQ(BagTriples(w.World()), expected);
        // The second scene reads the rewritten, valid file, so it adds no further copy.
        EXPECT_EQ(KeptDamagedFiles(w.World()).size(), 1u);
    }
}

// Unknown members, in an entry or beside the array, are ignored without a log line and do not mark
// the file as damaged.
TEST_F(InventoryTest, AValidFileWithExtraMembersLoadsWithoutKeepingACopy) {
    WriteBag(w.World(), R"({"Inventory":[{"x":502,"y":0,"z":1,"note":"hi"}],"version":3})");
    platform::LogCapture log;
    Load();
    WaitForBag();
    EXPECT_EQ(Kinds(), std::vector<int>{502});
    EXPECT_TRUE(KeptDamagedFiles(w.World()).empty());
    EXPECT_EQ(log.Count(platform::LogLevel::Warning) + log.Count(platform::LogLevel::Error), 0u);
}

TEST_F(InventoryTest, ABagPathThatIsAFolderLeavesTheBagEmptyWithErrors) {
    // Puts a folder where the file belongs, so the path exists but can be neither read nor written
    // as a file. The folder must still be there at the end.
    std::filesystem::create_directories(BagFile(w.World()));
    platform::LogCapture log;
    Load();
    WaitForBag();
    EXPECT_TRUE(Inv().Items().empty());
    EXPECT_GT(log.Count(platform::LogLevel::Error), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(BagFile(w.World())));
}

}  // namespace
}  // namespace lootvale::core::player
