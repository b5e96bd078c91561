#include "ui/ProgressReset.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "economy/DataManager.h"
#include "platform/Analytics.h"
#include "platform/Files.h"
#include "platform/Handle.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/World.h"

namespace lootvale::core::ui {

ProgressReset::ProgressReset(platform::World& world) : _world(world) {
    _world.AddSystem(platform::FramePhase::Input, [this](platform::World&) { Continue(); });
}

void ProgressReset::Request() {
    if (_step != Step::Idle) return;
    _step = Step::Destroy;
    _stepFrame = _world.Clock().frameCount;
    platform::Log::Info("Progress reset: starting over");
}

void ProgressReset::Continue() {
    // Never in the frame that set the step: a request may come after this system ran, and objects
    // destroyed in a frame are gone only at its end.
    if (_step == Step::Idle || _world.Clock().frameCount <= _stepFrame) return;
    _stepFrame = _world.Clock().frameCount;
    if (_step == Step::Destroy) {
        // Handles first, so the walk never sees the lists it changes.
        std::vector<platform::Ref<platform::SceneObject>> roots;
        _world.ForEachRoot([&](platform::SceneObject& root) { roots.emplace_back(&root); });
        for (auto& root : roots)
            if (auto* o = root.Get()) _world.Destroy(*o);
        _step = Step::Clear;
        return;
    }
    _step = Step::Idle;
    ClearProgress();
    if (!_world.LoadScene(0))
        platform::Log::Error("Progress reset: the build list has no first scene to start again in");
    ++_completed;
}

bool ProgressReset::ClearProgress() {
    bool ok = true;
    platform::Settings& settings = _world.GetSettings();
    settings.DeleteAll();
    if (!settings.Flush()) {
        platform::Log::Error(
            "Progress reset: the cleared settings could not be stored yet; they are retried");
        ok = false;
    }

    // Through DataManager: a bag save still waiting for the writer must not bring the file back.
    std::string error;
    if (!player::DataManager::DeleteData(_world.GetFiles(), error)) {
        platform::Log::Error("Progress reset: could not remove the bag file " +
                             player::DataManager::FilePath(_world.GetFiles()) + ": " + error);
        ok = false;
    }

    if (!_world.Service<platform::Analytics>().Clear()) ok = false;
    platform::Log::Info(ok ? "Progress reset: progress cleared"
                           : "Progress reset: progress cleared only in part");
    return ok;
}

}  // namespace lootvale::core::ui
