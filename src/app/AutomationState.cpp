#include "app/AutomationState.h"

#include "app/Automation.h"

namespace lootvale::app {

using Json = nlohmann::json;

Json AutomationState::Read(platform::World& world) {
    Json s;
    s["scene"] = world.ActiveScene().Name();
    s["buildIndex"] = world.ActiveSceneBuildIndex();
    s["frame"] = world.Clock().frameCount;
    s["time"] = world.Clock().time;
    return s;
}

void AutomationState::BeforeFrame(platform::World&, glm::vec2) {}

Json AutomationState::WalkTo(Automation&, platform::World&, glm::vec2, double, glm::vec2&) {
    return Json{{"ok", false}, {"error", "walk_to needs the joystick, which this build does not have yet"}};
}

Json AutomationState::Press(Automation&, platform::World&, platform::SceneObject& target, double) {
    return Json{{"ok", false}, {"error", "cannot press \"" + target.Path() + "\": no widget or collider input yet"}};
}

Json AutomationState::TextOf(platform::SceneObject& object) {
    return Json{{"ok", false}, {"error", "\"" + object.Path() + "\" has no text"}};
}

Json AutomationState::ClickableOf(platform::SceneObject& object) {
    return Json{{"ok", false}, {"error", "\"" + object.Path() + "\" has no button"}};
}

Json AutomationState::Screenshot(platform::World&, const std::string&, int, int) {
    return Json{{"ok", false}, {"error", "screenshots need the renderer"}};
}

}  // namespace lootvale::app
