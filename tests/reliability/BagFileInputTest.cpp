// Hostile bag files beyond the damaged ones of tests/economy/InventoryTest.cpp: sizes, depth,
// floods of entries. Each is named in the log, kept aside byte for byte, and the bag starts with
// what could be trusted.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "economy/DataManager.h"
#include "economy/Inventory.h"
#include "items/LootTestKit.h"
#include "platform/Log.h"
#include "platform/Settings.h"

namespace lootvale::reliability {
namespace {

namespace fs = std::filesystem;
using core::player::DataManager;
using core::player::Inventory;
using platform::LogCapture;
using platform::LogLevel;
using testing::BagFile;
using testing::BagTriples;
using testing::HeroSpec;
using testing::KeptDamagedFiles;
using testing::LootContent;
using testing::SceneOf;
using testing::TestWorld;
using Triples = std::vector<std::array<int, 3>>;

// The entries are joined with commas and no trailing one, so the result fits between array
// brackets: three of "7" give "7,7,7", and a count of 0 gives an empty text.
std::string Entries(size_t count, const std::string& entry) {
    std::string out;
    out.reserve(count * (entry.size() + 1));
    for (size_t i = 0; i < count; ++i) out += (i ? "," : "") + entry;
    return out;
}

struct HostileBag {
    const char* name;
    std::function<void(const fs::path& file)> write;  // makes the bag file
    std::vector<int> kinds;                          // what loads
    std::string logged;                              // part of the error or warning ("": none)
    bool keptAside;                                  // a copy or the file itself is kept
    // False for the 100 MB case, where only the sizes are compared so that the test need not hold
    // the file in memory, and where nothing is kept.
    bool keptIsTheOriginal;                          // the kept file holds exactly the original bytes
};

void WriteText(const fs::path& file, const std::string& text) {
    // Binary mode keeps the byte count exact, which the size cases depend on. The temporary stream
    // closes at the end of the statement, so the whole text is in the file before its size is
    // taken.
    std::ofstream(file, std::ios::binary) << text;
}

class BagFileInput : public ::testing::Test {
protected:
    // Declared before the world, whose initializer asks it for its root, and destroyed after it.
    LootContent content;
    TestWorld w{{.contentDir = content.Root()}};
};

TEST_F(BagFileInput, HostileFilesAreNamedKeptAndTheBagStartsWithWhatCanBeTrusted) {
    // These 37 bytes are a sound bag by themselves, so in the two padded cases only the file's
    // size decides between refusal and loading.
    const std::string bag = R"({"Inventory":[{"x":502,"y":0,"z":1}]})";
    const HostileBag cases[] = {
        {"just over 1 MiB, valid JSON padded with spaces",
         [&](const fs::path& f) { WriteText(f, bag + std::string(DataManager::kMaxFileBytes + 1 - bag.size(), ' ')); },
         {}, "more than the 1048576 a bag file may have", true, true},
        {"100 MB, sparse",
         [](const fs::path& f) {
             int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
             ASSERT_GE(fd, 0);
             // Extending the file without writing data gives it its full length, 100 * 1024 * 1024
             // = 104857600 bytes, at almost no cost in disk space or time.
             ASSERT_EQ(::ftruncate(fd, 100ll * 1024 * 1024), 0);
             ::close(fd);
         },
         {}, "is 104857600 bytes, more than the 1048576", true, false},
        {"exactly 1 MiB is still read",
         [&](const fs::path& f) { WriteText(f, bag + std::string(DataManager::kMaxFileBytes - bag.size(), ' ')); },
         {502}, "", false, false},
        {"nested a hundred thousand deep",
         [](const fs::path& f) { WriteText(f, std::string(100000, '[') + std::string(100000, ']')); }, {},
         "nests arrays or objects deeper than 32 levels", true, true},
        {"an entry nested deeply inside a sound bag",
         [](const fs::path& f) {
             // The leading 503 is sound, yet nothing loads: the depth limit refuses the whole
             // file, not just the entry that breaks it.
             WriteText(f, R"({"Inventory":[{"x":503,"y":0,"z":0},{"x":)" + std::string(5000, '[') + std::string(5000, ']') + "}]}");
         },
         {}, "nests arrays or objects deeper than 32 levels", true, true},
        {"brackets inside strings do not count as depth",
         [](const fs::path& f) {
             // The hundred brackets would exceed 32 levels if counted. The escaped quote leaves
             // the string open, so the brace after it is text too.
             WriteText(f, R"({"Inventory":[{"x":502,"y":0,"z":1,"note":")" + std::string(100, '[') + R"(\"{"}]})");
         },
         {502}, "", false, false},
        {"40 000 sound entries: the slots take the first, the rest go",
         [](const fs::path& f) {
             // Entries beyond the capacity are not damage, so this case expects no message and no
             // kept file.
             WriteText(f, R"({"Inventory":[)" + Entries(40000, R"({"x":501,"y":0,"z":0})") + "]}");
         },
         {501, 501, 501}, "", false, false},
        {"200 000 entries that are not objects: a few are named, the rest counted",
         [](const fs::path& f) { WriteText(f, R"({"Inventory":[)" + Entries(200000, "7") + "]}"); }, {},
         "199990 more entries skipped (200000 in all)", true, true},
        {"numbers beyond 32 and 64 bits",
         [](const fs::path& f) {
             // The first z is read as a double, hence the rounded 9.999999999999999e+22 in the
             // log. The second x is one below the 32-bit minimum. The third fits 32 bits but still
             // does not load. The last y is 2^64, and its entry loads all the same.
             WriteText(f, R"({"Inventory":[{"x":502,"y":0,"z":99999999999999999999999},{"x":-2147483649,"y":0,"z":0},)"
                          R"({"x":2147483647,"y":0,"z":0},{"x":503,"y":18446744073709551616,"z":0}]})");
         },
         {503}, "\"z\" is not a 32-bit integer: 9.999999999999999e+22", true, true},
        {"a number beyond what a double holds makes the text unreadable as JSON",
         [](const fs::path& f) { WriteText(f, R"({"Inventory":[{"x":1e400,"y":0,"z":0}]})"); }, {},
         "is not valid JSON ([json.exception.out_of_range.406] number overflow parsing '1e400')", true, true},
        {"a long text where a number belongs is cut in the log",
         [](const fs::path& f) {
             WriteText(f, R"({"Inventory":[{"x":")" + std::string(100000, 'a') + R"(","y":0,"z":0}]})");
         },
         {}, "\"x\" is not a 32-bit integer: \"" + std::string(36, 'a') + "...", true, true},
    };
    // This stored capacity holds for every case and wins over the scene's _maxCapacity of 5: the
    // flood of 501s ends with three items.
    w->GetSettings().SetInt(Inventory::kCapacityKey, 3);
    for (const HostileBag& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's bag saves once more when its scene is replaced. That has to happen
        // before the hostile file is written, or the save would overwrite it.
        w.LoadJson(R"({"objects": []})");
        // Copies left from the case before would spoil the count of kept files below.
        for (auto& kept : KeptDamagedFiles(w.World())) fs::remove(kept);
        const fs::path file = BagFile(w.World());
        c.write(file);
        // Size and bytes are taken before the load, which may move the file aside.
        const uintmax_t size = fs::file_size(file);
        std::string original;
        if (c.keptIsTheOriginal) {
            std::string error;
            original = *w->GetFiles().ReadAllText(file, error);
        }

        LogCapture log;
        const auto started = std::chrono::steady_clock::now();
        w.LoadJson(SceneOf({HeroSpec({.inventory = R"(, "_maxCapacity": 5)"})}));
        // The bag loads with a delay after the scene starts; 0.6 s steps past it.
        w.StepSeconds(0.6f);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_LT(seconds, 20.0) << "a hostile file must not stall the start";

        std::vector<int> kinds;
        for (auto& e : w.Find("Hero").GetComponent<Inventory>()->Items()) kinds.push_back(e->weaponId);
        EXPECT_EQ(kinds, c.kinds);
        if (!c.logged.empty()) {
            EXPECT_TRUE(log.ContainsSubstring(c.logged));
            EXPECT_TRUE(log.ContainsSubstring(file.string())) << "the message names the file";
        }
        // The 200 000 bad entries make this limit matter: ten are named and one line counts the
        // other 199990.
        EXPECT_LT(log.Lines().size(), 40u) << "the log is not flooded";

        auto kept = KeptDamagedFiles(w.World());
        // Fatal on a mismatch, because kept[0] is read next; it also ends the remaining cases.
        ASSERT_EQ(kept.size(), c.keptAside ? 1u : 0u);
        if (c.keptAside) {
            EXPECT_EQ(fs::file_size(kept[0]), size) << "the kept file is the whole original";
            if (c.keptIsTheOriginal) {
                std::string error;
                EXPECT_EQ(w->GetFiles().ReadAllText(kept[0], error), original);
            }
        }
        // The next change writes a sound bag; the kept file stays.
        w.Find("Hero").GetComponent<Inventory>()->AddItem(502, false);
        // Built from the bag after the add, since each case leaves a different one and the 501
        // case is already full. The middle number is written as 0 whatever the hostile file held
        // there.
        Triples expected;
        for (auto& e : w.Find("Hero").GetComponent<Inventory>()->Items())
            expected.push_back({e->origId, 0, e->isEquipped ? 1 : 0});
        EXPECT_EQ(BagTriples(w.World()), expected);
        // The save neither removes the kept file nor adds a second one.
        EXPECT_EQ(KeptDamagedFiles(w.World()).size(), c.keptAside ? 1u : 0u);
    }
}

}  // namespace
}  // namespace lootvale::reliability
