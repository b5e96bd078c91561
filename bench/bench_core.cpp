// Per-frame dispatch through the engine's real frame against a plain loop of virtual calls over the
// same number of objects, and heap allocations in steady-state frames.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "BenchGoals.h"
#include "platform/World.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kObjects = 10'000;
constexpr int kFrames = 300;

class Counter : public lootvale::platform::Component {
public:
    uint64_t ticks = 0;
    void OnUpdate() override { ++ticks; }
};

// The baseline: objects of the same size doing the same step through a real virtual call. The
// compiler sees this whole file and would otherwise inline the call (speculative
// devirtualisation), which the engine's loop, compiled elsewhere, cannot do.
struct Plain {
    virtual ~Plain() = default;
    virtual void Step() = 0;
};
struct PlainCounter : Plain {
    uint64_t ticks = 0;
    char payload[sizeof(Counter) - sizeof(void*) - sizeof(uint64_t)];
    [[gnu::noinline]] void Step() override { ++ticks; }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    using namespace lootvale;
    platform::World world;
    for (int i = 0; i < kObjects; ++i) world.CreateObject("C" + std::to_string(i)).AddComponent<Counter>();
    // Objects are allocated the way the engine allocates them: one at a time, interleaved.
    std::vector<std::unique_ptr<Plain>> plain;
    for (int i = 0; i < kObjects; ++i) plain.push_back(std::make_unique<PlainCounter>());
    world.Step(3, 1.0f / 60.0f);  // first-frame steps done, lists settled

    std::vector<double> engineNs, plainNs;
    uint64_t allocations = 0;
    for (int f = 0; f < kFrames; ++f) {
        auto a0 = bench::Allocations();
        auto t0 = Clock::now();
        world.Step(1.0f / 60.0f);
        auto t1 = Clock::now();
        allocations += bench::Allocations() - a0;
        for (auto& p : plain) p->Step();
        auto t2 = Clock::now();
        engineNs.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / kObjects);
        plainNs.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count() / kObjects);
    }
    double engine = Median(engineNs), base = Median(plainNs);
    std::printf("per component per frame: engine %.2f ns, plain virtual loop %.2f ns\n", engine, base);
    bench::ReportGoal("core_dispatch_ratio", engine / base, "x", "<=", 1.5);
    bench::ReportGoal("core_steady_allocations_per_frame", static_cast<double>(allocations) / kFrames, "allocs", "==", 0);
    return 0;
}
