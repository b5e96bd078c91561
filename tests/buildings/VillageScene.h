#pragma once
// Scene pieces for the building tests: a content folder with the hero's and the buildings'
// animation controllers, a kept UI whose popups stand in for every screen a building opens, and
// building objects whose interaction area starts switched off, as in the village.

#include <string>

#include "characters/HeroScene.h"
#include "support/TestWorld.h"

namespace lootvale::testing {

// A building's grow animation: one state, so a set "Upscale" stays set for the test to read.
inline constexpr const char* kBuildingController = R"({"asset": "AnimatorController",
  "parameters": [{"name": "Upscale", "type": "Trigger"}], "states": [{"name": "Idle"}]})";

class VillageContent {
public:
    VillageContent() {
        _dir.Write("content/Resources/Anim/Hero.json", kHeroController);
        _dir.Write("content/Resources/Anim/Building.json", kBuildingController);
    }
    std::filesystem::path Root() const { return _dir.Path() / "content"; }

private:
    TempDir _dir;
};

// Every screen a building opens, each a plain popup under the UI manager.
inline std::string VillageUiObject() {
    std::string popups;
    for (const char* kind : {"Home", "Training", "Dungeons", "Shop", "Craft"})
        popups += std::string(R"(, {"name": ")") + kind + R"(", "active": false,
            "components": [{"type": "TutorPopup", "popupType": ")" +
                  kind + R"("}]})";
    return R"({"name": "UI", "components": [{"type": "UiManager", "_homePopup": "Home",
        "_trainingPopup": "Training", "_dungeonsPopup": "Dungeons", "_shopPopup": "Shop",
        "_craftPopup": "Craft", "_hud": "Hud", "_joystick": "Stick"}],
      "children": [{"name": "Hud"},
        {"name": "Stick", "components": [{"type": "Widget", "_anchorMin": [0, 0], "_anchorMax": [1, 1],
                                           "_size": [0, 0]}, {"type": "Joystick"}]})" +
           popups + "]}";
}

// A building of kind `type` at `position` with an interaction area of radius 2, switched off.
// `fields` adds fields to the building component (", \"typePopup\": \"Home\"").
inline std::string BuildingObject(const std::string& name, const std::string& type,
                                  const std::string& position, const std::string& fields = "",
                                  const std::string& children = "[]") {
    return R"({"name": ")" + name + R"(", "position": )" + position + R"(, "components": [
        {"type": "SphereCollider", "enabled": false, "_isTrigger": true, "_radius": 2},
        {"type": ")" +
           type + R"(", "_collider": ".")" + fields + R"(}], "children": )" + children + "}";
}

// A body that can touch trigger areas but is no player.
inline std::string StrangerObject(const std::string& position) {
    return R"({"name": "Stranger", "position": )" + position +
           R"(, "components": [{"type": "CharacterBody"}]})";
}

}  // namespace lootvale::testing
