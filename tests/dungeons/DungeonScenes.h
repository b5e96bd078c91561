#pragma once
// Scene pieces shared by the dungeon tests: the dungeon manager, the kept UI with the real dungeon
// screens and village button, the analytics object, and helpers to act inside a frame (as game
// code does, so scene loads wait for the frame's end) and to read the level reports.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/World.h"
#include "support/TestWorld.h"

namespace lootvale::testing {

struct DungeonEntry {
    std::string name;
    std::string scene;
    int id;
};

// Cave (0), Crypt (1) and Tomb (2).
inline std::vector<DungeonEntry> ThreeDungeons() { return {{"Cave", "Cave", 0}, {"Crypt", "Crypt", 1}, {"Tomb", "Tomb", 2}}; }

inline std::string DungeonList(const std::vector<DungeonEntry>& list) {
    std::string s;
    for (const DungeonEntry& d : list)
        s += std::string(s.empty() ? "" : ", ") + R"({"Name": ")" + d.name + R"(", "SceneName": ")" + d.scene +
             R"(", "Id": )" + std::to_string(d.id) + "}";
    return "[" + s + "]";
}

// `extra` adds DungeonManager fields: R"(, "_currentUnlocked": {...})".
inline std::string ManagerObject(const std::vector<DungeonEntry>& list = ThreeDungeons(), const std::string& extra = "") {
    return R"({"name": "DungeonManager", "components": [{"type": "DungeonManager", "_villageName": "Village",
        "_dungeonDatas": )" + DungeonList(list) + extra + "}]}";
}

inline std::string SdkObject() { return R"({"name": "Sdk", "components": [{"type": "SdkManager"}]})"; }

// A button with a label child.
inline std::string ButtonObject(const std::string& name, bool withLabel = false) {
    return R"({"name": ")" + name + R"(", "components": [{"type": "Image"}, {"type": "Button"}])" +
           (withLabel ? R"(, "children": [{"name": "Label", "components": [{"type": "Text"}]}])" : "") + "}";
}

// The kept UI: the four dungeon screens (hidden), a tutorial popup, the HUD with the village
// button (hidden), and a full-screen joystick.
inline std::string DungeonUiObject() {
    return R"({"name": "UI", "components": [{"type": "UiManager", "_dungeonsPopup": "Dungeons", "_winPopup": "Win",
        "_losePopup": "Lose", "_villagePopup": "GoVillage", "_tutorPopup": "Tutor", "_hud": "Hud",
        "_villageButton": "Hud/Village", "_joystick": "Stick"}],
      "children": [
        {"name": "Hud", "children": [{"name": "Village", "active": false,
            "components": [{"type": "Image"}, {"type": "Button"}, {"type": "VillageButton"}]}]},
        {"name": "Stick", "components": [{"type": "Widget", "_anchorMin": [0, 0], "_anchorMax": [1, 1],
                                           "_size": [0, 0]}, {"type": "Joystick"}]},
        {"name": "Dungeons", "active": false, "components": [{"type": "DungeonsPopup", "popupType": "Dungeons",
            "_enterButton": "Enter", "_enterText": "Enter/Label", "_openButton": "Open", "_openText": "Open/Label",
            "_closeButton": "Close", "_costText": "Cost"}],
          "children": [)" + ButtonObject("Enter", true) + ", " + ButtonObject("Open", true) + ", " +
           ButtonObject("Close") + R"(, {"name": "Cost", "components": [{"type": "Text"}]}]},
        {"name": "Win", "active": false, "components": [{"type": "WinPopup", "popupType": "Win",
            "_homeButton": "Home", "_openButton": "Open", "_openText": "Open/Label"}],
          "children": [)" + ButtonObject("Home") + ", " + ButtonObject("Open", true) + R"(]},
        {"name": "Lose", "active": false, "components": [{"type": "LosePopup", "popupType": "Lose",
            "_tryAgainButton": "TryAgain"}], "children": [)" + ButtonObject("TryAgain") + R"(]},
        {"name": "GoVillage", "active": false, "components": [{"type": "GoVillagePopup", "popupType": "GoVillage",
            "_closeButton": "Close", "_goToVillage": "Go"}],
          "children": [)" + ButtonObject("Close") + ", " + ButtonObject("Go") + R"(]},
        {"name": "Tutor", "active": false, "components": [{"type": "TutorPopup", "popupType": "Tutor"}]}]})";
}

// Runs `action` inside the next frame, before its per-frame steps, then finishes that frame.
inline void InNextFrame(TestWorld& w, std::function<void()> action) {
    auto pending = std::make_shared<std::function<void()>>(std::move(action));
    w->AddSystem(platform::FramePhase::Input, [pending](platform::World&) {
        if (*pending) std::exchange(*pending, nullptr)();
    });
    w.Step();
}

// The level reports in the log, in order: "LEVEL START: n" and "LEVEL FINISH: ..." lines.
inline std::vector<std::string> LevelStarts(const platform::LogCapture& log) {
    std::vector<std::string> out;
    for (const platform::LogLine& l : log.Lines())
        if (l.text.rfind("LEVEL START: ", 0) == 0) out.push_back(l.text);
    return out;
}

// Each finish as "n WIN" or "n LOSE".
inline std::vector<std::string> LevelEnds(const platform::LogCapture& log) {
    std::vector<std::string> out;
    const std::string prefix = "LEVEL FINISH: ";
    for (const platform::LogLine& l : log.Lines()) {
        if (l.text.rfind(prefix, 0) != 0) continue;
        const std::string number = l.text.substr(prefix.size(), l.text.find(' ', prefix.size()) - prefix.size());
        const bool win = l.text.ends_with("result WIN");
        out.push_back(number + (win ? " WIN" : " LOSE"));
    }
    return out;
}

}  // namespace lootvale::testing
