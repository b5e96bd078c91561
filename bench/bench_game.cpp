// The whole game, headless, in the busiest dungeon of the shipped content: the autoplay bot fights
// through it (kills every enemy, breaks every container, picks up the loot) with the same input
// a person gives. The dungeon is made to hold 30 enemies with copies of its own enemy templates,
// and, for the scaling goal, ten times that. The hero is given health for an hour, so the run
// plays the whole dungeon rather than ending at a death; the bot still backs off from three
// enemies at once, which with ten times the crowd is most of the time.
//
// Timed: each frame's world step (logic, collision, animation; nothing is drawn headless), not
// the bot's thinking between frames; every run is played four times, the two sizes taking turns,
// and each frame keeps the lowest of its four times. Reported against the frame's game time (1/60 s):
//   game_sim_over_wall            game seconds per wall second over the 30-enemy run
//   game_frame_p99_over_median    the tail of that run's frames
//   game_10x_enemies_frame_cost   mean frame with 300 enemies over the mean with 30, over the
//                                 same stretch of play from the start of the dungeon, pooled over
//                                 seven starts of the hero (also printed: each start's ratio, and
//                                 the part of the first start's stretch before its first kill)
//
// Seven starts, because the crowd's play is chaotic: a hero starting a hair away (5 cm) fights a
// different fight, and one fight's 90 s can cost a quarter more or less than another's. The first
// start is the hero's own; the other six lie on a ring 5 cm around it, each played twice a size.
//
// `bench_game --plot FILE.png` also draws the 30-enemy run's frame times (docs/perf/frame_times.png),
// `--csv FILE` writes them out;
// `bench_game --enemies N [--seconds S] [--shift DX DZ]` plays one run of N enemies only, at most
// S game seconds, the hero's start moved by DX, DZ metres (for a profiler).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/gtc/constants.hpp>
#include <iostream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "BenchGoals.h"
#include "BusiestDungeon.h"
#include "FramePlot.h"
#include "app/Automation.h"
#include "app/Autoplay.h"
#include "game/GameModule.h"
#include "platform/Log.h"

namespace {

using namespace lootvale;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kFrameSeconds = 1.0 / 60.0;
// Plays of each size. Other work on the machine lands on a frame of one play and seldom on the
// same frame of the next, so each frame's lowest time of four is close to its cost alone; with
// two, the 30-enemy run's 99th percentile still moved by a fifth or more from one run to the next.
constexpr int kPlays = 4;
// The starts around the hero's own, for the scaling goal: the ring's radius (metres), how many lie
// on it, and the plays of each (the mean frame settles with fewer than the tail needs).
constexpr float kStartShift = 0.05f;
constexpr int kShiftedStarts = 6;
constexpr int kShiftedPlays = 2;

struct Run {
    std::vector<double> frameMicros;
    std::vector<int> enemiesAlive;  // after each frame, with --csv only
    double wallSeconds = 0;  // the whole run, the bot's thinking included
    int enemiesAtStart = 0;
    int enemiesLeft = 0;
    size_t allAliveFrames = 0;  // frames from the start with every enemy alive (with watchKills)
    std::string answer;
    bool ok = false;
};

bool g_countEnemies = false;  // --csv: also the living enemies after each frame (counted off the clock)

// Counting the living walks the whole scene, which disturbs the next frame's timing, so without
// --csv it is done only every kCountEvery frames and only until the first kill.
constexpr size_t kCountEvery = 30;

Run PlayOnce(const fs::path& content, const fs::path& data, const std::string& scene, double gameSeconds,
             bool watchKills = false, glm::vec2 heroShift = {0, 0}) {
    Run r;
    auto world = bench::OpenScene(content, data, scene, true, heroShift);
    r.enemiesAtStart = bench::LivingEnemies(*world);
    std::ostringstream quiet;
    app::Automation driver(*world);
    app::Autoplay bot(*world, driver, quiet);
    r.frameMicros.reserve(static_cast<size_t>(gameSeconds / kFrameSeconds) + 64);
    bool killSeen = !watchKills;
    bot.TimeFrames([&](double s) {
        r.frameMicros.push_back(s * 1e6);
        const size_t frames = r.frameMicros.size();
        int alive = -1;
        if (g_countEnemies || (!killSeen && frames % kCountEvery == 0)) alive = bench::LivingEnemies(*world);
        if (g_countEnemies) r.enemiesAlive.push_back(alive);
        if (!killSeen && alive >= 0) {
            if (alive < r.enemiesAtStart)
                killSeen = true;
            else
                r.allAliveFrames = frames;
        }
    });
    auto t0 = Clock::now();
    nlohmann::json answer = bot.Task("clear", gameSeconds);
    r.wallSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.answer = answer.dump();
    r.ok = answer.value("ok", false);
    r.enemiesLeft = bench::LivingEnemies(*world);
    bot.TimeFrames({});
    world->Quit();
    return r;
}

// A run and its repeat: it is the same game both times (same seed, same input), so each frame
// keeps the lower of its two times, which drops what other processes on the machine cost it. A
// repeat that plays differently (it should not) is left out.
Run Lower(Run first, const Run& second) {
    if (second.frameMicros.size() != first.frameMicros.size() || second.enemiesLeft != first.enemiesLeft) {
        std::printf("note: the repeat of the run played differently (%zu frames, not %zu); one run only\n",
                    second.frameMicros.size(), first.frameMicros.size());
        return first;
    }
    for (size_t i = 0; i < first.frameMicros.size(); ++i)
        first.frameMicros[i] = std::min(first.frameMicros[i], second.frameMicros[i]);
    first.wallSeconds = std::min(first.wallSeconds, second.wallSeconds);
    first.allAliveFrames = std::max(first.allAliveFrames, second.allAliveFrames);
    return first;
}

double Mean(const std::vector<double>& v, size_t count) {
    count = std::min(count, v.size());
    if (!count) return 0;
    return std::accumulate(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(count), 0.0) / static_cast<double>(count);
}

void Print(const char* label, const Run& r) {
    double median = bench::Percentile(r.frameMicros, 0.5), p99 = bench::Percentile(r.frameMicros, 0.99);
    double mean = Mean(r.frameMicros, r.frameMicros.size());
    double worst = r.frameMicros.empty() ? 0 : *std::max_element(r.frameMicros.begin(), r.frameMicros.end());
    std::printf("%s: %d enemies, %d left; %zu frames (%.1f game s) in %.2f wall s with the bot; frame mean %.1f us, "
                "median %.1f us, p99 %.1f us, worst %.1f us\n  bot: %s\n",
                label, r.enemiesAtStart, r.enemiesLeft, r.frameMicros.size(), r.frameMicros.size() * kFrameSeconds,
                r.wallSeconds, mean, median, p99, worst, r.answer.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    fs::path plot, csv;
    int onlyEnemies = 0;
    double onlySeconds = 600;
    glm::vec2 onlyShift{0, 0};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--plot" && i + 1 < argc) plot = argv[++i];
        else if (a == "--csv" && i + 1 < argc) csv = argv[++i];
        else if (a == "--enemies" && i + 1 < argc) onlyEnemies = std::atoi(argv[++i]);
        else if (a == "--seconds" && i + 1 < argc) onlySeconds = std::atof(argv[++i]);
        else if (a == "--shift" && i + 2 < argc) {
            onlyShift.x = static_cast<float>(std::atof(argv[++i]));
            onlyShift.y = static_cast<float>(std::atof(argv[++i]));
        } else {
            std::fprintf(stderr,
                         "usage: bench_game [--plot FILE.png] [--csv FILE] [--enemies N [--seconds S] "
                         "[--shift DX DZ]]\n");
            return 2;
        }
    }
    const fs::path source = LOOTVALE_SOURCE_CONTENT;
    const fs::path root = fs::temp_directory_path() / ("lootvale-bench-game-" + std::to_string(::getpid()));
    fs::remove_all(root);
    // Logged as a headless run logs: to a file and standard error.
    g_countEnemies = !csv.empty();
    bench::StderrToFile quiet(root / "stderr.log");
    platform::Log::Configure((root / "log").string(), false);
    game::RegisterGameTypes();

    bench::DungeonChoice busiest = bench::FindBusiestDungeon(source, root / "probe");
    if (busiest.scene.empty()) {
        std::printf("bench_game: no dungeon with enemies in %s\n", source.string().c_str());
        return 1;
    }
    std::printf("busiest dungeon: %s with %d enemies\n", busiest.scene.c_str(), busiest.enemies);

    std::string error;
    auto crowd = [&](int total) {
        fs::path c = bench::MakeCrowdedContent(source, root / ("c" + std::to_string(total)), busiest.scene, total, error);
        if (c.empty()) std::printf("bench_game: %s\n", error.c_str());
        return c;
    };
    if (onlyEnemies > 0) {
        fs::path c = crowd(std::max(onlyEnemies, busiest.enemies));
        if (c.empty()) return 1;
        Print("run", PlayOnce(c, root / "data", busiest.scene, onlySeconds, false, onlyShift));
        quiet.Restore();
        fs::remove_all(root);
        return 0;
    }

    const int base = std::max(30, busiest.enemies);
    fs::path small = crowd(base), large = crowd(base * 10);
    if (small.empty() || large.empty()) return 1;
    // The two sizes take turns (small, large, small, large, ...), so a slower spell of the machine
    // falls on both of them rather than on one size's runs.
    Run a = PlayOnce(small, root / "data1", busiest.scene, 900, true);
    // The 10x run plays the same stretch from the dungeon's start (at most a minute and a half).
    const double window = std::min(90.0, a.frameMicros.size() * kFrameSeconds);
    Run b = PlayOnce(large, root / "data10", busiest.scene, window);
    // How the tail settles as plays are added: what is left after the last is the game's own.
    std::string settling;
    auto note = [&](const Run& r) {
        const double m = bench::Percentile(r.frameMicros, 0.5);
        char text[32];
        std::snprintf(text, sizeof text, "%s%.2fx", settling.empty() ? "" : ", ",
                      m > 0 ? bench::Percentile(r.frameMicros, 0.99) / m : 0);
        settling += text;
    };
    note(a);
    for (int play = 1; play < kPlays; ++play) {
        a = Lower(std::move(a), PlayOnce(small, root / "data1", busiest.scene, 900));
        b = Lower(std::move(b), PlayOnce(large, root / "data10", busiest.scene, window));
        note(a);
    }
    Print("1x", a);
    Print("10x", b);
    const size_t frames = std::min(a.frameMicros.size(), b.frameMicros.size());

    const double total = std::accumulate(a.frameMicros.begin(), a.frameMicros.end(), 0.0) * 1e-6;
    const double median = bench::Percentile(a.frameMicros, 0.5), p99 = bench::Percentile(a.frameMicros, 0.99);
    const double meanA = Mean(a.frameMicros, frames), meanB = Mean(b.frameMicros, frames);
    std::printf("same %zu frames: mean %.1f us with %d enemies at the start, %.1f us with %d (%.1fx)\n",
                frames, meanA, a.enemiesAtStart, meanB, b.enemiesAtStart, meanA > 0 ? meanB / meanA : 0);
    // Over the whole stretch the 30-enemy run kills a good part of its enemies while the other keeps
    // nearly all of its 300. A check that this does not make the ratio: the frames where both still
    // have all of theirs, after the first second (the start-up steps of every object).
    const size_t alive = std::min(a.allAliveFrames, frames), settle = std::min<size_t>(60, alive);
    auto meanOf = [](const std::vector<double>& v, size_t from, size_t to) {
        if (to <= from) return 0.0;
        return std::accumulate(v.begin() + static_cast<std::ptrdiff_t>(from),
                               v.begin() + static_cast<std::ptrdiff_t>(to), 0.0) /
               static_cast<double>(to - from);
    };
    const double aliveA = meanOf(a.frameMicros, settle, alive), aliveB = meanOf(b.frameMicros, settle, alive);
    const double startA = meanOf(a.frameMicros, 0, alive), startB = meanOf(b.frameMicros, 0, alive);
    std::printf(
        "frames %zu-%zu, every enemy alive in both: mean %.1f us with %d enemies, %.1f us with %d (%.1fx; "
        "from the first frame %.1fx)\n",
        settle, alive, aliveA, a.enemiesAtStart, aliveB, b.enemiesAtStart, aliveA > 0 ? aliveB / aliveA : 0,
        startA > 0 ? startB / startA : 0);
    std::printf("1x p99 over the median after 1..%d plays: %s\n", kPlays, settling.c_str());

    // The same stretch from the other starts; the goal pools every start's frames.
    double sumA = meanA, sumB = meanB;
    std::printf("start 0 (the hero's own): %.1f us -> %.1f us (%.1fx), %d of %d enemies left\n", meanA, meanB,
                meanA > 0 ? meanB / meanA : 0, b.enemiesLeft, b.enemiesAtStart);
    for (int k = 0; k < kShiftedStarts; ++k) {
        const double angle = glm::two_pi<double>() * k / kShiftedStarts;
        const glm::vec2 shift = kStartShift * glm::vec2(std::cos(angle), std::sin(angle));
        Run sa, sb;
        for (int play = 0; play < kShiftedPlays; ++play) {
            Run pa = PlayOnce(small, root / "data1", busiest.scene, window, false, shift);
            Run pb = PlayOnce(large, root / "data10", busiest.scene, window, false, shift);
            sa = play ? Lower(std::move(sa), pa) : std::move(pa);
            sb = play ? Lower(std::move(sb), pb) : std::move(pb);
        }
        const size_t n = std::min(sa.frameMicros.size(), sb.frameMicros.size());
        const double ma = Mean(sa.frameMicros, n), mb = Mean(sb.frameMicros, n);
        sumA += ma;
        sumB += mb;
        std::printf("start %d (%+.3f, %+.3f m): %.1f us -> %.1f us (%.1fx), %d of %d enemies left\n", k + 1,
                    shift.x, shift.y, ma, mb, ma > 0 ? mb / ma : 0, sb.enemiesLeft, sb.enemiesAtStart);
    }
    const double pooled = sumA > 0 ? sumB / sumA : 0;
    std::printf("all %d starts: mean %.1f us -> %.1f us (%.1fx)\n", kShiftedStarts + 1,
                sumA / (kShiftedStarts + 1), sumB / (kShiftedStarts + 1), pooled);
    std::printf("whole run with the bot's thinking: %.1fx game time over wall time\n",
                a.frameMicros.size() * kFrameSeconds / a.wallSeconds);
    // The run's tail against its own median mixes two things: frames that cost more because more
    // enemies still live (the start) and frames slower than their neighbours (spikes). Apart:
    // each frame over the median of the two seconds around it.
    {
        std::vector<double> local;
        const size_t half = 60;
        for (size_t i = 0; i < a.frameMicros.size(); ++i) {
            size_t lo = i >= half ? i - half : 0, hi = std::min(a.frameMicros.size(), i + half);
            std::vector<double> around(a.frameMicros.begin() + static_cast<std::ptrdiff_t>(lo),
                                       a.frameMicros.begin() + static_cast<std::ptrdiff_t>(hi));
            std::nth_element(around.begin(), around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2), around.end());
            local.push_back(a.frameMicros[i] / around[around.size() / 2]);
        }
        size_t spikes = 0;
        for (double v : local) spikes += v > 2.0;
        std::printf("1x percentiles: p50 %.1f, p90 %.1f, p95 %.1f, p99 %.1f, p99.9 %.1f us; against the local median: "
                    "p99 %.2fx, %zu frames (%.2f%%) over 2x\n",
                    median, bench::Percentile(a.frameMicros, 0.9), bench::Percentile(a.frameMicros, 0.95), p99,
                    bench::Percentile(a.frameMicros, 0.999), bench::Percentile(local, 0.99), spikes,
                    100.0 * static_cast<double>(spikes) / static_cast<double>(local.size()));
    }

    if (!csv.empty()) {
        std::ofstream out(csv);
        out << "frame,micros,enemies_alive\n";
        for (size_t i = 0; i < a.frameMicros.size(); ++i)
            out << i << "," << a.frameMicros[i] << "," << (i < a.enemiesAlive.size() ? a.enemiesAlive[i] : -1) << "\n";
    }
    if (!plot.empty()) {
        bench::FramePlotInput in;
        in.frameMicros = a.frameMicros;
        in.frameSeconds = kFrameSeconds;
        in.median = median;
        in.p99 = p99;
        in.title = "frame time, " + std::to_string(a.enemiesAtStart) + " enemies, autoplay";
        for (auto& ch : in.title) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (bench::SaveFramePlot(plot, in, error))
            std::printf("plot written to %s\n", plot.string().c_str());
        else
            std::printf("bench_game: the plot could not be written: %s\n", error.c_str());
    }

    quiet.Restore();
    bench::ReportGoal("game_enemies_left_after_autoplay", a.enemiesLeft, "enemies", "==", 0);
    bench::ReportGoal("game_sim_over_wall", total > 0 ? a.frameMicros.size() * kFrameSeconds / total : 0, "x", ">=", 200);
    bench::ReportGoal("game_frame_p99_over_median", median > 0 ? p99 / median : 0, "x", "<=", 2);
    bench::ReportGoal("game_10x_enemies_frame_cost", pooled, "x", "<=", 12);
    fs::remove_all(root);
    return 0;
}
