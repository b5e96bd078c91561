#pragma once
// The autoplay bot: plays the game like a person through the automation interface's input path
// (the stick, taps on widgets named by their classes' fields, presses on world objects, keys) and
// reads the game's own state to decide. Goals: "tutorial" (the guided first visit, up to the
// dungeon list), "dungeon" (then the first dungeon won and back home), "chain" (then buying and
// clearing dungeons, building, training, trading, crafting and equipping until all five dungeons
// and one more are cleared).
//
// Writes one line per milestone and a JSON summary line to its output stream; never logs there.

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/World.h"

namespace lootvale::app {

class Automation;

enum class AutoplayGoal { Tutorial, Dungeon, Chain };

// "tutorial", "dungeon" or "chain"; false for anything else.
bool ParseAutoplayGoal(const std::string& text, AutoplayGoal& goal);

class Autoplay {
public:
    Autoplay(platform::World& world, Automation& automation, std::ostream& out);
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    // Plays until the goal is reached (status 0) or cannot be (status 1, the reason in the
    // summary). At most `maxSimSeconds` of game time.
    int Run(AutoplayGoal goal, double maxSimSeconds);

    // One skill, for scripts ("play" command): "fight" kills every living enemy, "break" every
    // unbroken container, "collect" picks up every item on the ground, "clear" all three. Answers
    // {"ok":true,...} when done, {"ok":false,"error":...} at the timeout or when the hero dies.
    nlohmann::json Task(const std::string& task, double timeoutSeconds);

    // For benchmarks: from now on every frame the bot steps is handed to `onFrame` with its wall
    // time in seconds: the world's step alone, not the bot's thinking or the input it holds.
    // An empty function stops the timing.
    void TimeFrames(std::function<void(double seconds)> onFrame);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace lootvale::app
