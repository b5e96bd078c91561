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

}  // namespace

int main() {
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
