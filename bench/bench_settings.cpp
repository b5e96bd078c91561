// Stored settings on the frame thread: what a write costs, and whether a frame ever waits for
// the disk. Baseline in the same run: one synchronous SQLite commit per write, as a store
// without a writer thread would do.

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AllocCounter.h"
#include "BenchGoals.h"
#include "platform/Settings.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWritesPerFrame = 1000;
constexpr int kFrames = 30;
constexpr int kWarmUpFrames = 5;  // keys created and batch storage grown; allocations counted after
constexpr int kBaselineWrites = 300;
constexpr int kBlockedFrames = 5;
constexpr auto kBlockFor = std::chrono::milliseconds(100);

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (int i = 0; i < kWritesPerFrame; ++i) keys.push_back("Builder_" + std::to_string(i));
    return keys;
}

// The same WAL + full sync set-up as the settings, but each write is its own autocommit statement.
double SyncCommitMedianMicros(const fs::path& file, const std::vector<std::string>& keys) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                       "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                       -1, &upsert, nullptr);
    std::vector<double> samples;
    for (int i = 0; i < kBaselineWrites; ++i) {
        const std::string& key = keys[i % keys.size()];
        auto start = Clock::now();
        sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert, 2, i);
        sqlite3_step(upsert);
        sqlite3_reset(upsert);
        samples.push_back(Micros(Clock::now() - start));
    }
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    return Median(samples);
}

}  // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "lootvale-bench-settings-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    const std::vector<std::string> keys = Keys();

    std::vector<double> writeMicros;
    writeMicros.reserve(kFrames * kWritesPerFrame);  // so the samples allocate nothing while counted
    std::vector<double> endFrameMicros;
    std::vector<double> flushMicros;
    int waitedFrames = 0;
    uint64_t steadyAllocations = 0;
    {
        lootvale::platform::Settings settings(dir / "settings.db");

        // Frames of 1,000 writes; the first one creates the keys, the rest change them.
        for (int frame = 0; frame < kFrames; ++frame) {
            // The writer is idle here (the last frame was flushed), so every allocation is the frame's.
            const uint64_t allocationsBefore = lootvale::bench::Allocations();
            for (int i = 0; i < kWritesPerFrame; ++i) {
                auto start = Clock::now();
                settings.SetInt(keys[i], frame * kWritesPerFrame + i);
                writeMicros.push_back(Micros(Clock::now() - start));
            }
            if (frame >= kWarmUpFrames)
                steadyAllocations += lootvale::bench::Allocations() - allocationsBefore;
            auto start = Clock::now();
            settings.EndFrame();
            endFrameMicros.push_back(Micros(Clock::now() - start));
            start = Clock::now();
            settings.Flush();
            flushMicros.push_back(Micros(Clock::now() - start));
        }

        // Another connection holds the write lock, so no commit can finish for kBlockFor. A frame
        // that waited for its commit would take at least that long to end.
        sqlite3* blocker = nullptr;
        sqlite3_open((dir / "settings.db").c_str(), &blocker);
        for (int frame = 0; frame < kBlockedFrames; ++frame) {
            sqlite3_exec(blocker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            std::thread release([&] {
                std::this_thread::sleep_for(kBlockFor);
                sqlite3_exec(blocker, "COMMIT", nullptr, nullptr, nullptr);
            });
            for (int i = 0; i < kWritesPerFrame; ++i) settings.SetInt(keys[i], -frame - i);
            auto start = Clock::now();
            settings.EndFrame();
            if (Clock::now() - start >= kBlockFor) ++waitedFrames;
            release.join();
            settings.Flush();
        }
        sqlite3_close(blocker);
    }

    const double writeMedian = Median(writeMicros);
    const double syncMedian = SyncCommitMedianMicros(dir / "baseline.db", keys);
    fs::remove_all(dir);

    std::printf("settings: %d frames of %d writes\n", kFrames, kWritesPerFrame);
    std::printf("  SetInt median          %10.3f us\n", writeMedian);
    std::printf("  EndFrame median        %10.3f us\n", Median(endFrameMicros));
    std::printf("  Flush (commit) median  %10.3f us\n", Median(flushMicros));
    std::printf("  sync commit per write  %10.3f us (baseline)\n", syncMedian);
    std::printf("INFO settings_allocations_per_write %.4f (frame thread, after %d warm-up frames)\n",
                static_cast<double>(steadyAllocations) / ((kFrames - kWarmUpFrames) * kWritesPerFrame),
                kWarmUpFrames);
    std::printf("INFO settings_sync_commit_per_write_ratio %.1f x (sync commit / SetInt)\n",
                writeMedian > 0 ? syncMedian / writeMedian : 0.0);
    std::printf("INFO settings_endframe_to_commit_ratio %.4f (EndFrame / Flush)\n",
                Median(flushMicros) > 0 ? Median(endFrameMicros) / Median(flushMicros) : 0.0);

    lootvale::bench::ReportGoal("settings_write_median", writeMedian, "us", "<=", 2);
    lootvale::bench::ReportGoal("settings_frame_waits_for_commit", waitedFrames, "count", "==", 0);
    return 0;
}
