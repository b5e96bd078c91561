// What a failed write leaves behind: the bag file under injected and real file-system faults,
// leftovers of a write that a crash cut short, and the publisher's append log.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "economy/DataManager.h"
#include "economy/Inventory.h"
#include "items/LootTestKit.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/PublisherBridge.h"

namespace lootvale::reliability {
namespace {

namespace fs = std::filesystem;
using core::player::DataManager;
using core::player::Inventory;
using platform::FileFault;
using platform::LogCapture;
using platform::LogLevel;
using testing::BagFile;
using testing::BagText;
using testing::BagTriples;
using testing::HeroSpec;
using testing::KeptDamagedFiles;
using testing::LootContent;
using testing::SceneOf;
using testing::TempDir;
using testing::TestWorld;
using Triples = std::vector<std::array<int, 3>>;

// Everything in the folder but the bag file, its kept copies and the settings database:
// what a failed write must not leave behind.
std::vector<std::string> Strays(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name == "JsonData.json" || name.rfind("JsonData.json.corrupt-", 0) == 0 || name.rfind("settings.db", 0) == 0 ||
            name.rfind("preferences.db", 0) == 0)
            continue;
        out.push_back(name);
    }
    return out;
}

class BagDurability : public ::testing::Test {
protected:
    void Start() {
        w->GetSettings().SetInt(Inventory::kCapacityKey, 4);
        w.LoadJson(SceneOf({HeroSpec({.inventory = R"(, "_maxCapacity": 5)"})}));
        w.StepSeconds(0.6f);  // past the bag's delayed load
    }
    Inventory& Bag() { return *w.Find("Hero").GetComponent<Inventory>(); }

    LootContent content;
    TestWorld w{{.contentDir = content.Root()}};
};

struct WriteFault {
    const char* name;
    FileFault fault;
    int error;            // 0: the step's usual one
    const char* osText;   // how the log names the cause
};

// One failed save of the bag: the old file stands, the log names the file and the cause, no
// temporary file stays, and the next change saves the whole bag.
TEST_F(BagDurability, AFailedSaveKeepsTheOldFileAndTheNextChangeSaves) {
    const WriteFault faults[] = {
        {"disk full while writing", FileFault::FailWrite, ENOSPC, "No space left on device"},
        {"quota exceeded while writing", FileFault::FailWrite, EDQUOT, "Disk quota exceeded"},
        {"read-only file system", FileFault::FailCreate, EROFS, "Read-only file system"},
        {"directory not writable", FileFault::FailCreate, EACCES, "Permission denied"},
        {"flush to disk fails", FileFault::FailSync, EIO, "Input/output error"},
        {"rename refused", FileFault::FailRename, EPERM, "Operation not permitted"},
    };
    Start();
    for (const WriteFault& f : faults) {
        SCOPED_TRACE(f.name);
        const std::string before = *BagText(w.World());
        const size_t entries = Bag().Items().size();

        LogCapture log;
        w->GetFiles().SetFaultInjection(f.fault, f.error, 1);
        Bag().AddItem(502, false);
        EXPECT_EQ(Bag().Items().size(), entries + 1) << "the bag in memory has the new entry";
        EXPECT_EQ(*BagText(w.World()), before) << "the old file is intact";
        EXPECT_TRUE(Strays(w->GetFiles().DataDir()).empty()) << "no temporary file is left";
        bool named = false;
        for (const auto& line : log.Lines())
            named |= line.level == LogLevel::Error && line.text.find(BagFile(w.World()).string()) != std::string::npos &&
                     line.text.find(f.osText) != std::string::npos;
        EXPECT_TRUE(named) << "an error names the file and the cause";
        EXPECT_TRUE(log.ContainsSubstring("saved again with the next change"));

        // The fault was for one write only: the next change writes everything the bag holds.
        Bag().RemoveItem(Bag().Items().back());
        Bag().AddItem(503, false);
        Triples expected;
        for (const auto& e : Bag().Items()) expected.push_back({e->origId, 0, e->isEquipped ? 1 : 0});
        EXPECT_EQ(BagTriples(w.World()), expected);
        EXPECT_TRUE(log.ContainsSubstring("Inventory: the bag is saved again"));
        Bag().RemoveItem(Bag().Items().back());
    }
}

TEST_F(BagDurability, ASaveThatFailsUntilTheSceneEndsIsStoredByTheSaveAtDestruction) {
    Start();
    const std::string before = *BagText(w.World());
    w->GetFiles().SetFaultInjection(FileFault::FailWrite, ENOSPC, 2);
    // Each save waits for the writer, or the second would overtake the first and one write be made.
    Bag().AddItem(502, false);
    EXPECT_FALSE(DataManager::Flush(w->GetFiles()));
    Bag().AddItem(503, false);
    EXPECT_FALSE(DataManager::Flush(w->GetFiles()));
    EXPECT_EQ(*BagText(w.World()), before);
    w.LoadJson(R"({"objects": []})");  // the bag's destruction saves once more, and the disk has room again
    EXPECT_EQ(BagTriples(w.World()), (Triples{{501, 0, 1}, {502, 0, 0}, {503, 0, 0}}));
}

// A real read-only directory, not an injected fault (root ignores permissions, so it is skipped there).
TEST_F(BagDurability, AReadOnlyDataDirectoryKeepsTheOldFileUntilItIsWritableAgain) {
    if (::geteuid() == 0) GTEST_SKIP() << "running as root, which writes to read-only directories anyway";
    Start();
    const std::string before = *BagText(w.World());
    const fs::path dir = w->GetFiles().DataDir();
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    LogCapture log;
    Bag().AddItem(502, false);
    DataManager::Flush(w->GetFiles());  // the writer thread tries it while the folder is read-only
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(*BagText(w.World()), before);
    EXPECT_TRUE(log.ContainsSubstring(BagFile(w.World()).string()));
    EXPECT_TRUE(log.ContainsSubstring("Permission denied"));
    Bag().AddItem(503, false);
    EXPECT_EQ(BagTriples(w.World()), (Triples{{501, 0, 1}, {502, 0, 0}, {503, 0, 0}}));
}

// A damaged bag is kept before anything replaces it, even when the disk has no room for a copy:
// then the file itself is moved aside.
TEST_F(BagDurability, ADamagedBagIsKeptAsideEvenWhenNoCopyFits) {
    const std::string damaged = R"({"Inventory":[{"x":502,"y":0,"z":1},{"x":5)";
    testing::WriteBag(w.World(), damaged);
    w->GetFiles().SetFaultInjection(FileFault::FailWrite, ENOSPC, 1);  // the copy's write
    LogCapture log;
    Start();
    auto kept = KeptDamagedFiles(w.World());
    ASSERT_EQ(kept.size(), 1u);
    std::string error;
    EXPECT_EQ(w->GetFiles().ReadAllText(kept[0], error), damaged) << "the original bytes are kept";
    EXPECT_TRUE(log.ContainsSubstring("kept as " + kept[0].string()));
    EXPECT_TRUE(Bag().Items().empty());
    Bag().AddItem(502, true);
    EXPECT_EQ(BagTriples(w.World()), (Triples{{502, 0, 1}}));
    EXPECT_EQ(KeptDamagedFiles(w.World()).size(), 1u);
}

// The frame's stored-settings writes reach the disk on their own (no Flush), all in one commit: a
// second connection never sees a part of them.
TEST(FrameSettings, AFramesWritesReachTheDiskTogetherWithoutAFlush) {
    TempDir dir;
    TestWorld w({.dataDir = dir.Path()});
    w.LoadJson(R"({"objects": []})");
    for (int i = 0; i < 20; ++i) w->GetSettings().SetInt("key" + std::to_string(i), 7);
    w.Step();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir.Path() / "settings.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    size_t seen = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen == 0 && std::chrono::steady_clock::now() < until) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM settings WHERE key LIKE 'key%' AND value = 7", -1, &stmt,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            seen = static_cast<size_t>(sqlite3_column_int(stmt, 0));
        sqlite3_finalize(stmt);
        if (seen == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (seen != 0) ASSERT_EQ(seen, 20u) << "a frame's writes are stored whole or not at all";
    }
    sqlite3_close(db);
    EXPECT_EQ(seen, 20u) << "the frame's writes were never stored";
}

// The counted fault seam itself: exactly the next N writes fail, with the chosen error.
TEST(FilesFaultSeam, FailsExactlyTheNextWritesWithTheChosenError) {
    TempDir dir;
    platform::Files files(dir.Path());
    const fs::path file = dir.Path() / "f.txt";
    files.SetFaultInjection(FileFault::FailSync, ENOSPC, 2);
    LogCapture log;
    EXPECT_FALSE(files.WriteAllText(file, "a"));
    EXPECT_FALSE(files.WriteAllText(file, "b"));
    EXPECT_TRUE(files.WriteAllText(file, "c"));
    EXPECT_EQ(files.ReadAllText(file), "c");
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
    EXPECT_TRUE(log.ContainsSubstring("flushing to disk failed: No space left on device"));
}

// A crash mid-write leaves a hidden temporary file; the next start removes it when the process
// that wrote it is gone, and leaves alone what a live process (or something else) owns.
TEST(LeftoverTemporaries, AreRemovedAtStartWhenTheirWriterIsGone) {
    TempDir dir;
    pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);

    const std::string deadName = ".JsonData.json.tmp-" + std::to_string(dead) + "-7";
    const std::string liveName = ".JsonData.json.tmp-" + std::to_string(::getpid()) + "-0";
    const std::vector<std::string> kept = {liveName, ".notes.tmp-x-1", "JsonData.json", ".settings.tmp-12-"};
    dir.Write(deadName, "{\"Inventory\":[{\"x\":5");
    for (const auto& name : kept) dir.Write(name, "keep me");

    LogCapture log;
    platform::Files files(dir.Path());
    EXPECT_FALSE(fs::exists(dir.Path() / deadName));
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir.Path() / name)) << name;
    EXPECT_TRUE(log.ContainsSubstring(deadName));
}

// The publisher's log is an append log: a failed append is reported once, the game goes on, and
// the next event is appended once the file can be written again.
TEST(PublisherAppend, AFailedAppendIsReportedOnceAndTheNextEventIsWritten) {
    TempDir dir;
    const fs::path file = dir.Path() / platform::VelmoraIntegration::kFileName;
    fs::create_directories(file);  // something that is no file stands in its place
    TestWorld w({.dataDir = dir.Path()});
    w.LoadJson(R"({"objects": [{"name": "Sdk", "components": [{"type": "VelmoraIntegration"}]}]})");
    auto* bridge = platform::VelmoraIntegration::Instance.Get();
    ASSERT_NE(bridge, nullptr);

    LogCapture log;
    bridge->RaiseLevelStartEvent("Level_1", false, "default", "dungeon");
    bridge->RaiseLevelStartEvent("Level_1", false, "default", "dungeon");
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << "said once, not per event";
    EXPECT_TRUE(log.ContainsSubstring(file.string()));
    EXPECT_EQ(bridge->LinesWritten(), 0);
    w.Step();  // the frame goes on

    fs::remove_all(file);
    bridge->RaiseLevelFinishedEvent("Level_1", platform::LevelFinishedResult::win, "", "", "dungeon");
    EXPECT_EQ(bridge->LinesWritten(), 1);
    std::ifstream in(file);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_NE(line.find("level_finished"), std::string::npos);
}

}  // namespace
}  // namespace lootvale::reliability
