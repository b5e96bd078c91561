#include "app/AutomationState.h"

#include "app/Automation.h"

#include <cmath>

#include "characters/Player.h"
#include "platform/Camera.h"
#include "platform/Ui.h"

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

namespace {

// The automated finger on the stick: where it went down, and whether it is still down.
struct StickFinger {
    bool down = false;
    glm::vec2 origin{0, 0};
};
StickFinger& Finger() {
    static StickFinger finger;
    return finger;
}

bool IsUnder(const platform::SceneObject* o, const platform::SceneObject& ancestor) {
    for (; o; o = o->Parent())
        if (o == &ancestor) return true;
    return false;
}

}  // namespace

void AutomationState::BeforeFrame(platform::World& world, glm::vec2 stick) {
    StickFinger& finger = Finger();
    auto& input = world.GetInput();
    bool wantDown = stick.x != 0 || stick.y != 0;
    if (!wantDown) {
        if (finger.down) input.SetPointer(false, finger.origin);
        finger.down = false;
        return;
    }
    auto joystick = world.FindFirst<platform::Joystick>();
    if (!joystick) return;
    platform::Widget& area = joystick->GetWidget();
    float range = joystick->HandleRange() * area.CanvasScale();
    if (!finger.down) {
        // Down first, on the lower middle of the stick's area; the drag starts next frame.
        platform::UiRect r = area.ScreenRect();
        finger.origin = {r.Center().x, r.min.y + r.size.y * 0.3f};
        finger.down = true;
        input.SetPointer(true, finger.origin);
        return;
    }
    input.SetPointer(true, finger.origin + stick * range);
}

Json AutomationState::WalkTo(Automation& automation, platform::World& world, glm::vec2 xz, double timeout,
                             glm::vec2& stick) {
    int frames = static_cast<int>(std::ceil(timeout * 60.0 - 1e-4));
    glm::vec2 last{1e9f, 1e9f};
    int stuck = 0;
    float detour = 0;
    for (int i = 0; i <= frames; ++i) {
        auto hero = world.FindFirst<core::player::Player>();
        if (!hero) break;
        glm::vec3 p = hero->GetTransform().Position();
        glm::vec2 here{p.x, p.z};
        glm::vec2 to = xz - here;
        if (glm::length(to) <= 0.5f) {
            stick = {0, 0};
            automation.Step(1);
            return Json{{"ok", true}, {"frame", world.Clock().frameCount}, {"x", p.x}, {"z", p.z}};
        }
        // Around obstacles: when the hero stops making progress, steer at an angle for a while.
        if (glm::length(here - last) < 0.005f) {
            if (++stuck > 10) detour = detour == 0 ? 1.2f : -detour, stuck = 0;
        } else if (stuck == 0 && detour != 0) {
            detour *= 0.98f;
            if (std::abs(detour) < 0.05f) detour = 0;
        } else {
            stuck = 0;
        }
        last = here;
        glm::vec2 dir = glm::normalize(to);
        float c = std::cos(detour), s = std::sin(detour);
        dir = {dir.x * c - dir.y * s, dir.x * s + dir.y * c};
        // The hero's input maps the stick straight onto the ground: x to x, up to +z.
        stick = dir;
        automation.Step(1);
    }
    stick = {0, 0};
    automation.Step(1);
    return Json{{"ok", false}, {"error", "walk_to timed out"}, {"frame", world.Clock().frameCount}};
}

Json AutomationState::Press(Automation& automation, platform::World& world, platform::SceneObject& target,
                            double seconds) {
    auto& input = world.GetInput();
    glm::vec2 pixel;
    if (auto widget = target.GetComponent<platform::Widget>()) {
        if (!target.ActiveInHierarchy() || !widget->Shown())
            return Json{{"ok", false}, {"error", "\"" + target.Path() + "\" is hidden"}};
        pixel = widget->ScreenRect().Center();
        auto hit = world.Service<platform::UiEvents>().Hit(pixel);
        if (!hit || !IsUnder(&hit->Object(), target))
            return Json{{"ok", false},
                        {"error", "\"" + target.Path() + "\" is covered" + (hit ? " by \"" + hit->Object().Path() + "\"" : "")}};
    } else {
        if (!target.ActiveInHierarchy()) return Json{{"ok", false}, {"error", "\"" + target.Path() + "\" is inactive"}};
        auto camera = platform::Camera::Main(world);
        if (!camera) return Json{{"ok", false}, {"error", "no main camera to press through"}};
        glm::vec3 screen = camera->WorldToScreenPoint(target.GetTransform().Position());
        if (screen.z <= 0) return Json{{"ok", false}, {"error", "\"" + target.Path() + "\" is behind the camera"}};
        pixel = {screen.x, screen.y};
    }
    input.SetPointer(true, pixel);
    int frames = seconds < 0 ? 1 : std::max(1, static_cast<int>(std::ceil(seconds * 60.0 - 1e-4)));
    automation.Step(frames);
    input.SetPointer(false, pixel);
    automation.Step(1);
    return Json{{"ok", true}, {"frame", world.Clock().frameCount}, {"x", pixel.x}, {"y", pixel.y}};
}

Json AutomationState::TextOf(platform::SceneObject& object) {
    auto text = object.GetComponent<platform::Text>();
    if (!text) text = object.GetComponentInChildren<platform::Text>(true);
    if (!text) return Json{{"ok", false}, {"error", "\"" + object.Path() + "\" has no text"}};
    return Json{{"ok", true}, {"text", text->GetText()}};
}

Json AutomationState::ClickableOf(platform::SceneObject& object) {
    auto button = object.GetComponent<platform::Button>();
    if (!button) return Json{{"ok", false}, {"error", "\"" + object.Path() + "\" has no button"}};
    return Json{{"ok", true}, {"clickable", button->CanClick()}};
}

Json AutomationState::Screenshot(platform::World&, const std::string&, int, int) {
    return Json{{"ok", false}, {"error", "screenshots need the renderer"}};
}

}  // namespace lootvale::app
