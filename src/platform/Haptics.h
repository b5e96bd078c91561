#pragma once
// Haptic feedback. A tap the player allows is counted (tests read the count) and, on a device with
// a rumble motor that SDL has opened, plays a short medium-strength pulse.
//
// The player can switch vibration off: the choice is a preference of the current world
// (World::GetPreferences(), key kPreferenceKey, 1 = on, the default), so it survives restarts and
// a progress reset. While it is off a tap does nothing at all.

#include <cstdint>

namespace lootvale::platform {

class World;

class Haptics {
public:
    static constexpr const char* kPreferenceKey = "Vibration";

    // One medium tap, unless the current world's player switched vibration off. Never fails:
    // without a motor only the count moves.
    static void Tap();
    // Taps given since the start of the program (or the last ResetCount); refused ones do not count.
    static uint64_t TapCount();
    static void ResetCount();

    static bool Enabled(World& world);
    static void SetEnabled(World& world, bool enabled);
};

}  // namespace lootvale::platform
