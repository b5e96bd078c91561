// The game-analytics client on the frame thread.
//
// 1. 10,000 progression events appended: what one costs the caller, against one plain SQLite insert
//    in autocommit (same file settings: WAL, full sync) measured in the same run, as a client
//    without a writer thread would pay.
// 2. Frame time of a headless world doing some work every frame, with and without one analytics
//    event per frame. The two run in alternating blocks so drift in the machine hits both alike;
//    the goal compares the medians.

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "BenchGoals.h"
#include "platform/Analytics.h"
#include "platform/World.h"

namespace {

namespace fs = std::filesystem;
using lootvale::platform::Analytics;
using lootvale::platform::ProgressionStatus;
using Clock = std::chrono::steady_clock;

constexpr int kEvents = 10'000;
constexpr int kBaselineInserts = 300;
constexpr int kWorkers = 200;
constexpr int kBlocks = 20;  // per mode, alternating
constexpr int kFramesPerBlock = 250;
constexpr int kWarmUpFrames = 200;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Names as the game sends them: a level and, for an end, its play time.
struct Names {
    std::vector<std::string> levels, times;
    Names() {
        for (int i = 0; i < 50; ++i) levels.push_back("Level_" + std::to_string(i + 1));
        for (int i = 0; i < 50; ++i) times.push_back("PlayTime_" + std::to_string(i * 7));
    }
};

// A plain insert of the same row, each its own transaction.
double PlainInsertMedianMicros(const fs::path& file, const Names& names) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    sqlite3_exec(
        db,
        "CREATE TABLE events(id INTEGER PRIMARY KEY, session TEXT NOT NULL, seq INTEGER NOT NULL, "
        "time_ms INTEGER NOT NULL, kind TEXT NOT NULL, status TEXT NOT NULL, progression01 TEXT NOT NULL, "
        "progression02 TEXT, UNIQUE(session, seq))",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO events(session, seq, time_ms, kind, status, progression01, progression02) "
        "VALUES(?1, ?2, ?3, 'progression', ?4, ?5, ?6)",
        -1, &insert, nullptr);
    const std::string session(32, 'f');
    std::vector<double> samples;
    for (int i = 0; i < kBaselineInserts; ++i) {
        const std::string& level = names.levels[i % names.levels.size()];
        const std::string& time = names.times[i % names.times.size()];
        auto start = Clock::now();
        sqlite3_bind_text(insert, 1, session.data(), static_cast<int>(session.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insert, 2, i + 1);
        sqlite3_bind_int64(insert, 3, 1'800'000'000'000 + i);
        sqlite3_bind_text(insert, 4, "complete", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, level.data(), static_cast<int>(level.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 6, time.data(), static_cast<int>(time.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        samples.push_back(Micros(Clock::now() - start));
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return Median(samples);
}

// Some work per frame: a few particles integrated and damped, as a fight moves its actors.
class Worker : public lootvale::platform::Component {
public:
    float x[32] = {}, v[32] = {};
    void OnUpdate() override {
        const float dt = GetWorld().Clock().deltaTime;
        for (int k = 0; k < 8; ++k)
            for (int i = 0; i < 32; ++i) {
                v[i] += (std::sin(x[i] + static_cast<float>(i)) - 0.1f * v[i]) * dt;
                x[i] += v[i] * dt;
            }
    }
};

// One progression event per frame while `on`: a start, then an end with its play time.
class Reporter : public lootvale::platform::Component {
public:
    const Names* names = nullptr;
    bool on = false;
    int n = 0;
    void OnUpdate() override {
        if (!on) return;
        auto& analytics = GetWorld().Service<Analytics>();
        const std::string& level = names->levels[(n / 2) % names->levels.size()];
        if (n % 2 == 0)
            analytics.AddProgressionEvent(ProgressionStatus::Start, level);
        else
            analytics.AddProgressionEvent(ProgressionStatus::Complete, level,
                                          names->times[n % names->times.size()]);
        ++n;
    }
};

}  // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "lootvale-bench-analytics-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    const Names names;

    // ---- 1. appending events --------------------------------------------------------------------
    std::vector<double> eventMicros;
    eventMicros.reserve(kEvents);
    double storeAllMs = 0;
    uint64_t allocations = 0;
    bool stored = false;
    {
        Analytics analytics(dir / "events.db");
        analytics.Initialize();
        analytics.Flush();  // opened and the table made before timing
        const auto all = Clock::now();
        const uint64_t allocationsBefore = lootvale::bench::Allocations();
        for (int i = 0; i < kEvents; ++i) {
            const std::string& level = names.levels[(i / 2) % names.levels.size()];
            auto start = Clock::now();
            if (i % 2 == 0)
                analytics.AddProgressionEvent(ProgressionStatus::Start, level);
            else
                analytics.AddProgressionEvent(ProgressionStatus::Complete, level,
                                              names.times[i % names.times.size()]);
            eventMicros.push_back(Micros(Clock::now() - start));
        }
        // Counted on every thread: the writer's allocations are in here too.
        allocations = lootvale::bench::Allocations() - allocationsBefore;
        stored = analytics.Flush();
        storeAllMs = Micros(Clock::now() - all) / 1000.0;
    }
    const size_t storedRows = Analytics::ReadQueue(dir / "events.db").events.size();
    const double eventMedian = Median(eventMicros);
    const double eventMax = *std::max_element(eventMicros.begin(), eventMicros.end());
    const double insertMedian = PlainInsertMedianMicros(dir / "plain.db", names);

    // ---- 2. frame time with and without one event per frame ----------------------------------------
    std::vector<double> withEvents, without;
    {
        lootvale::platform::WorldOptions options;
        options.dataDir = dir / "world";
        lootvale::platform::World world(options);
        for (int i = 0; i < kWorkers; ++i) world.CreateObject("Worker").AddComponent<Worker>();
        auto& reporter = world.CreateObject("Reporter").AddComponent<Reporter>();
        reporter.names = &names;
        world.Service<Analytics>().Initialize();
        world.Service<Analytics>().Flush();
        const float step = 1.0f / 60.0f;
        for (int f = 0; f < kWarmUpFrames; ++f) {
            reporter.on = f % 2 == 0;
            world.Step(step);
        }
        for (int block = 0; block < 2 * kBlocks; ++block) {
            reporter.on = block % 2 == 1;
            auto& samples = reporter.on ? withEvents : without;
            for (int f = 0; f < kFramesPerBlock; ++f) {
                auto start = Clock::now();
                world.Step(step);
                samples.push_back(Micros(Clock::now() - start));
            }
        }
        world.Service<Analytics>().Flush();
    }
    fs::remove_all(dir);

    const double withMedian = Median(withEvents);
    const double withoutMedian = Median(without);
    const double overhead = withoutMedian > 0 ? withMedian / withoutMedian : 0.0;
    const double perInsert = insertMedian > 0 ? eventMedian / insertMedian : 0.0;

    std::printf("analytics: %d progression events appended\n", kEvents);
    std::printf("  AddProgressionEvent median   %10.3f us (max %.1f us)\n", eventMedian, eventMax);
    std::printf("  plain insert, autocommit     %10.3f us (baseline, median of %d)\n", insertMedian,
                kBaselineInserts);
    std::printf("  all %d stored after          %10.1f ms (%zu rows read back)\n", kEvents, storeAllMs,
                storedRows);
    std::printf("  frame, %d workers            %10.3f us median without events\n", kWorkers, withoutMedian);
    std::printf("  frame, 1 event per frame     %10.3f us median\n", withMedian);
    std::printf("INFO analytics_allocations_per_event %.2f (both threads)\n",
                static_cast<double>(allocations) / kEvents);
    std::printf("INFO analytics_insert_to_event_ratio %.1f x (plain insert / event)\n",
                eventMedian > 0 ? insertMedian / eventMedian : 0.0);

    lootvale::bench::ReportGoal("analytics_event_vs_plain_insert", perInsert, "x", "<=", 0.1);
    lootvale::bench::ReportGoal("analytics_events_stored", stored && storedRows == kEvents ? storedRows : 0,
                                "count", "==", kEvents);
    lootvale::bench::ReportGoal("analytics_frame_overhead", overhead, "x", "<=", 1.05);
    return 0;
}
