// A headless arena: one player with a sword among a crowd of enemies, half with melee weapons and
// half with crossbows, for 60 simulated seconds. The player walks a circle for four seconds and
// stands (and so fights) for four, as joystick play does; enemies that see it chase it and fight.
// Reports how many simulated seconds run per wall second and the heap allocations of frames in
// which no scene object is created or destroyed, for 200 enemies and, as the baseline of the same
// run, 20. Both are measured after the first 20 s of the fight: while the crowd first closes in,
// lists that grow with it (what a scan finds, the contacts of a frame, the colliders in one
// grid cell) reach their peak sizes once and allocate; from then on they keep their storage. The
// allocations of those first 20 s are printed as well.
// The enemies are the game's MeleeEnemy and LongRangeEnemy with their EnemyMover; they drop no loot.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <glm/geometric.hpp>

#include "AllocCounter.h"
#include "BenchGoals.h"
#include "characters/MovementsManager.h"
#include "characters/Player.h"
#include "characters/Vitality.h"
#include "combat/Attacker.h"
#include "game/GameModule.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "platform/Reflection.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/World.h"

namespace {

using namespace lootvale;
using Clock = std::chrono::steady_clock;

constexpr float kStep = 1.0f / 60.0f;
constexpr int kFrames = 60 * 60;
constexpr int kWarmUpFrames = 20 * 60;
constexpr int kPlayerLayer = 1;
constexpr int kEnemyLayer = 2;

// Steers the player like a joystick would: around a circle for four seconds, then still for four.
class ArenaPilot : public platform::Component {
public:
    void OnUpdate() override {
        auto* player = _player.Get();
        if (!player) {
            _player = GetComponent<core::player::Player>();
            return;
        }
        auto* mover = player->MovementsManager().Get();
        if (!mover) return;
        const double t = platform::Time::GameTime();
        glm::vec3 move{0, 0, 0};
        if (std::fmod(t, 8.0) < 4.0) move = glm::vec3(std::cos(t * 0.5), 0, std::sin(t * 0.5));
        mover->Move(move * platform::Time::DeltaTime());
    }

private:
    platform::Ref<core::player::Player> _player;
};

void RegisterArenaTypes() { platform::TypeRegistry::Component<ArenaPilot>("ArenaPilot"); }

void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Weapons, the crossbow bolt and two animation controllers whose attack clips call Launch.
std::filesystem::path MakeContent(const std::filesystem::path& root) {
    const auto c = root / "content";
    Write(c / "Resources/Bolt.json", R"({"template": {"name": "Bolt", "components": [
        {"type": "SphereCollider", "_radius": 0.15, "_isTrigger": true, "_moving": true},
        {"type": "EnemyProjectile", "_flyTime": 0.6}]}})");
    Write(c / "Resources/Weapons/Sword.json", R"({"asset": "WeaponTemplate", "id": 501, "_attackAnimationId": 0,
        "_type": "Melee", "_damage": 1, "_attackCooldown": 0.4})");
    Write(c / "Resources/Weapons/Claw.json", R"({"asset": "WeaponTemplate", "id": 901, "_attackAnimationId": 4,
        "_type": "Melee", "_damage": 1, "_attackCooldown": 1.0})");
    Write(c / "Resources/Weapons/Crossbow.json", R"({"asset": "WeaponTemplate", "id": 902, "_attackAnimationId": 4,
        "_type": "LongRange", "_projectile": "Bolt", "_damage": 1, "_attackCooldown": 1.5})");
    const char* controller = R"({"asset": "AnimatorController",
        "parameters": [{"name": "IsRun", "type": "Bool"}, {"name": "Impact", "type": "Trigger"},
                       {"name": "Death", "type": "Trigger"}, {"name": "%s", "type": "Trigger"}],
        "defaultState": "Idle",
        "states": [{"name": "Idle"}, {"name": "Run"}, {"name": "Attack", "clip": "Attack"}, {"name": "Dead"}],
        "transitions": [{"from": "*", "to": "Dead", "conditions": [{"parameter": "Death"}]},
                        {"from": "*", "to": "Attack", "conditions": [{"parameter": "%s"}]},
                        {"from": "Idle", "to": "Run", "conditions": [{"parameter": "IsRun"}]},
                        {"from": "Run", "to": "Idle", "conditions": [{"parameter": "IsRun", "equals": false}]},
                        {"from": "Attack", "to": "Idle", "exitTime": 1}],
        "clips": [{"name": "Attack", "duration": 0.4, "events": [{"time": 0.25, "method": "Launch"}]}]})";
    char text[2048];
    std::snprintf(text, sizeof text, controller, "SwordHit", "SwordHit");
    Write(c / "Resources/Anim/Hero.json", text);
    std::snprintf(text, sizeof text, controller, "EnemyAttack", "EnemyAttack");
    Write(c / "Resources/Anim/Enemy.json", text);
    return c;
}

std::string Num(float v) { return std::to_string(v); }

// One actor. Character and weapon holder precede the attacker, so its first scan and pass at
// creation already have the weapon and the character's companions.
std::string Actor(const std::string& name, int layer, glm::vec3 p, const std::string& character,
                  const std::string& characterFields, bool isPlayer,
                  int health, const std::string& weapon, unsigned mask, float scanPeriod, const std::string& anim,
                  const std::string& extra) {
    return R"({"name": ")" + name + R"(", "layer": )" + std::to_string(layer) + R"(, "position": [)" + Num(p.x) +
           ", 0, " + Num(p.z) + R"(], "components": [
          {"type": "CharacterBody", "_radius": 0.35, "_height": 1.8, "_center": [0, 0.9, 0]},
          {"type": "MovementsManager", "_speed": 2},
          {"type": "AnimationManager"},
          {"type": "Vitality", "_initializeHealth": )" +
           std::to_string(health) + (isPlayer ? R"(, "_isPlayer": true)" : "") + R"(},
          {"type": ")" + character + "\"" + characterFields + R"(},
          {"type": "EnemyWeaponManager", "CurrentWeaponTemplate": ")" +
           weapon + R"("},
          {"type": "Attacker", "attackLauncher": "Model:AttackLauncher", "_gunpoint": "Model/Gun",
           "_objectsMask": )" +
           std::to_string(mask) + R"(, "_listenFrequency": )" + Num(scanPeriod) + R"(, "_isListen": true}, )" + extra +
           R"(],
        "children": [{"name": "Model", "components": [{"type": "AttackLauncher"},
            {"type": "Animator", "_controller": ")" +
           anim + R"("}], "children": [{"name": "Gun", "position": [0, 1, 0.5]}]}]})";
}

std::string ArenaScene(int enemies) {
    std::string objects;
    for (int i = 0; i < enemies; ++i) {
        // Rings around the player, a few metres apart, evenly spread and a little shuffled.
        const float ring = 6.0f + 2.0f * static_cast<float>(i % 15);
        const float angle = static_cast<float>(i) * 2.399963f + platform::Random::Range(0.0f, 0.3f);
        const glm::vec3 p{ring * std::cos(angle), 0, ring * std::sin(angle)};
        const bool ranged = i % 2 == 1;
        objects += Actor("Enemy" + std::to_string(i), kEnemyLayer, p,
                         ranged ? "LongRangeEnemy" : "MeleeEnemy", R"(, "_disableTime": 2)", false, 3,
                         ranged ? "Weapons/Crossbow" : "Weapons/Claw", 1u << kPlayerLayer, 0.2f, "Anim/Enemy",
                         // Sight radius 15: enemies further away wait until the player comes by.
                         R"({"type": "ImpulseSource"}, {"type": "EnemyLootDropper"},
                            {"type": "EnemyMover", "_handleRadius": 15, "_objectsMask": )" +
                             std::to_string(1u << kPlayerLayer) + R"(, "_listenFrequency": 0.25, "_isListen": true})");
        objects += ",";
    }
    objects += Actor("Player", kPlayerLayer, {0, 0, 0}, "Player", "", true, 0, "Weapons/Sword", 1u << kEnemyLayer, 0.1f,
                     "Anim/Hero", R"({"type": "ArenaPilot"})");
    return R"({"objects": [)" + objects + "]}";
}

struct ArenaResult {
    double simSecondsPerWallSecond = 0;
    int quietFrames = 0;
    uint64_t quietAllocations = 0;
    uint64_t maxQuietAllocations = 0;
    uint64_t busyFrames = 0;
    int enemiesDead = 0;
    int playerHealth = 0;
    platform::Physics::Stats physics;
    // The first 20 s, shown so the growth to peak sizes is not hidden.
    int warmUpQuietFrames = 0;
    uint64_t warmUpQuietAllocations = 0;
};

ArenaResult RunArena(int enemies, const std::filesystem::path& content, const std::filesystem::path& data) {
    std::filesystem::remove_all(data);
    platform::Random::Seed(7);
    platform::WorldOptions options;
    options.contentDir = content;
    options.dataDir = data;
    options.seed = 7;
    options.wallClockStart = 1'800'000'000.0;
    platform::World world(options);
    // The player must outlast the minute: its health is the stored maximum.
    world.GetSettings().SetInt("PlayerHealth", 1'000'000);
    world.LoadSceneFromJson(ArenaScene(enemies), "arena.json", "Arena");
    world.Step(3, kStep);  // first-frame steps done, lists settled

    ArenaResult r;
    for (int f = 0; f < kWarmUpFrames; ++f) {  // the crowd gathers round the player
        const size_t objects = world.LiveObjectCount();
        const uint64_t a0 = bench::Allocations();
        world.Step(kStep);
        if (world.LiveObjectCount() == objects) {
            ++r.warmUpQuietFrames;
            r.warmUpQuietAllocations += bench::Allocations() - a0;
        }
    }
    world.GetSettings().Flush();  // the setup's write is committed, its writer thread idle

    double wall = 0;
    world.Service<platform::Physics>().ResetStats();
    for (int f = 0; f < kFrames; ++f) {
        const size_t objects = world.LiveObjectCount();
        const uint64_t a0 = bench::Allocations();
        const auto t0 = Clock::now();
        world.Step(kStep);
        wall += std::chrono::duration<double>(Clock::now() - t0).count();
        const uint64_t allocs = bench::Allocations() - a0;
        if (world.LiveObjectCount() == objects) {
            ++r.quietFrames;
            r.quietAllocations += allocs;
            r.maxQuietAllocations = std::max(r.maxQuietAllocations, allocs);
            if (allocs) ++r.busyFrames;
        }
    }
    r.simSecondsPerWallSecond = kFrames * kStep / wall;
    r.physics = world.Service<platform::Physics>().GetStats();
    for (int i = 0; i < enemies; ++i) {
        auto* o = world.FindObject("Enemy" + std::to_string(i));
        if (o && !o->GetComponent<core::character::Vitality>()->IsAlive()) ++r.enemiesDead;
    }
    if (auto* p = world.FindObject("Player")) r.playerHealth = p->GetComponent<core::character::Vitality>()->Health();
    return r;
}

void Print(int enemies, const ArenaResult& r) {
    std::printf("arena %3d enemies: %.1f simulated s per wall s; quiet frames %d, allocations in them %llu "
                "(mean %.3f, max %llu, %llu frames allocating); enemies dead %d, player health %d\n",
                enemies, r.simSecondsPerWallSecond, r.quietFrames, static_cast<unsigned long long>(r.quietAllocations),
                r.quietFrames ? static_cast<double>(r.quietAllocations) / r.quietFrames : 0.0,
                static_cast<unsigned long long>(r.maxQuietAllocations), static_cast<unsigned long long>(r.busyFrames),
                r.enemiesDead, r.playerHealth);
    std::printf("  first 20 s (not in the figures above): quiet frames %d, allocations in them %llu\n",
                r.warmUpQuietFrames, static_cast<unsigned long long>(r.warmUpQuietAllocations));
    const auto& p = r.physics;
    const double frames = p.frames ? static_cast<double>(p.frames) : 1.0;
    std::printf("  per frame: %.0f movers, %.1f trigger pairs, %.1f move pairs, %.1f shape tests (%.1f ruled out "
                "before Bullet), %.1f sphere scans testing %.1f colliders, %.1f placements copied\n",
                p.movers / frames, p.triggerPairs / frames, p.movePairs / frames, p.exactTests / frames,
                p.culledTests / frames, p.overlapQueries / frames, p.overlapCandidates / frames, p.copied / frames);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    game::RegisterGameTypes();
    RegisterArenaTypes();
    const auto root = std::filesystem::temp_directory_path() / ("lootvale-bench-arena-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    const auto content = MakeContent(root);

    // `bench_arena N` runs one arena of N enemies only (for profiling).
    if (argc > 1) {
        const int n = std::max(1, std::atoi(argv[1]));
        Print(n, RunArena(n, content, root / "data"));
        std::filesystem::remove_all(root);
        return 0;
    }
    const ArenaResult small = RunArena(20, content, root / "data20");
    Print(20, small);
    const ArenaResult large = RunArena(200, content, root / "data200");
    Print(200, large);
    std::printf("cost of 200 enemies over 20: %.2fx per simulated second\n",
                small.simSecondsPerWallSecond / large.simSecondsPerWallSecond);

    bench::ReportGoal("arena200_sim_seconds_per_wall_second", large.simSecondsPerWallSecond, "x", ">=", 60);
    bench::ReportGoal("arena200_quiet_frame_allocations_after_20s",
                      large.quietFrames ? static_cast<double>(large.quietAllocations) / large.quietFrames : 0.0,
                      "allocs/frame", "==", 0);
    std::filesystem::remove_all(root);
    return 0;
}
