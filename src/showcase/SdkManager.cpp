#include "showcase/SdkManager.h"

#include <cmath>
#include <limits>

#include "game/Format.h"
#include "platform/Analytics.h"
#include "platform/Log.h"
#include "platform/PublisherBridge.h"
#include "platform/World.h"

namespace lootvale {

platform::Ref<SdkManager> SdkManager::Instance;

std::string SdkManager::LevelName(int levelNumber) { return kLevelPrefix + std::to_string(levelNumber); }

int64_t SdkManager::RoundHalfToEven(double seconds) {
    if (std::isnan(seconds)) return 0;
    // Done by hand rather than with the FPU's rounding mode, which other code may have changed.
    double down = std::floor(seconds);
    double fraction = seconds - down;
    double rounded = down;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(down, 2.0) != 0.0)) rounded = down + 1.0;
    constexpr double kMax = 9.2e18;  // inside int64, so the conversion below is defined
    if (rounded >= kMax) return std::numeric_limits<int64_t>::max();
    if (rounded <= -kMax) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(rounded);
}

void SdkManager::OnCreate() {
    platform::World& world = GetWorld();
    // Both copies initialise the client; a second call changes nothing.
    world.Service<platform::Analytics>().Initialize();
    if (SdkManager* live = Instance.Get(); live && live != this) {
        _isCopy = true;
        // Inside a frame the destruction waits for the frame's end. Outside one (a scene loaded at
        // start-up or by automation) the engine would free the object at once, while it is still
        // creating it, so the copy stays passive until its first frame instead.
        if (world.InFrame()) world.Destroy(Object());
        return;
    }
    Instance = platform::Ref<SdkManager>(this);
    world.KeepAcrossLoads(Object());
}

void SdkManager::OnFirstFrame() {
    if (_isCopy) GetWorld().Destroy(Object());
}

void SdkManager::OnUpdate() {
    if (_enableTimer) _time += GetWorld().Clock().deltaTime;
}

void SdkManager::EnableTimer() {
    _time = 0;
    _enableTimer = true;
}

void SdkManager::DisableTimer() { _enableTimer = false; }

void SdkManager::LevelStart(int levelNumber) {
    EnableTimer();
    const std::string level = LevelName(levelNumber);
    GetWorld().Service<platform::Analytics>().AddProgressionEvent(platform::ProgressionStatus::Start, level);
    if (auto* bridge = platform::VelmoraIntegration::Instance.Get())
        bridge->RaiseLevelStartEvent(level, true, "", "");
    platform::Log::Info(game::Format("LEVEL START: {0}", levelNumber));
}

void SdkManager::LevelEnd(int levelNumber, bool isWin) {
    DisableTimer();
    const int64_t seconds = RoundHalfToEven(_time);
    const std::string level = LevelName(levelNumber);
    GetWorld().Service<platform::Analytics>().AddProgressionEvent(
        isWin ? platform::ProgressionStatus::Complete : platform::ProgressionStatus::Fail, level,
        kPlayTimePrefix + std::to_string(seconds));
    if (auto* bridge = platform::VelmoraIntegration::Instance.Get())
        bridge->RaiseLevelFinishedEvent(
            level, isWin ? platform::LevelFinishedResult::win : platform::LevelFinishedResult::lose, "", "",
            "");
    platform::Log::Info(game::Format("LEVEL FINISH: {0} in {1} second with result {2}", levelNumber, _time,
                                     isWin ? "WIN" : "LOSE"));
}

}  // namespace lootvale
