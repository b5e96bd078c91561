#pragma once
// Reports the start and the end of every level (every dungeon is one) to the game-analytics client
// as progression events and to the publisher bridge as level events, with the play time measured
// here. One live instance, kept across scene loads; a later copy from another scene destroys its
// object at creation. Every report is fire-and-forget.

#include <cstdint>
#include <string>

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::game {
void RegisterAnalyticsTypes();
}

namespace lootvale {

class SdkManager : public platform::Component {
public:
    static constexpr const char* kLevelPrefix = "Level_";
    static constexpr const char* kPlayTimePrefix = "PlayTime_";

    static platform::Ref<SdkManager> Instance;

    // "Level_3" for level 3 (the dungeon's number counted from 1).
    static std::string LevelName(int levelNumber);
    // To the nearest integer, a half going to the even neighbour (2.5 → 2, 3.5 → 4); clamped to the
    // int64 range, NaN reads 0.
    static int64_t RoundHalfToEven(double seconds);

    // Initialises the analytics client and claims Instance; a later copy destroys its object instead
    // (at its first frame when it was made outside a frame).
    void OnCreate() override;
    void OnFirstFrame() override;
    // Advances the play time by the frame's scaled time step while the timer runs.
    void OnUpdate() override;

    // Starts the timer from 0 and reports the start.
    void LevelStart(int levelNumber);
    // Stops the timer and reports the end with the play time; the time is kept until the next start,
    // so a second end without a start reports the same time again.
    void LevelEnd(int levelNumber, bool isWin);
    void EnableTimer();
    void DisableTimer();

    float PlayTime() const { return _time; }
    bool TimerEnabled() const { return _enableTimer; }

private:
    friend void lootvale::game::RegisterAnalyticsTypes();

    bool _enableTimer = false;
    float _time = 0;
    bool _isCopy = false;
};

}  // namespace lootvale
