#pragma once
// The parts of the automation interface that know the game and its widgets: the state report,
// the stick, taps and presses through the real input path, texts and screenshots.

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/World.h"

namespace lootvale::app {

class Automation;

struct AutomationState {
    static nlohmann::json Read(platform::World& world);
    // Called before every automated frame: holds the stick where the last "joystick" put it.
    static void BeforeFrame(platform::World& world, glm::vec2 stick);
    // Lifts the automated finger off the stick (pointer up); false when it was not down.
    static bool LiftStickFinger(platform::World& world);
    // Steers along a planned path until within `distance`; a popup opening on the way (a cave, a
    // portal) ends the walk with {"ok":true,"arrived":false,"popup":TypeName}.
    static nlohmann::json WalkTo(Automation& automation, platform::World& world, glm::vec2 xz, double timeout,
                                 float distance, glm::vec2& stick);
    // seconds < 0: a tap (down, up one frame later); otherwise a press held that long.
    static nlohmann::json Press(Automation& automation, platform::World& world, platform::SceneObject& target,
                                double seconds);
    static nlohmann::json TextOf(platform::SceneObject& object);
    static nlohmann::json ClickableOf(platform::SceneObject& object);
    static nlohmann::json Screenshot(platform::World& world, const std::string& file, int width, int height);
};

}  // namespace lootvale::app
