#include "app/AutomationState.h"

#include "app/Automation.h"

#include <cmath>

#include "buildings/Builder.h"
#include "characters/Player.h"
#include "characters/Vitality.h"
#include "combat/WeaponTemplate.h"
#include "dungeons/DungeonManager.h"
#include "economy/Economy.h"
#include "economy/Inventory.h"
#include "enemies/Enemy.h"
#include "equipment/PlayersWeaponManager.h"
#include "items/BaseItemData.h"
#include "platform/Reflection.h"
#include "platform/Settings.h"
#include "ui/Popup.h"
#include "ui/UiManager.h"
#include "platform/Camera.h"
#include "platform/Ui.h"

namespace lootvale::app {

using Json = nlohmann::json;

namespace {

Json FieldOfAsset(const platform::DataAsset& a, std::string_view field) {
    try {
        return platform::TypeRegistry::GetField(a, field);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// A private field read through the registry, or null when the type or field is not there.
Json FieldOf(const platform::Component& c, std::string_view field) {
    try {
        return platform::TypeRegistry::GetField(c, field);
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool ObjectActive(platform::World& world, const Json& path) {
    if (!path.is_string()) return false;
    std::string p = path.get<std::string>();
    if (auto colon = p.rfind(':'); colon != std::string::npos) p = p.substr(0, colon);
    auto* o = world.FindObject(p);
    return o && o->ActiveInHierarchy();
}

}  // namespace

Json AutomationState::Read(platform::World& world) {
    Json s;
    s["scene"] = world.ActiveScene().Name();
    s["buildIndex"] = world.ActiveSceneBuildIndex();
    s["frame"] = world.Clock().frameCount;
    s["time"] = world.Clock().time;
    auto& settings = world.GetSettings();

    auto player = core::player::Player::Instance;
    if (player && !player->Object().PendingDestroy()) {
        glm::vec3 p = player->GetTransform().Position();
        s["player"] = Json{{"x", p.x}, {"y", p.y}, {"z", p.z}};
        if (auto economy = player->Economy()) {
            s["coins"] = economy->Coins();
            s["diamonds"] = economy->Diamonds();
        }
        if (auto vitality = player->Vitality()) {
            s["health"] = vitality->Health();
            s["maxHealth"] = vitality->MaximumHealth();
            s["levelHealth"] = vitality->LevelHealth();
            s["alive"] = vitality->IsAlive();
        }
        if (auto inventory = player->Inventory()) {
            Json items = Json::array();
            for (auto& e : inventory->Items()) {
                if (!e) continue;
                items.push_back(Json{{"id", e->id},
                                     {"weaponId", e->weaponId},
                                     {"origId", e->origId},
                                     {"name", e->Name()},
                                     {"type", platform::FieldCodec<core::items::ItemTypes>::Write(e->type)},
                                     {"equipped", e->isEquipped}});
            }
            s["bag"] = Json{{"maxSize", inventory->MaxSize()}, {"items", items}};
        }
        if (auto weapons = player->GetComponent<core::weapons::PlayersWeaponManager>()) {
            auto& t = weapons->CurrentWeaponTemplate;
            s["weapon"] = t ? FieldOfAsset(*t, "id") : Json(nullptr);
        }
    } else {
        s["player"] = nullptr;
        s["coins"] = settings.GetInt("_coins", 0);
        s["diamonds"] = settings.GetInt("_diamonds", 0);
    }

    if (auto ui = core::ui::UiManager::Instance) {
        s["popupOpened"] = ui->PopupIsOpened();
        Json popups = Json::array();
        for (auto& popup : world.FindAll<core::ui::Popup>()) popups.push_back(popup->TypeName());
        s["popups"] = popups;
        s["hud"] = ObjectActive(world, FieldOf(*ui, "_hud"));
        s["villageButton"] = ObjectActive(world, FieldOf(*ui, "_villageButton"));
    }

    if (auto dungeons = core::dungeons::DungeonManager::Instance) {
        auto next = dungeons->NextDungeonName();
        s["dungeon"] = Json{{"current", settings.GetInt("CurrentDungeon", 0)},
                            {"number", dungeons->DungeonNumber()},
                            {"cost", dungeons->Cost()},
                            {"next", next ? Json(*next) : Json(nullptr)}};
    }
    int alive = 0;
    for (auto& e : world.FindAll<core::enemies::Enemy>())
        if (auto v = e->GetComponent<core::character::Vitality>(); v && v->IsAlive()) ++alive;
    s["enemiesAlive"] = alive;

    Json tutor{{"done", settings.GetInt("Tutor", 0) == 1}};
    if (const auto* type = platform::TypeRegistry::Find("TutorManager")) {
        for (auto& c : world.FindAll<platform::Component>())
            if (&c->Type() == type) tutor["stage"] = FieldOf(*c, "_currentStage");
    }
    s["tutor"] = tutor;

    Json buildings = Json::array();
    for (auto& b : world.FindAll<core::buildings::Builder>())
        buildings.push_back(Json{{"name", b->Name()}, {"built", settings.GetInt(b->Name(), 0) == 1}});
    s["buildings"] = buildings;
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
