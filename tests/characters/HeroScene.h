#pragma once
// Scene pieces shared by the character and screen tests: a content folder with the hero's
// animation controller, the hero object (every companion a Character needs), and the kept UI
// tree with popups, HUD and a full-screen joystick.

#include <glm/vec2.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/Input.h"
#include "support/TestWorld.h"

namespace lootvale::testing {

// One idle state and every parameter the game uses, so triggers stay set until a test reads them.
inline constexpr const char* kHeroController = R"({"asset": "AnimatorController",
  "parameters": [{"name": "IsRun", "type": "Bool"}, {"name": "Impact", "type": "Trigger"},
                 {"name": "Death", "type": "Trigger"}, {"name": "SwordHit", "type": "Trigger"},
                 {"name": "BowAttack", "type": "Trigger"}, {"name": "CrossbowAttack", "type": "Trigger"},
                 {"name": "GlavieAttack", "type": "Trigger"}, {"name": "EnemyAttack", "type": "Trigger"}],
  "states": [{"name": "Idle"}]})";

class HeroContent {
public:
    // `scenes` (name, text) become scene files listed in that build order; the world reads the
    // build list when it is made, so they come before it.
    explicit HeroContent(const std::vector<std::pair<std::string, std::string>>& scenes = {}) {
        _dir.Write("content/Resources/Anim/Hero.json", kHeroController);
        if (!scenes.empty()) Scenes(scenes);
    }
    std::filesystem::path Root() const { return _dir.Path() / "content"; }

private:
    void Scenes(const std::vector<std::pair<std::string, std::string>>& scenes) const {
        std::string list;
        for (auto& [name, text] : scenes) {
            _dir.Write("content/scenes/" + name + ".json", text);
            list += (list.empty() ? "\"" : ", \"") + name + "\"";
        }
        _dir.Write("content/build.json", "{\"scenes\": [" + list + "]}");
    }

    TempDir _dir;
};

// The hero: `vitality` and `movement` are extra fields for those components (",\"_speed\": 3");
// `extra` adds components (", {\"type\": \"Economy\"}").
inline std::string HeroObject(const std::string& name = "Hero", const std::string& vitality = "",
                              const std::string& movement = "", const std::string& extra = "") {
    return R"({"name": ")" + name + R"(", "components": [
        {"type": "CharacterBody"},
        {"type": "MovementsManager")" +
           movement + R"(},
        {"type": "AnimationManager"},
        {"type": "Vitality", "_isPlayer": true)" +
           vitality + R"(},
        {"type": "Attacker", "attackLauncher": "Model:AttackLauncher"},
        {"type": "Player", "_damageFx": "Model/Hit"},
        {"type": "InputManager"})" +
           extra + R"(],
      "children": [{"name": "Model", "components": [{"type": "Animator", "_controller": "Anim/Hero"},
                                                    {"type": "AttackLauncher"}],
                    "children": [{"name": "Hit", "components": [{"type": "ParticleEffect", "_playOnEnable": false,
                                                                 "_duration": 100}]}]}]})";
}

// The kept UI: Lose, Win and Tutor popups (TutorPopup stands in for every kind), the HUD with its
// village button, and a joystick whose area is the whole screen.
inline std::string UiObject(const std::string& name = "UI") {
    return R"({"name": ")" + name + R"(", "components": [{"type": "UiManager", "_losePopup": "Lose",
        "_winPopup": "Win", "_tutorPopup": "Tutor", "_hud": "Hud", "_villageButton": "Hud/Village",
        "_joystick": "Stick"}],
      "children": [
        {"name": "Hud", "children": [{"name": "Village", "active": false}]},
        {"name": "Stick", "components": [{"type": "Widget", "_anchorMin": [0, 0], "_anchorMax": [1, 1],
                                           "_size": [0, 0]}, {"type": "Joystick"}]},
        {"name": "Lose", "active": false, "components": [{"type": "TutorPopup", "popupType": "Lose"}]},
        {"name": "Win", "active": false, "components": [{"type": "TutorPopup", "popupType": "Win"}]},
        {"name": "Tutor", "active": false, "components": [{"type": "TutorPopup", "popupType": "Tutor"}]}]})";
}

inline std::string SceneOf(const std::vector<std::string>& objects) {
    std::string s = "{\"objects\": [";
    for (size_t i = 0; i < objects.size(); ++i) s += (i ? ", " : "") + objects[i];
    return s + "]}";
}

// Screen centre in pixels (the default screen is 1080x1920).
inline constexpr glm::vec2 kScreenCentre{540.0f, 960.0f};

// Presses at `from` for one frame, then drags to `to` for one more.
inline void PressAndDrag(TestWorld& w, glm::vec2 from, glm::vec2 to) {
    w->GetInput().SetPointer(true, from);
    w.Step();
    w->GetInput().SetPointer(true, to);
    w.Step();
}

inline void ReleasePointer(TestWorld& w) {
    w->GetInput().SetPointer(false, w->GetInput().PointerPosition());
    w.Step();
}

}  // namespace lootvale::testing
