/*
 * Runs coroutines frame by frame in a test world and checks on which frame each kind of wait lets
 * go. The tests start bodies from Runner through StartRoutine, move the clock with Step, and
 * compare the log, whose entries carry the frame count at the moment the body ran. The clock
 * begins at frame 0 and a step adds one frame of a sixtieth of a second, so an expected frame is
 * the waited seconds times 60, rounded up. Later tests end routines by handle, deactivation and
 * destruction, and start hundreds at once.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

using lootvale::testing::TestWorld;

class Runner : public Component {
public:
    std::vector<std::string> log;
    bool flag = true;

    Routine Waits(float seconds) {
        log.push_back("start");
        co_await WaitSeconds{seconds};
        log.push_back("after " + std::to_string(GetWorld().Clock().frameCount));
    }
    Routine EveryFrame() {
        for (;;) {
            // The entry is written before the wait, so one is added inside StartRoutine and one
            // more on each later frame: started on frame 0 and stepped twice, it leaves tick 0,
            // tick 1 and tick 2.
            log.push_back("tick " + std::to_string(GetWorld().Clock().frameCount));
            co_await NextFrame{};
        }
    }
    Routine WhileFlag() {
        // The lambda reads flag anew each time it is asked, so a test can release the routine by
        // clearing the field between steps.
        co_await WaitWhile{[this] { return flag; }};
        log.push_back("released " + std::to_string(GetWorld().Clock().frameCount));
    }
    Routine Real(float seconds) {
        co_await WaitRealSeconds{seconds};
        log.push_back("real " + std::to_string(GetWorld().Clock().frameCount));
    }
    Routine Child() {
        co_await WaitSeconds{0.05f};
        log.push_back("child done " + std::to_string(GetWorld().Clock().frameCount));
    }
    Routine Parent() {
        // The child's 0.05 seconds are three frames, so it ends on frame 3; the parent goes on one
        // frame later, on frame 4.
        co_await Child();
        log.push_back("parent resumed " + std::to_string(GetWorld().Clock().frameCount));
    }
    // Starts many others from inside itself and from inside a wait's condition, so the list of
    // routines grows (and moves) while this one runs or is being asked.
    Routine Spawner(int count) {
        for (int i = 0; i < count; ++i) StartRoutine(Waits(0.05f));
        co_await WaitUntil{[this, count] {
            for (int i = 0; i < count; ++i) StartRoutine(Waits(0.05f));
            return true;
        }};
        log.push_back("spawner resumed " + std::to_string(GetWorld().Clock().frameCount));
        co_await WaitSeconds{0.05f};
        log.push_back("spawner done " + std::to_string(GetWorld().Clock().frameCount));
    }
};

struct RoutineFixture : ::testing::Test {
    TestWorld w;
    // Members are initialised in the order declared: the world must exist before the object, and
    // the object before its component.
    SceneObject& obj = w->CreateObject("R");
    Runner& r = obj.AddComponent<Runner>();
};

TEST_F(RoutineFixture, RunsToFirstWaitBeforeStartReturns) {
    r.StartRoutine(r.Waits(1.0f));
    EXPECT_EQ(r.log, (std::vector<std::string>{"start"}));
}

struct WaitCase {
    float seconds;
    uint64_t resumeFrame;  // at 60 frames a second
};

class RoutineWaits : public RoutineFixture, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaits, ResumeOnTheFrameTheTimeIsUp) {
    r.StartRoutine(r.Waits(GetParam().seconds));
    w.Step(120);
    // Asserted, since the next line reads the second entry and a routine that never resumed leaves
    // just one.
    ASSERT_EQ(r.log.size(), 2u);
    EXPECT_EQ(r.log[1], "after " + std::to_string(GetParam().resumeFrame));
}

// A wait of zero seconds still waits one frame.
INSTANTIATE_TEST_SUITE_P(Table, RoutineWaits,
                         ::testing::Values(WaitCase{0.0f, 1}, WaitCase{1.0f / 60.0f, 1}, WaitCase{0.5f, 30},
                                           WaitCase{1.0f, 60}, WaitCase{1.01f, 61}));

TEST_F(RoutineFixture, GameTimeWaitsStallAtTimeScaleZeroRealTimeDoNot) {
    w->SetTimeScale(0);
    r.StartRoutine(r.Waits(0.5f));
    r.StartRoutine(r.Real(0.5f));
    w.Step(60);
    // Half a real second is up at frame 30, while the game-time wait makes no progress and leaves
    // only its start entry.
    EXPECT_EQ(r.log, (std::vector<std::string>{"start", "real 30"}));
}

TEST_F(RoutineFixture, StopByHandleAndDeactivationEndRoutines) {
    auto ticking = r.StartRoutine(r.EveryFrame());
    w.Step(2);
    r.StopRoutine(ticking);
    EXPECT_FALSE(r.IsRunning(ticking));
    w.Step(2);
    EXPECT_EQ(r.log, (std::vector<std::string>{"tick 0", "tick 1", "tick 2"}));

    r.log.clear();
    auto again = r.StartRoutine(r.EveryFrame());
    obj.SetActive(false);
    obj.SetActive(true);
    w.Step(3);
    EXPECT_FALSE(r.IsRunning(again));
    EXPECT_EQ(r.log, (std::vector<std::string>{"tick 4"}));  // only the run inside StartRoutine

    // Stopped once, a component's later routines are stopped by a later switch-off too.
    r.log.clear();
    auto third = r.StartRoutine(r.EveryFrame());
    w.Step(1);
    obj.SetActive(false);
    w.Step(2);
    EXPECT_FALSE(r.IsRunning(third));
    EXPECT_EQ(r.log, (std::vector<std::string>{"tick 7", "tick 8"}));
}

TEST_F(RoutineFixture, InactiveObjectCannotStartARoutine) {
    obj.SetActive(false);
    // The handle is false, and the body does not even run up to its first wait, so the log stays
    // empty.
    EXPECT_FALSE(r.StartRoutine(r.EveryFrame()));
    EXPECT_TRUE(r.log.empty());
}

TEST_F(RoutineFixture, DestructionEndsRoutines) {
    auto ticking = r.StartRoutine(r.EveryFrame());
    auto* probe = &w->CreateObject("Probe");
    // r dies with its object, so a Runner on another object is needed to ask about the handle
    // afterwards.
    auto& watcher = probe->AddComponent<Runner>();
    w->Destroy(obj);
    w.Step(3);  // the runner is gone; its routine must not touch it (the sanitizer build checks)
    EXPECT_FALSE(watcher.IsRunning(ticking));
}

TEST_F(RoutineFixture, WaitWhileChecksFromTheNextFrame) {
    r.StartRoutine(r.WhileFlag());
    w.Step(3);
    r.flag = false;
    w.Step(1);
    EXPECT_EQ(r.log, (std::vector<std::string>{"released 4"}));
}

TEST_F(RoutineFixture, AwaitingAChildWaitsForItsEnd) {
    r.StartRoutine(r.Parent());
    w.Step(10);
    EXPECT_EQ(r.log, (std::vector<std::string>{"child done 3", "parent resumed 4"}));
}

TEST_F(RoutineFixture, RoutinesStartedWhileOthersRunOrAreAskedAllRunOnTime) {
    r.StartRoutine(r.Spawner(200));
    w.Step(10);
    auto count = [&](const std::string& entry) { return std::count(r.log.begin(), r.log.end(), entry); };
    EXPECT_EQ(count("start"), 400);
    // The first 200 waited from frame 0, the second 200 from frame 1 (the condition's frame).
    EXPECT_EQ(count("after 3"), 200);
    EXPECT_EQ(count("after 4"), 200);
    EXPECT_EQ(count("spawner resumed 1"), 1);
    EXPECT_EQ(count("spawner done 4"), 1);
}

}  // namespace
}  // namespace lootvale::platform
