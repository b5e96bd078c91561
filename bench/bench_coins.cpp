// 1,000 coins dropped at the hero's feet and collected in one scene: the whole road of a coin
// (drop flight, landing, pick-up scan, wallet, stored settings, flight into the hero) timed per
// coin, and the number of SQLite commits the settings make for it. The goal is at most one
// commit per frame however many coins a frame collects: all 1,000 land in the same frame.
//
// Baselines in the same run: the same scene stepped for as many frames without coins (frame
// overhead), and 1,000 direct AddCoins(1) calls (the wallet and settings part alone).
// Commits are counted with a commit hook installed on every SQLite connection the process opens.

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "BenchGoals.h"
#include "economy/Economy.h"
#include "game/GameModule.h"
#include "items/BaseItem.h"
#include "items/EnemyLootDropper.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Settings.h"
#include "platform/World.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace lootvale;

constexpr int kCoins = 1000;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kMaxFrames = 600;

std::atomic<long> gCommits{0};

int CountCommit(void*) {
    gCommits.fetch_add(1, std::memory_order_relaxed);
    return 0;  // let the commit go ahead
}

int HookConnection(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_commit_hook(db, CountCommit, nullptr);
    return SQLITE_OK;
}

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

void WriteContent(const fs::path& root) {
    Write(root / "layers.json", R"({"layers": ["Default", "Item", "Target"]})");
    Write(root / "build.json", R"({"scenes": ["Field"]})");
    Write(root / "Resources/Anim/Hero.json", R"({"asset": "AnimatorController",
        "parameters": [{"name": "IsRun", "type": "Bool"}, {"name": "SwordHit", "type": "Trigger"}],
        "states": [{"name": "Idle"}]})");
    Write(root / "Resources/Looks/Coin.json", R"({"template": {"name": "Look"}})");
    Write(root / "Resources/Items/Base/Coin.json",
          R"({"asset": "BaseItemData", "id": 1, "weaponId": 1, "type": "Coin", "view": "Looks/Coin"})");
    Write(root / "Resources/Items/Base/Sword.json",
          R"({"asset": "BaseItemData", "id": 501, "weaponId": 501, "type": "BaseItem", "view": "Looks/Coin"})");
    Write(root / "Resources/Weapons/Sword.json",
          R"({"asset": "WeaponTemplate", "id": 501, "_type": "Melee", "_damage": 1, "_attackCooldown": 0.5})");
    Write(root / "Resources/Drops/Coin.json", R"({"template": {"name": "Coin", "layer": "Item", "components": [
        {"type": "SphereCollider", "_isTrigger": true, "_radius": 0.25},
        {"type": "BaseItem", "_dropCurve": [[0, 0], [1, 1]], "_verticalCurve": [[0, 0], [0.5, 1], [1, 0]],
         "_heigh": 1, "_dropTime": 0.5, "_pickupCurve": [[0, 0.2], [1, 1]], "_pickUpTime": 0.5}]}})");
    Write(root / "scenes/Field.json", R"({"objects": [
      {"name": "Hero", "components": [
        {"type": "CharacterBody"}, {"type": "MovementsManager"}, {"type": "AnimationManager"},
        {"type": "Vitality", "_isPlayer": true},
        {"type": "Attacker", "attackLauncher": "Model:AttackLauncher", "_objectsMask": ["Target"], "_isListen": true},
        {"type": "Player"}, {"type": "Economy"}, {"type": "Inventory"},
        {"type": "PlayersWeaponManager", "CurrentWeaponTemplate": "Weapons/Sword", "_weaponTemplates": ["Weapons/Sword"]},
        {"type": "ItemsCollector", "_handleRadius": 2.5, "_objectsMask": ["Item"], "_isListen": true}],
       "children": [{"name": "Model", "components": [{"type": "Animator", "_controller": "Anim/Hero"}, {"type": "AttackLauncher"}]}]},
      {"name": "Dropped", "components": [{"type": "DroppedItemsParent"}]},
      {"name": "Dropper", "components": [{"type": "EnemyLootDropper", "_spawnRadius": 1.5, "_baseItem": "Drops/Coin",
        "dropDatas": [{"_items": ["Items/Base/Coin"], "_minItemsAmount": 999, "_maxItemsAmount": 999}]}]}]})");
}

int StoredCoins(const fs::path& db) {
    sqlite3* c = nullptr;
    int value = -1;
    if (sqlite3_open_v2(db.c_str(), &c, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(c, "SELECT value FROM settings WHERE key = '_coins'", -1, &q, nullptr) == SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW)
            value = sqlite3_column_int(q, 0);
        sqlite3_finalize(q);
    }
    sqlite3_close(c);
    return value;
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("lootvale-bench-coins-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    WriteContent(dir / "content");
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(HookConnection));

    game::RegisterGameTypes();
    platform::Random::Seed(7);
    platform::WorldOptions options;
    options.contentDir = dir / "content";
    options.dataDir = dir / "data";
    options.seed = 7;
    double perCoinMicros = 0, baselineFrameMicros = 0, walletPerCoinMicros = 0;
    long maxCommitsInAFrame = 0, framesWithCommits = 0, pathCommits = 0;
    int frames = 0, coinsInBusiestFrame = 0, balance = 0, stored = -1;
    fs::path dbFile;
    {
        platform::World world(options);
        world.LoadSceneNow("Field");
        world.Step(40, kStep);  // past the bag's delayed load
        world.GetSettings().Flush();
        dbFile = world.GetSettings().File();
        auto& wallet = *world.FindObject("Hero")->GetComponent<core::player::Economy>();
        auto& dropper = *world.FindObject("Dropper")->GetComponent<core::containers::EnemyLootDropper>();

        // The whole road, frame by frame; only the drop and the frames are timed. Flushing after each
        // frame (untimed) ties every commit to the frame whose writes it carries.
        const long commitsBefore = gCommits.load();
        auto start = Clock::now();
        dropper.Drop();
        Clock::duration timed = Clock::now() - start;
        const size_t dropped = world.FindAll<core::items::BaseItem>().size();
        while (frames < kMaxFrames) {
            const int coinsBefore = wallet.Coins();
            start = Clock::now();
            world.Step(kStep);
            timed += Clock::now() - start;
            ++frames;
            coinsInBusiestFrame = std::max(coinsInBusiestFrame, wallet.Coins() - coinsBefore);
            const long before = gCommits.load();
            world.GetSettings().Flush();
            const long made = gCommits.load() - before;
            maxCommitsInAFrame = std::max(maxCommitsInAFrame, made);
            if (made > 0) ++framesWithCommits;
            if (world.FindAll<core::items::BaseItem>().empty()) break;
        }
        pathCommits = gCommits.load() - commitsBefore;
        balance = wallet.Coins();
        perCoinMicros = Micros(timed) / kCoins;
        std::printf("coins: %zu dropped, %d collected over %d frames (%d in the busiest frame)\n", dropped, balance,
                    frames, coinsInBusiestFrame);

        // Baseline 1: as many frames of the same scene without coins.
        start = Clock::now();
        for (int i = 0; i < frames; ++i) world.Step(kStep);
        baselineFrameMicros = Micros(Clock::now() - start) / frames;

        // Baseline 2: the wallet and settings part alone, in one frame.
        start = Clock::now();
        for (int i = 0; i < kCoins; ++i) wallet.AddCoins(1);
        walletPerCoinMicros = Micros(Clock::now() - start) / kCoins;
        world.Step(kStep);
        world.GetSettings().Flush();
        sqlite3_reset_auto_extension();
        stored = StoredCoins(dbFile);
    }
    fs::remove_all(dir);

    const double pathFrameMicros = perCoinMicros * kCoins / std::max(frames, 1);
    std::printf("  whole road per coin      %10.3f us\n", perCoinMicros);
    std::printf("  wallet + settings alone  %10.3f us per coin (baseline)\n", walletPerCoinMicros);
    std::printf("  frame with coins         %10.3f us (mean over the road)\n", pathFrameMicros);
    std::printf("  frame without coins      %10.3f us (baseline)\n", baselineFrameMicros);
    std::printf("  SQLite commits           %10ld over %d frames, %ld frames with a commit\n", pathCommits, frames,
                framesWithCommits);
    std::printf("INFO coins_road_to_wallet_ratio %.1f x (whole road per coin / AddCoins alone)\n",
                walletPerCoinMicros > 0 ? perCoinMicros / walletPerCoinMicros : 0.0);
    std::printf("INFO coins_frame_cost_ratio %.1f x (frame with 1000 coins in flight / empty frame)\n",
                baselineFrameMicros > 0 ? pathFrameMicros / baselineFrameMicros : 0.0);
    std::printf("INFO coins_collected_in_busiest_frame %d\n", coinsInBusiestFrame);
    std::printf("INFO coins_wall_time_per_coin %.3f us\n", perCoinMicros);

    bench::ReportGoal("coins_collected", balance, "coins", "==", kCoins);
    bench::ReportGoal("coins_stored_balance", stored, "coins", "==", 2 * kCoins);
    // The hook must have seen the road's commit, or the count above proves nothing.
    bench::ReportGoal("coins_sqlite_commits_seen", static_cast<double>(pathCommits), "commits", ">=", 1);
    bench::ReportGoal("coins_sqlite_commits_per_frame_max", static_cast<double>(maxCommitsInAFrame), "commits", "<=", 1);
    return 0;
}
