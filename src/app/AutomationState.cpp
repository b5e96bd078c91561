/*
 * Builds the JSON snapshot of the running game and carries out the commands that need more than
 * one frame: walking, pressing, reading labels and buttons, and saving a picture. A steering value
 * becomes a real pointer drag on the on-screen joystick, and a press becomes a real pointer press,
 * so the game sees ordinary input. Walking and pressing advance the game through the Automation
 * they are given, and they leave the stick released when they finish. The stick's finger is
 * remembered per world and shared between steering and pressing, since there is one pointer.
 * Failures come back as answers with "ok" false and an error text.
 */
#include "app/AutomationState.h"

#include "app/Automation.h"
#include "showcase/ScreenshotHandler.h"
#include "app/Navigation.h"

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
#include "items/BaseItem.h"
#include "items/BaseItemData.h"
#include "items/LootContainer.h"
#include "dungeons/Portal.h"
#include "platform/Reflection.h"
#include "platform/Settings.h"
#include "tutorial/TutorManager.h"
#include "ui/Popup.h"
#include "ui/UiManager.h"
#include "platform/Camera.h"
#include "platform/Collider.h"
#include "platform/Files.h"
#include "platform/Haptics.h"
#include "platform/Physics.h"
#include "platform/Ui.h"

namespace lootvale::app {

using Json = nlohmann::json;

namespace {

// The data asset counterpart of FieldOf: a registry exception turns into null, so one unreadable
// field does not cost the caller the rest of the report.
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

// Takes the JSON of a reference field and looks up the object it names. Anything from the last
// colon on is cut, so "A/B:C" is searched as "A/B". A null from FieldOf, a path that finds nothing
// and an object under an inactive parent all give false.
bool ObjectActive(platform::World& world, const Json& path) {
    if (!path.is_string()) return false;
    std::string p = path.get<std::string>();
    if (auto colon = p.rfind(':'); colon != std::string::npos) p = p.substr(0, colon);
    auto* o = world.FindObject(p);
    return o && o->ActiveInHierarchy();
}

}  // namespace

// Fills the report section by section from whatever exists at the moment. Keys of an absent
// manager or component are left out rather than set to null, so a reader must allow for a missing
// "popups", "dungeon" or "health".
Json AutomationState::Read(platform::World& world) {
    Json s;
    s["scene"] = world.ActiveScene().Name();
    s["buildIndex"] = world.ActiveSceneBuildIndex();
    s["frame"] = world.Clock().frameCount;
    s["time"] = world.Clock().time;
    auto& settings = world.GetSettings();

    auto player = core::player::Player::Instance;
    // A player already marked for destruction counts as gone, and the report then takes the else
    // branch.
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
                // Empty entries are skipped, so the list can be shorter than the inventory's own
                // and its indexes are not slot numbers.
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
        // "weapon" is missing without a weapon manager, and null when no template is set or its id
        // cannot be read.
        if (auto weapons = player->GetComponent<core::weapons::PlayersWeaponManager>()) {
            auto& t = weapons->CurrentWeaponTemplate;
            s["weapon"] = t ? FieldOfAsset(*t, "id") : Json(nullptr);
        }
    } else {
        // With no player to ask, the money comes from the stored settings, 0 when nothing was
        // stored. The health, bag and weapon keys are absent in this case.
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
    // An enemy without a Vitality component is not counted, nor is one that is still in the world
    // but no longer alive.
    int alive = 0;
    for (auto& e : world.FindAll<core::enemies::Enemy>())
        if (auto v = e->GetComponent<core::character::Vitality>(); v && v->IsAlive()) ++alive;
    s["enemiesAlive"] = alive;
    int containers = 0, items = 0;
    for (auto& c : world.FindAll<core::containers::LootContainer>())
        if (c && !c->WasDisabled()) ++containers;
    for (auto& i : world.FindAll<core::items::BaseItem>())
        if (i && i->Collectable()) ++items;
    s["containersLeft"] = containers;
    s["itemsOnGround"] = items;
    s["portal"] = static_cast<bool>(world.FindFirst<core::dungeons::Portal>());

    // "done" needs the stored value to be exactly 1. "stage" appears only under the condition
    // below, so its absence does not mean the tutorial is finished.
    Json tutor{{"done", settings.GetInt("Tutor", 0) == 1}};
    // Only a manager of the loaded village speaks for the tutorial; the class-wide one outlives it.
    if (auto tm = core::tutor::TutorManager::Instance; tm && !tm->Object().PendingDestroy() && tm->Object().ActiveInHierarchy())
        tutor["stage"] = platform::FieldCodec<core::tutor::Stages>::Write(tm->Stage());
    s["tutor"] = tutor;

    // Whether a building stands is read from the setting stored under the builder's own name, so
    // two builders with one name report the same answer.
    Json buildings = Json::array();
    for (auto& b : world.FindAll<core::buildings::Builder>())
        buildings.push_back(Json{{"name", b->Name()}, {"built", settings.GetInt(b->Name(), 0) == 1}});
    s["buildings"] = buildings;
    // The player's own choices, kept apart from the game's settings.
    s["preferences"] = Json{{"vibration", platform::Haptics::Enabled(world)}};
    return s;
}

namespace {

// The automated finger on the stick: where it went down, and whether it is still down. One per
// world: a finger left down when one world closed must not reach the next world's first frames.
struct StickFinger {
    explicit StickFinger(platform::World&) {}
    bool down = false;
    // Where the finger went down, in screen pixels. The drag is measured from here and the finger
    // is lifted here, so it must not change while down is true.
    glm::vec2 origin{0, 0};
};
StickFinger& Finger(platform::World& world) { return world.Service<StickFinger>(); }

// The walk starts at the object itself, so an object counts as under itself. A null start gives
// false.
bool IsUnder(const platform::SceneObject* o, const platform::SceneObject& ancestor) {
    for (; o; o = o->Parent())
        if (o == &ancestor) return true;
    return false;
}

}  // namespace

// Moves the finger one stage per call: put it down, then drag it on later calls, and lift it when
// the stick returns to zero. With origin (200, 100), a range of 50 pixels and a stick of (1, 0),
// the first call presses at (200, 100) and the next moves to (250, 100), provided the joystick
// reports a drag by then.
void AutomationState::BeforeFrame(platform::World& world, glm::vec2 stick) {
    StickFinger& finger = Finger(world);
    auto& input = world.GetInput();
    bool wantDown = stick.x != 0 || stick.y != 0;
    if (!wantDown) {
        // The pointer is touched only if this finger is the one down. Otherwise a zero stick would
        // cut short a press that another command is holding.
        if (finger.down) input.SetPointer(false, finger.origin);
        finger.down = false;
        return;
    }
    auto joystick = world.FindFirst<platform::Joystick>();
    if (!joystick) return;
    platform::Widget& area = joystick->GetWidget();
    // The handle's range is scaled from canvas units to screen pixels: a range of 100 at a scale
    // of 0.5 is a drag of 50 pixels.
    float range = joystick->HandleRange() * area.CanvasScale();
    if (finger.down && !joystick->Dragging()) {
        // The stick let go of this press (a popup released it) or never took it: a person lifts
        // the finger and puts it down again, which is also what unlocks the stick after a popup.
        // Not while a popup is open, where the finger would land on the popup instead.
        auto ui = core::ui::UiManager::Instance;
        if (!ui || !ui->PopupIsOpened()) {
            input.SetPointer(false, finger.origin);
            finger.down = false;
        }
        // The lift takes up this call, and the finger goes down again on a later one. Pressing at
        // once would overwrite the release before a frame could see it.
        return;
    }
    if (!finger.down) {
        if (auto ui = core::ui::UiManager::Instance; ui && ui->PopupIsOpened()) return;
        // Down first, on the lower middle of the stick's area; the drag starts next frame.
        platform::UiRect r = area.ScreenRect();
        // Centred across, three tenths of the height up from the minimum: with min.y 100 and a
        // height of 400 the finger lands at y 220.
        finger.origin = {r.Center().x, r.min.y + r.size.y * 0.3f};
        finger.down = true;
        input.SetPointer(true, finger.origin);
        return;
    }
    // The offset is not clamped here, so a stick longer than 1 drags past the handle's range.
    input.SetPointer(true, finger.origin + stick * range);
}

// Returns true only when a finger was really lifted, which tells the caller that a frame must pass
// before the pointer is pressed elsewhere.
bool AutomationState::LiftStickFinger(platform::World& world) {
    StickFinger& finger = Finger(world);
    if (!finger.down) return false;
    world.GetInput().SetPointer(false, finger.origin);
    finger.down = false;
    return true;
}

// Steers by writing the caller's stick and stepping one frame at a time. Each way out sets the
// stick to zero and steps once more, so the release reaches the game before the answer is given.
// The reported x and z were read before that last frame, while "frame" is read after it.
Json AutomationState::WalkTo(Automation& automation, platform::World& world, glm::vec2 xz, double timeout,
                             float distance, glm::vec2& stick) {
    // Rounds up to whole frames, with a small allowance so that rounding noise above a whole
    // number adds no frame: 0.5 s gives 30, 0.51 s (30.6) gives 31.
    int frames = static_cast<int>(std::ceil(timeout * 60.0 - 1e-4));
    PathFollower follower;
    follower.SetGoal(xz, distance);
    auto ui = core::ui::UiManager::Instance;
    // Remembered once for the whole walk: if a popup is open at the start, popups do not end this
    // walk.
    bool openAtStart = ui && ui->PopupIsOpened();
    // The inclusive bound gives one more look after the last allowed frame, so an arrival on that
    // frame still counts. A timeout of 0 still checks whether the player is already there.
    for (int i = 0; i <= frames && !world.HasQuit(); ++i) {
        // Looked up on each pass, because the frame just stepped may have removed or replaced the
        // player.
        auto hero = core::player::Player::Instance;
        if (!hero || hero->Object().PendingDestroy()) break;
        glm::vec3 p = hero->GetTransform().Position();
        if (ui && ui->PopupIsOpened() && !openAtStart) {
            stick = {0, 0};
            automation.Step(1);
            auto popups = world.FindAll<core::ui::Popup>();
            std::string popup = popups.empty() ? std::string() : popups.back()->TypeName();
            return Json{{"ok", true}, {"arrived", false}, {"popup", popup}, {"frame", world.Clock().frameCount},
                        {"x", p.x}, {"z", p.z}};
        }
        // Next gets the current position first; Arrived and Stalled are then asked about that same
        // position, before another frame moves the player.
        stick = follower.Next(world, {p.x, p.z});
        if (follower.Arrived()) {
            stick = {0, 0};
            automation.Step(1);
            return Json{{"ok", true}, {"arrived", true}, {"frame", world.Clock().frameCount}, {"x", p.x}, {"z", p.z}};
        }
        if (follower.Stalled()) break;
        automation.Step(1);
    }
    // Reached on timeout, a stalled follower, a missing player or a quitting world. Only an
    // unreachable goal gets its own message; the others share "timed out".
    stick = {0, 0};
    automation.Step(1);
    std::string why = follower.Unreachable() ? "walk_to: no way to that point" : "walk_to timed out";
    return Json{{"ok", false}, {"error", why}, {"frame", world.Clock().frameCount}};
}

// Works in two halves. First it finds the pixel and proves that the target, or something under it,
// is what a finger there would hit; a refusal at this stage leaves input and frames untouched.
// Then it presses, holds and releases. An "ok" answer says the press was delivered, not that the
// target reacted to it.
Json AutomationState::Press(Automation& automation, platform::World& world, platform::SceneObject& target,
                            double seconds) {
    auto& input = world.GetInput();
    glm::vec2 pixel;
    if (auto widget = target.GetComponent<platform::Widget>()) {
        if (!target.ActiveInHierarchy() || !widget->Shown())
            return Json{{"ok", false}, {"error", "\"" + target.Path() + "\" is hidden"}};
        pixel = widget->ScreenRect().Center();
        auto hit = world.Service<platform::UiEvents>().Hit(pixel);
        // A hit on a child counts, such as a label lying on top of its button.
        if (!hit || !IsUnder(&hit->Object(), target))
            return Json{{"ok", false},
                        {"error", "\"" + target.Path() + "\" is covered" + (hit ? " by \"" + hit->Object().Path() + "\"" : "")}};
    } else {
        if (!target.ActiveInHierarchy()) return Json{{"ok", false}, {"error", "\"" + target.Path() + "\" is inactive"}};
        auto camera = platform::Camera::Main(world);
        if (!camera) return Json{{"ok", false}, {"error", "no main camera to press through"}};
        // Aim at the middle of the object's own collider: its transform may sit on the floor.
        glm::vec3 aim = target.GetTransform().Position();
        // The first collider that is in the collision world and is not a character body decides
        // the aim. With none, the transform's position stays.
        for (auto& c : target.GetComponents<platform::Collider>())
            if (c && c->InCollisionWorld() && !c->IsCharacterBody()) {
                aim = c->WorldBounds().Center();
                break;
            }
        glm::vec3 screen = camera->WorldToScreenPoint(aim);
        // A point at or behind the camera has no usable screen position, so the depth is tested
        // before x and y are used.
        if (screen.z <= 0) return Json{{"ok", false}, {"error", "\"" + target.Path() + "\" is behind the camera"}};
        pixel = {screen.x, screen.y};
        if (pixel.x < 0 || pixel.y < 0 || pixel.x > input.ScreenWidth() || pixel.y > input.ScreenHeight())
            return Json{{"ok", false}, {"error", "\"" + target.Path() + "\" is off screen"}};
        if (auto widget = world.Service<platform::UiEvents>().Hit(pixel))
            return Json{{"ok", false},
                        {"error", "\"" + target.Path() + "\" is covered by \"" + widget->Object().Path() + "\""}};
        // A press that starts on the stick's area steers instead of reaching the world.
        for (auto& stick : world.FindAll<platform::Joystick>())
            if (stick && stick->IsActiveAndEnabled() && stick->GetWidget().Shown() && stick->GetWidget().Contains(pixel))
                return Json{{"ok", false},
                            {"error", "\"" + target.Path() + "\" is covered by the stick's area \"" + stick->Object().Path() + "\""}};
        platform::Ray ray = camera->ScreenPointToRay(pixel);
        // Triggers are included so that a target with only a trigger collider can be hit. It also
        // means that a trigger in front of the target covers it.
        auto hit = platform::Physics::Raycast(world, ray.origin, ray.direction, 1000.0f, platform::kAllLayers,
                                              platform::QueryTriggers::Include);
        if (!hit || !hit->collider || !IsUnder(&hit->collider->Object(), target))
            return Json{{"ok", false},
                        {"error", "\"" + target.Path() + "\" is covered" +
                                      (hit && hit->collider ? " by \"" + hit->collider->Object().Path() + "\"" : "")}};
    }
    // One finger: a finger on the stick comes off first, and the stick stays released.
    automation.ReleaseStick();
    // The stick value had to be cleared first, or the next frame's steering could put the finger
    // back. The extra frame lets the game see the lift before the same pointer goes down at the
    // target.
    if (LiftStickFinger(world)) automation.Step(1);
    input.SetPointer(true, pixel);
    // Held for at least one frame: a negative or zero duration gives 1, and 0.5 s gives 30.
    int frames = seconds < 0 ? 1 : std::max(1, static_cast<int>(std::ceil(seconds * 60.0 - 1e-4)));
    automation.Step(frames);
    input.SetPointer(false, pixel);
    // One frame with the pointer up completes the press and separates it from a press that follows
    // directly.
    automation.Step(1);
    return Json{{"ok", true}, {"frame", world.Clock().frameCount}, {"x", pixel.x}, {"y", pixel.y}};
}

// The object's own label wins over one on a descendant, so a button can be named to read its
// caption. The text is returned whether or not the label is visible.
Json AutomationState::TextOf(platform::SceneObject& object) {
    auto text = object.GetComponent<platform::Text>();
    if (!text) text = object.GetComponentInChildren<platform::Text>(true);
    if (!text) return Json{{"ok", false}, {"error", "\"" + object.Path() + "\" has no text"}};
    return Json{{"ok", true}, {"text", text->GetText()}};
}

// Unlike TextOf, this looks at the object alone, so the path must name the button itself and not
// its parent.
Json AutomationState::ClickableOf(platform::SceneObject& object) {
    auto button = object.GetComponent<platform::Button>();
    if (!button) return Json{{"ok", false}, {"error", "\"" + object.Path() + "\" has no button"}};
    return Json{{"ok", true}, {"clickable", button->CanClick()}};
}

Json AutomationState::Screenshot(platform::World& world, const std::string& file, int width, int height) {
    std::string error;
    // Commands may come from anyone who can feed the input: they write inside the data folder only.
    const auto path = platform::Files::PathInside(world.GetFiles().DataDir(), file, error);
    // PathInside has filled in the error when it gives no path, and nothing has been drawn or
    // written by then.
    if (!path) return Json{{"ok", false}, {"error", "screenshot: " + error + "; name a file inside the data folder"}};
    if (!SaveMainCameraPicture(world, *path, width, height, error))
        return Json{{"ok", false}, {"error", "screenshot: " + error}};
    // Answers with the resolved path rather than the name that was passed in, so a script can open
    // the picture directly.
    return Json{{"ok", true}, {"file", path->string()}, {"width", width}, {"height", height}};
}

}  // namespace lootvale::app
