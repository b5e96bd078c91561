#pragma once
// Haptic feedback. A tap is always counted (tests read the count); on a device with a rumble
// motor that SDL has opened, it also plays a short medium-strength pulse.

#include <cstdint>

namespace lootvale::platform {

class Haptics {
public:
    // One medium tap. Never fails: without a motor only the count moves.
    static void Tap();
    // Taps since the start of the program (or the last ResetCount).
    static uint64_t TapCount();
    static void ResetCount();
};

}  // namespace lootvale::platform
