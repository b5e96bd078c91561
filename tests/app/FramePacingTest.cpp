#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/FramePacing.h"

namespace lootvale::app {
namespace {

constexpr double kHz60 = 1.0 / 60.0;

struct StepCase {
    const char* name;
    double refresh;
    double measured;
    FrameEvents events;
    double want;
};

TEST(FramePacingTest, OneFrameStepsFollowTheRules) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const StepCase cases[] = {
        {"a plain frame without vsync is fed as measured", 0, 0.021, {}, 0.021},
        {"a long pause is clamped", 0, 3.5, {}, 0.1},
        {"exactly the limit passes", 0, 0.1, {}, 0.1},
        {"the frame after a load gets one nominal step", 0, 2.7, {.loaded = true}, kHz60},
        {"the frame after a load with vsync gets one refresh", 1.0 / 144, 2.7, {.loaded = true}, 1.0 / 144},
        {"the frame after a resume gets one nominal step", 0, 0.1, {.resumed = true}, kHz60},
        {"a short load is not fed either", 0, 0.05, {.loaded = true}, kHz60},
        {"vsync jitter rounds to the refresh", kHz60, 0.0158, {}, kHz60},
        {"a missed refresh is two refreshes", kHz60, 0.0329, {}, 2 * kHz60},
        {"with vsync, a stall is still clamped", kHz60, 0.5, {}, 0.1},
        {"a frame far under a refresh is not rounded up", kHz60, 0.002, {}, 0.002},
        {"a clock going backwards counts as nominal", 0, -0.3, {}, kHz60},
        {"a broken clock counts as nominal", kHz60, nan, {}, kHz60},
    };
    PacingPolicy policy;
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        policy.refreshPeriod = c.refresh;
        FrameStep s = NextStep(policy, {}, c.measured, c.events);
        EXPECT_NEAR(s.step, c.want, 1e-9);
        EXPECT_LE(s.step, policy.maxStep);
    }
}

TEST(FramePacingTest, VsyncJitterGivesEvenStepsAndLosesNoTime) {
    PacingPolicy policy;
    policy.refreshPeriod = kHz60;
    // A 60 Hz display measured through a noisy clock: each frame is off by up to 1.5 ms, and the
    // noise sums to nothing over the run.
    const double noise[] = {0.0011, -0.0009, 0.0015, -0.0015, -0.0004, 0.0004, 0.0, -0.0012, 0.0012, 0.0};
    PacingState state;
    double fed = 0, measured = 0;
    for (int round = 0; round < 30; ++round) {
        for (double n : noise) {
            FrameStep s = NextStep(policy, state, kHz60 + n, {});
            EXPECT_NEAR(s.step, kHz60, 1e-9) << "every step is one refresh";
            fed += s.step;
            measured += kHz60 + n;
            state = s.next;
        }
    }
    EXPECT_NEAR(fed, measured, kHz60) << "the rounding is carried, not lost";
}

TEST(FramePacingTest, LoadAndPauseDropWhatWasCarried) {
    PacingPolicy policy;
    policy.refreshPeriod = kHz60;
    FrameStep s = NextStep(policy, {}, 0.0158, {});
    ASSERT_NE(s.next.carry, 0.0);
    for (FrameEvents e : {FrameEvents{.loaded = true}, FrameEvents{.resumed = true}}) {
        FrameStep after = NextStep(policy, s.next, 1.9, e);
        EXPECT_NEAR(after.step, kHz60, 1e-9);
        EXPECT_EQ(after.next.carry, 0.0);
    }
    FrameStep stalled = NextStep(policy, s.next, 0.7, {});
    EXPECT_EQ(stalled.step, 0.1);
    EXPECT_EQ(stalled.next.carry, 0.0) << "what the clamp cut off is not fed later";
}

TEST(FramePacingTest, PauseThenResumeFeedsNoTimeAway) {
    // The loop while the window is minimised: frames a tenth of a second apart, then focus
    // comes back after a long wait. Game time stands still while paused (time scale 0); the first
    // frame back must not carry the wait.
    PacingPolicy policy;
    PacingState state;
    double fedWhilePaused = 0;
    for (int i = 0; i < 20; ++i) {
        FrameStep s = NextStep(policy, state, 0.1003, {});
        EXPECT_LE(s.step, policy.maxStep);
        fedWhilePaused += s.step;
        state = s.next;
    }
    EXPECT_NEAR(fedWhilePaused, 20 * policy.maxStep, 1e-9) << "each frame clamped, nothing carried";
    FrameStep back = NextStep(policy, state, 42.0, {.resumed = true});
    EXPECT_NEAR(back.step, kHz60, 1e-9);
}

TEST(FramePacingTest, LimiterKeepsAStepScheduleAndDoesNotRushAfterAStall) {
    const double p = kHz60;
    // On time: sleep what is left of the frame.
    LimiterStep a = NextDeadline(1.0, 1.005, p);
    EXPECT_NEAR(a.deadline, 1.0 + p, 1e-12);
    EXPECT_NEAR(a.sleep, 1.0 + p - 1.005, 1e-12);
    // Slightly late: no sleep, but the schedule stays, so the next frame makes up the lateness.
    LimiterStep b = NextDeadline(a.deadline, a.deadline + p + 0.004, p);
    EXPECT_EQ(b.sleep, 0.0);
    EXPECT_NEAR(b.deadline, 1.0 + 2 * p, 1e-12);
    // Far behind (a stall): start over from now rather than run frames back to back.
    LimiterStep c = NextDeadline(b.deadline, b.deadline + 0.5, p);
    EXPECT_EQ(c.sleep, 0.0);
    EXPECT_NEAR(c.deadline, b.deadline + 0.5, 1e-12);
    LimiterStep d = NextDeadline(c.deadline, c.deadline + 0.001, p);
    EXPECT_NEAR(d.sleep, p - 0.001, 1e-12);
}

TEST(FramePacingTest, VsyncThatDoesNotWaitIsDetected) {
    std::vector<double> paced(30, kHz60), ignored(30, 0.0007), few = {0.0007, 0.0007};
    paced[3] = 0.002;  // one quick frame does not change the verdict
    EXPECT_TRUE(VsyncPaces(paced, kHz60));
    EXPECT_FALSE(VsyncPaces(ignored, kHz60));
    EXPECT_TRUE(VsyncPaces(few, kHz60)) << "too few frames to tell";
}

}  // namespace
}  // namespace lootvale::app
