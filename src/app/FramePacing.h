#pragma once
// How the windowed loop turns measured frame times into the steps it feeds the game, and how
// long it sleeps when the display does not pace it. Pure functions of their inputs, so the
// rules are tested without a clock or a window.

#include <span>

namespace lootvale::app {

struct PacingPolicy {
    double maxStep = 0.1;              // no step is longer: a stall must not become one giant step
    double nominalStep = 1.0 / 60.0;   // the step when the measured time says nothing about play
    double refreshPeriod = 0;          // seconds per refresh while vsync paces the frames; 0: it does not
};

// What happened between the previous frame and this one, as the loop saw it.
struct FrameEvents {
    bool loaded = false;   // the previous frame loaded a scene (or did other one-off slow work)
    bool resumed = false;  // the game was paused (no focus, minimised, in the background) and runs again
};

// Measured time not yet fed to the game, left over from rounding to whole refreshes.
struct PacingState {
    double carry = 0;
};

struct FrameStep {
    double step = 0;  // seconds to feed World::Step
    PacingState next;
};

// The step for a frame measured at `measured` seconds since the previous one:
// - after a load or a resume, one nominal step (a refresh when vsync paces): the loading time or
//   the time away is not game time;
// - otherwise, with vsync, the measured time rounded to whole refreshes, the rounding carried to
//   the next frame, so timer jitter does not show as uneven motion and no time is lost;
// - never more than maxStep; anything beyond it is dropped, not carried;
// - a negative or non-finite measurement (a clock gone wrong) counts as nominal.
FrameStep NextStep(const PacingPolicy& policy, const PacingState& state, double measured, FrameEvents events);

// When nothing waits for the display: the time to sleep after a frame so frames come every
// `period` seconds. `deadline` is when the frame just finished was due; `now` is the time now.
struct LimiterStep {
    double sleep = 0;     // seconds to sleep now (0 when late)
    double deadline = 0;  // when the next frame is due
};
// A frame more than one period late resets the schedule to now instead of rushing to catch up.
LimiterStep NextDeadline(double deadline, double now, double period);

// Whether frames measured while vsync was asked for show the display pacing them: some drivers
// accept a swap interval and then do not wait. True when the median frame takes at least half a
// refresh, and for too few samples to tell.
bool VsyncPaces(std::span<const double> frameTimes, double refreshPeriod);

}  // namespace lootvale::app
