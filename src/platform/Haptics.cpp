#include "platform/Haptics.h"

#include <SDL.h>

#include "platform/Settings.h"
#include "platform/World.h"

namespace lootvale::platform {

namespace {
uint64_t gTaps = 0;

// The first haptic device, opened on first use, and only when the app initialised SDL's haptic
// subsystem: headless runs and tests never touch a device.
SDL_Haptic* Device() {
    static SDL_Haptic* device = nullptr;
    static bool tried = false;
    if (tried) return device;
    if (SDL_WasInit(SDL_INIT_HAPTIC) == 0) return nullptr;
    tried = true;
    if (SDL_NumHaptics() > 0) {
        device = SDL_HapticOpen(0);
        if (device && SDL_HapticRumbleInit(device) != 0) {
            SDL_HapticClose(device);
            device = nullptr;
        }
    }
    return device;
}
}  // namespace

void Haptics::Tap() {
    if (World* world = World::CurrentOrNull(); world && !Enabled(*world)) return;
    ++gTaps;
    if (SDL_Haptic* device = Device()) SDL_HapticRumblePlay(device, 0.5f, 20);
}

uint64_t Haptics::TapCount() { return gTaps; }

void Haptics::ResetCount() { gTaps = 0; }

bool Haptics::Enabled(World& world) { return world.GetPreferences().GetInt(kPreferenceKey, 1) != 0; }

void Haptics::SetEnabled(World& world, bool enabled) {
    world.GetPreferences().SetInt(kPreferenceKey, enabled ? 1 : 0);
}

}  // namespace lootvale::platform
