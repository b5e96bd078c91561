#pragma once
// Starting over: forgets the player's progress and brings the game back to a first start.
//
// What goes: every stored setting of the game (currencies, upgrades, dungeon progress, buildings,
// the tutorial flag), the bag file and the analytics queue. What stays: the player's preferences
// (World::GetPreferences()), which live in a store of their own.
//
// Scene objects keep their state on the way out (the bag saves itself at destruction), so they go
// first: in the frame after Request(), every object is destroyed, the ones kept across loads too (at
// that frame's end, so the click that asked is never cut short). In the frame after that, before
// anything else runs, the stores are cleared and the first scene of the build list is loaded, so the
// village starts with new managers exactly as on a fresh device.
//
// A world service: `world.Service<ProgressReset>()`.

#include <cstdint>

namespace lootvale::platform {
class World;
}

namespace lootvale::core::ui {

class ProgressReset {
public:
    explicit ProgressReset(platform::World& world);

    // Starts over from the next frame on (see above). A second request before the end does nothing.
    void Request();
    bool Pending() const { return _step != Step::Idle; }

    // Clears the game's settings, the bag file and the analytics queue now, and waits until the
    // settings are on disk. True when all of it went; each failure is logged as an error.
    bool ClearProgress();

    // Resets finished so far (the village requested).
    int Completed() const { return _completed; }

private:
    enum class Step { Idle, Destroy, Clear };
    void Continue();

    platform::World& _world;
    Step _step = Step::Idle;
    uint64_t _stepFrame = 0;  // the frame that set _step; the step runs in a later one
    int _completed = 0;
};

}  // namespace lootvale::core::ui
