// The bag file's writer thread: the newest text wins and is never followed by an older one, a
// failed write is retried by the next, and the points that must not leave a write behind (quit,
// a read, the progress reset's removal) wait for it or drop it.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "economy/DataManager.h"
#include "economy/Inventory.h"
#include "items/LootTestKit.h"
#include "platform/FileWriter.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Settings.h"

namespace lootvale::reliability {
namespace {

namespace fs = std::filesystem;
using core::player::DataManager;
using core::player::DataObject;
using core::player::Inventory;
using platform::FileFault;
using platform::FileWriter;
using testing::HeroSpec;
using testing::LootContent;
using testing::SceneOf;
using testing::TempDir;
using testing::TestWorld;

// The file as the disk has it now, without waiting for any writer.
std::string OnDisk(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Holds the writer thread inside its next write until opened (or for at most 10 s, so a broken
// writer fails the test instead of hanging it).
class Gate {
public:
    void Wait() {
        std::unique_lock lock(_mutex);
        _arrived = true;
        _changed.notify_all();
        _changed.wait_for(lock, std::chrono::seconds(10), [&] { return _open; });
    }
    void AwaitArrival() {
        std::unique_lock lock(_mutex);
        _changed.wait_for(lock, std::chrono::seconds(10), [&] { return _arrived; });
    }
    void Open() {
        std::lock_guard lock(_mutex);
        _open = true;
        _changed.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _arrived = false;
    bool _open = false;
};

// Each text written, in the order the writer began them (the hooks run on the writer thread).
struct Started {
    std::mutex mutex;
    std::vector<std::string> texts;
    FileWriter::Starting Hook(Gate* gate = nullptr) {
        return [this, gate](std::string_view text) {
            {
                std::lock_guard lock(mutex);
                texts.emplace_back(text);
            }
            if (gate) gate->Wait();
        };
    }
};

TEST(FileWriter, TheNewestTextWinsAndNoOlderOneIsWrittenAfterIt) {
    TempDir dir;
    platform::Files files(dir.Path());
    const fs::path a = dir.Path() / "a.json", b = dir.Path() / "b.json";
    Gate gate;
    Started started;
    files.Writer().Write(a, "a1", started.Hook(&gate));
    gate.AwaitArrival();  // a1 is being written; what follows waits behind it
    files.Writer().Write(b, "b1", started.Hook());
    for (int i = 2; i <= 5; ++i) files.Writer().Write(a, "a" + std::to_string(i), started.Hook());
    files.Writer().Write(b, "b2", started.Hook());

    EXPECT_EQ(files.Writer().Pending(a), "a5") << "a reader sees the newest text";
    EXPECT_EQ(files.Writer().Pending(b), "b2");
    EXPECT_EQ(OnDisk(a), "<missing>");
    gate.Open();
    EXPECT_TRUE(files.Writer().Flush());

    EXPECT_EQ(OnDisk(a), "a5");
    EXPECT_EQ(OnDisk(b), "b2");
    EXPECT_FALSE(files.Writer().Pending(a));
    // a2..a4 were overtaken while waiting and never written; nothing older followed a newer text.
    EXPECT_EQ(started.texts, (std::vector<std::string>{"a1", "b2", "a5"}));
}

// A failed write leaves the old file, says so with the file and the cause, and the next write of
// the file is told that the one before it failed.
TEST(FileWriter, AFailedWriteIsReportedAndTheNextOneStoresTheFile) {
    TempDir dir;
    platform::Files files(dir.Path());
    const fs::path file = dir.Path() / "f.json";
    ASSERT_TRUE(files.WriteAllText(file, "old"));
    std::mutex m;
    std::vector<std::string> outcomes;
    auto done = [&](std::string_view text, bool stored, bool failedBefore) {
        std::lock_guard lock(m);
        outcomes.push_back(std::string(text) + (stored ? " stored" : " failed") + (failedBefore ? " after a failure" : ""));
    };
    platform::LogCapture log;
    files.SetFaultInjection(FileFault::FailWrite, ENOSPC, 1);
    files.Writer().Write(file, "new", {}, done);
    EXPECT_FALSE(files.Writer().Flush()) << "the flush says the file is not on disk";
    EXPECT_EQ(OnDisk(file), "old");
    EXPECT_TRUE(log.ContainsSubstring(file.string() + ": writing failed: No space left on device"));

    files.Writer().Write(file, "newer", {}, done);
    EXPECT_TRUE(files.Writer().Flush());
    EXPECT_EQ(OnDisk(file), "newer");
    EXPECT_EQ(outcomes, (std::vector<std::string>{"new failed", "newer stored after a failure"}));
}

// The bag on the game's path: saves go through the writer, reads see a save not yet on disk, and
// quitting waits for it.
class BagWriter : public ::testing::Test {
protected:
    void TearDown() override {
        DataManager::SetSaveReport(nullptr);
        w->GetFiles().Writer().Flush();
    }
    // Every bag write from now on takes `ms` before it starts, as on a slow disk.
    static void SlowDisk(int ms) {
        DataManager::SetSaveReport(
            [ms](std::string_view) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    }
    static DataObject BagOf(std::vector<int> kinds) {
        DataObject data;
        for (int k : kinds) data.Inventory.push_back({k, 0, 0});
        return data;
    }
    fs::path File() { return DataManager::FilePath(w->GetFiles()); }

    LootContent content;
    TestWorld w{{.contentDir = content.Root()}};
};

TEST_F(BagWriter, AReadWhileASaveIsPendingGetsTheNewestBag) {
    SlowDisk(100);
    DataManager::SaveData(w->GetFiles(), BagOf({501}));
    DataManager::SaveData(w->GetFiles(), BagOf({501, 502}));
    EXPECT_TRUE(DataManager::IsExistsData(w->GetFiles())) << "a pending first save counts as the file";
    DataManager::LoadResult read = DataManager::LoadData(w->GetFiles());
    ASSERT_TRUE(read.data);
    EXPECT_FALSE(read.damaged);
    ASSERT_EQ(read.data->Inventory.size(), 2u);
    EXPECT_EQ(read.data->Inventory[1].x, 502);
}

TEST_F(BagWriter, QuittingWaitsForTheLastSave) {
    w->GetSettings().SetInt(Inventory::kCapacityKey, 4);
    w.LoadJson(SceneOf({HeroSpec({.inventory = R"(, "_maxCapacity": 5)"})}));
    w.StepSeconds(0.6f);
    w->GetFiles().Writer().Flush();
    SlowDisk(150);
    w.Find("Hero").GetComponent<Inventory>()->AddItem(502, false);
    EXPECT_NE(OnDisk(File()).find("\"x\":501"), std::string::npos);
    EXPECT_EQ(OnDisk(File()).find("\"x\":502"), std::string::npos) << "the save is still on its way";
    w->Quit();
    EXPECT_NE(OnDisk(File()).find("\"x\":502"), std::string::npos) << "quit returned before the save was written";
}

// Starting over removes the bag file; a save still waiting for the writer (the bag saves as it is
// destroyed) must not bring it back afterwards.
TEST_F(BagWriter, ARemovedBagIsNotBroughtBackByASaveStillPending) {
    std::atomic<bool> writing{false};
    DataManager::SetSaveReport([&writing](std::string_view) {
        writing = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    DataManager::SaveData(w->GetFiles(), BagOf({501}));  // under way when the removal comes
    while (!writing) std::this_thread::yield();
    DataManager::SaveData(w->GetFiles(), BagOf({501, 502}));  // waiting
    std::string error;
    ASSERT_TRUE(DataManager::DeleteData(w->GetFiles(), error)) << error;
    EXPECT_FALSE(fs::exists(File()));
    w->GetFiles().Writer().Flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(fs::exists(File())) << OnDisk(File());
    EXPECT_FALSE(DataManager::IsExistsData(w->GetFiles()));
}

}  // namespace
}  // namespace lootvale::reliability
