/*
 * Turns measured frame times into game steps, schedules sleeps for unpaced frames and judges
 * whether vsync really paces them. It keeps no state of its own: the caller passes the returned
 * carry and deadline back in on the next call.
 */
#include "app/FramePacing.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lootvale::app {

FrameStep NextStep(const PacingPolicy& policy, const PacingState& state, double measured, FrameEvents events) {
    const double paced = policy.refreshPeriod > 0 ? policy.refreshPeriod : policy.nominalStep;
    const double nominal = std::min(paced, policy.maxStep);
    if (events.loaded || events.resumed || !std::isfinite(measured) || measured < 0) return {nominal, {}};

    // With a 10 ms refresh, 14 ms gives a 10 ms step and carries 4; another 14 totals 18, steps 20
    // and carries -2.
    double total = measured + state.carry;
    double step = total;
    if (policy.refreshPeriod > 0) {
        double refreshes = std::round(total / policy.refreshPeriod);
        // Under half a refresh: the display is not what paced this frame, so take it as measured.
        if (refreshes >= 1) step = refreshes * policy.refreshPeriod;
    }
    if (step > policy.maxStep) return {policy.maxStep, {}};
    // A negative carry can outweigh a tiny measurement; the debt stays in the carry.
    if (step < 0) step = 0;
    return {step, {total - step}};
}

LimiterStep NextDeadline(double deadline, double now, double period) {
    double next = deadline + period;
    if (next < now - period) next = now;
    return {std::max(0.0, next - now), next};
}

bool VsyncPaces(std::span<const double> frameTimes, double refreshPeriod) {
    if (frameTimes.size() < 8 || refreshPeriod <= 0) return true;
    std::vector<double> sorted(frameTimes.begin(), frameTimes.end());
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    return sorted[sorted.size() / 2] >= 0.5 * refreshPeriod;
}

}  // namespace lootvale::app
