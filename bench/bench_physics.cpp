// Collision at scale: N character bodies sweeping through a field of obstacles and trigger zones,
// and 2N sphere overlap queries, per frame, through the engine's real frame. The baseline is the
// same scene at 1,000 bodies measured in the same run; ten times the work should cost about ten
// times as much (a broadphase that scales), and the queries should allocate nothing.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "AllocCounter.h"
#include "BenchGoals.h"
#include "platform/CharacterBody.h"
#include "platform/Collider.h"
#include "platform/Physics.h"
#include "platform/World.h"

namespace {

using namespace lootvale::platform;

constexpr float kSpacing = 3.0f;  // bodies per area stays the same at every size
constexpr float kSpeed = 4.0f;    // units per second
constexpr float kQueryRadius = 2.0f;
constexpr int kWarmUpFrames = 5;

// The frame's cost is the processor time this thread spent in it: on a shared machine wall time
// also counts the time other processes held the core.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Walks its body round a small circle, so it keeps meeting obstacles, zones and neighbours.
class Wanderer : public Component {
public:
    float phase = 0;
    void OnUpdate() override {
        float dt = GetWorld().Clock().deltaTime;
        phase += dt * 1.3f;
        _body->Move(glm::vec3(std::cos(phase), 0, std::sin(phase)) * kSpeed * dt);
    }
    void OnCreate() override { _body = GetComponent<CharacterBody>(); }

private:
    Ref<CharacterBody> _body;
};

// Asks the overlap queries of the frame, counting what they find and what they allocate.
class Prober : public Component {
public:
    std::vector<glm::vec3> points;
    std::vector<Ref<Collider>> found;
    uint64_t hits = 0;
    uint64_t allocations = 0;
    bool counting = false;
    void OnUpdate() override {
        World& world = GetWorld();
        const uint64_t before = lootvale::bench::Allocations();
        for (const glm::vec3& p : points) {
            Physics::OverlapSphere(world, p, kQueryRadius, kAllLayers, found);
            hits += found.size();
        }
        if (counting) allocations += lootvale::bench::Allocations() - before;
    }
};

// One scene: N bodies, N/10 obstacles, N/20 trigger zones, 2N query points, warmed up.
class Field {
public:
    explicit Field(int bodies) : _world(std::make_unique<World>(WorldOptions{})) {
        World& world = *_world;
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(bodies))));
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) / static_cast<float>(1u << 24);
        };
        for (int i = 0; i < bodies; ++i) {
            glm::vec3 p((i % side) * kSpacing, 0, (i / side) * kSpacing);
            SceneObject& o = world.CreateObject("Body");
            o.GetTransform().SetPosition(p);
            o.AddComponent<CharacterBody>();
            o.AddComponent<Wanderer>().phase = next() * 6.28f;
            if (i % 10 == 0) {
                SceneObject& wall = world.CreateObject("Wall");
                wall.GetTransform().SetPosition(p + glm::vec3(kSpacing * 0.5f, 0, 0.7f));
                wall.AddComponent<BoxCollider>().SetSize({0.6f, 2, 0.6f});
            }
            if (i % 20 == 5) {
                SceneObject& zone = world.CreateObject("Zone");
                zone.GetTransform().SetPosition(p + glm::vec3(0, 0, kSpacing * 0.5f));
                auto& trigger = zone.AddComponent<SphereCollider>();
                trigger.SetRadius(1.0f);
                trigger.SetTrigger(true);
            }
        }
        _prober = &world.CreateObject("Prober").AddComponent<Prober>();
        const float extent = side * kSpacing;
        _prober->points.reserve(2 * bodies);
        for (int i = 0; i < 2 * bodies; ++i) _prober->points.push_back({next() * extent, 0, next() * extent});
        _prober->found.reserve(256);
        world.Step(kWarmUpFrames, kStep);
        _prober->counting = true;
        _prober->hits = 0;
    }

    void Frame() {
        const double start = ThreadCpuMs();
        _world->Step(kStep);
        _samples.push_back(ThreadCpuMs() - start);
    }

    double MedianMs() {
        std::sort(_samples.begin(), _samples.end());
        return _samples.empty() ? 0.0 : _samples[_samples.size() / 2];
    }
    uint64_t Hits() const { return _prober->hits; }
    uint64_t QueryAllocations() const { return _prober->allocations; }

private:
    static constexpr float kStep = 1.0f / 60.0f;
    std::unique_ptr<World> _world;
    Prober* _prober = nullptr;
    std::vector<double> _samples;
};

// A dungeon room as the game builds one: walls round a 24 x 24 floor and a few inside, rocks,
// breakable containers (a solid box and a standing trigger zone each), the hero with its two
// trigger areas and a handful of enemies with one each, all walking about.
class Room {
public:
    Room() : _world(std::make_unique<World>(WorldOptions{})) {
        World& world = *_world;
        auto box = [&](glm::vec3 p, glm::vec3 size) {
            SceneObject& o = world.CreateObject("Wall");
            o.GetTransform().SetPosition(p);
            o.AddComponent<BoxCollider>().SetSize(size);
        };
        auto sphere = [&](SceneObject& o, float radius) {
            auto& c = o.AddComponent<SphereCollider>();
            c.SetRadius(radius);
            c.SetTrigger(true);
        };
        box({12, 1, 0}, {24, 2, 0.5f});
        box({12, 1, 24}, {24, 2, 0.5f});
        box({0, 1, 12}, {0.5f, 2, 24});
        box({24, 1, 12}, {0.5f, 2, 24});
        box({8, 1, 8}, {6, 2, 0.5f});
        box({16, 1, 16}, {0.5f, 2, 6});
        box({6, 1, 18}, {4, 2, 0.5f});
        for (glm::vec3 p : {glm::vec3(4, 0.5f, 4), glm::vec3(20, 0.5f, 5), glm::vec3(19, 0.5f, 20), glm::vec3(11, 0.5f, 13)})
            box(p, {1.2f, 1, 1.2f});
        for (glm::vec3 p : {glm::vec3(3, 0.5f, 12), glm::vec3(21, 0.5f, 12), glm::vec3(12, 0.5f, 3), glm::vec3(12, 0.5f, 21)}) {
            SceneObject& crate = world.CreateObject("Crate");
            crate.GetTransform().SetPosition(p);
            crate.AddComponent<BoxCollider>().SetSize({1, 1, 1});
            sphere(crate, 1.2f);
        }
        uint32_t seed = 99;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) / static_cast<float>(1u << 24);
        };
        for (int i = 0; i < 9; ++i) {
            SceneObject& o = world.CreateObject(i == 0 ? "Hero" : "Enemy");
            o.GetTransform().SetPosition({3 + next() * 18, 0, 3 + next() * 18});
            o.AddComponent<CharacterBody>().SetCenter({0, 1, 0});
            o.AddComponent<Wanderer>().phase = next() * 6.28f;
            sphere(o, i == 0 ? 1.5f : 0.8f);
            if (i == 0) sphere(o, 2.5f);
        }
        for (const auto& c : world.FindAll<Collider>())
            if (Collider* collider = c.Get()) _colliders.push_back(collider);
        world.Step(kWarmUpFrames, kStep);
    }

    void Frame() { _world->Step(kStep); }
    World& Get() { return *_world; }
    const std::vector<Collider*>& Colliders() const { return _colliders; }

private:
    static constexpr float kStep = 1.0f / 60.0f;
    std::unique_ptr<World> _world;
    std::vector<Collider*> _colliders;
};

// Runs the given sphere scans once, in its first per-frame step.
class Scanner : public Component {
public:
    const std::vector<glm::vec3>* centers = nullptr;
    float radius = 0;
    double ms = 0;
    uint64_t hits = 0;
    void OnUpdate() override {
        if (!centers || ms > 0) return;
        std::vector<Ref<Collider>> found;
        found.reserve(64);
        const double start = ThreadCpuMs();
        for (const glm::vec3& p : *centers) {
            Physics::OverlapSphere(GetWorld(), p, radius, kAllLayers, found);
            hits += found.size();
        }
        ms = ThreadCpuMs() - start;
    }
};

// One detection scan as the game runs it (an enemy looking for the hero, radius 6.5), timed over
// many calls against a plain loop over the same colliders' boxes, both in thread CPU time.
struct ScanTiming {
    double scanUs = 0;
    double loopUs = 0;
    uint64_t scanHits = 0, loopHits = 0;
};

ScanTiming TimeScans(Room& room) {
    constexpr int kScans = 20'000;
    constexpr float kRadius = 6.5f;
    World& world = room.Get();
    std::vector<glm::vec3> centers;
    uint32_t seed = 7;
    for (int i = 0; i < kScans; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float x = 2 + 20 * ((seed >> 8) / static_cast<float>(1u << 24));
        seed = seed * 1664525u + 1013904223u;
        const float z = 2 + 20 * ((seed >> 8) / static_cast<float>(1u << 24));
        centers.push_back({x, 1, z});
    }
    ScanTiming t;
    // The scans run inside a frame, from a component's per-frame step, as the game's detection does.
    auto& scanner = world.CreateObject("Scanner").AddComponent<Scanner>();
    scanner.centers = &centers;
    scanner.radius = kRadius;
    world.Step(1.0f / 60.0f);
    t.scanUs = scanner.ms * 1e3 / kScans;
    t.scanHits = scanner.hits;
    // The baseline sees the same placements, read once up front (a loop over an array of boxes).
    std::vector<Bounds> boxes;
    for (Collider* c : room.Colliders()) boxes.push_back(c->WorldBounds());
    std::vector<const Bounds*> near;
    near.reserve(64);
    const double start = ThreadCpuMs();
    for (const glm::vec3& p : centers) {
        near.clear();
        for (const Bounds& b : boxes) {
            const glm::vec3 d = p - glm::clamp(p, b.min, b.max);
            if (glm::dot(d, d) <= kRadius * kRadius) near.push_back(&b);
        }
        t.loopHits += near.size();
    }
    t.loopUs = (ThreadCpuMs() - start) * 1e3 / kScans;
    return t;
}

}  // namespace

int main() {
    {
        Room room;
        Physics& physics = room.Get().Service<Physics>();
        physics.ResetStats();
        for (int i = 0; i < 600; ++i) room.Frame();
        const Physics::Stats& s = physics.GetStats();
        const double movers = s.movers ? static_cast<double>(s.movers) : 1.0;
        const double pairsPerMover = (s.triggerPairs + s.movePairs) / movers;
        std::printf("dungeon room: %zu colliders, %.1f moving; per moving object and frame %.2f trigger pairs, "
                    "%.2f move pairs; %llu pairs of standing colliders looked at\n",
                    room.Colliders().size(), movers / std::max<uint64_t>(1, s.frames), s.triggerPairs / movers,
                    s.movePairs / movers, static_cast<unsigned long long>(s.staticPairs));
        const ScanTiming scan = TimeScans(room);
        std::printf("dungeon room: detection scan %.3f us (%.2f hits), plain loop over every collider %.3f us "
                    "(%.2f boxes near), ratio %.2fx\n",
                    scan.scanUs, scan.scanHits / 20'000.0, scan.loopUs, scan.loopHits / 20'000.0,
                    scan.loopUs > 0 ? scan.scanUs / scan.loopUs : 0.0);
        std::printf("INFO physics_scan_vs_plain_loop %.2f\n", scan.loopUs > 0 ? scan.scanUs / scan.loopUs : 0.0);
        lootvale::bench::ReportGoal("physics_room_pairs_per_mover", pairsPerMover, "pairs", "<=", 2);
        lootvale::bench::ReportGoal("physics_room_static_pairs", static_cast<double>(s.staticPairs), "count", "==", 0);
        lootvale::bench::ReportGoal("physics_room_scan_us", scan.scanUs, "us", "<=", 8);
    }

    Field small(1'000);
    Field large(10'000);
    // Interleaved blocks, so both sizes see the same machine: a load spike hits both medians alike.
    for (int round = 0; round < 16; ++round) {
        for (int i = 0; i < 4; ++i) small.Frame();
        large.Frame();
    }
    const double smallMs = small.MedianMs(), largeMs = large.MedianMs();
    const double ratio = smallMs > 0 ? largeMs / smallMs : 0.0;

    std::printf("physics: bodies moving + 2x sphere queries per frame (median frame, thread CPU time)\n");
    std::printf("   1,000 bodies,  2,000 queries  %9.3f ms  (%llu hits)\n", smallMs,
                static_cast<unsigned long long>(small.Hits()));
    std::printf("  10,000 bodies, 20,000 queries  %9.3f ms  (%llu hits)\n", largeMs,
                static_cast<unsigned long long>(large.Hits()));
    std::printf("INFO physics_frame_1k_ms %.3f\n", smallMs);
    std::printf("INFO physics_frame_10k_ms %.3f\n", largeMs);

    lootvale::bench::ReportGoal("physics_scaling_10x", ratio, "x", "<=", 12);
    lootvale::bench::ReportGoal("physics_overlap_allocations",
                                static_cast<double>(small.QueryAllocations() + large.QueryAllocations()),
                                "count", "==", 0);
    return 0;
}
