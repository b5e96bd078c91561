// One automation command line. The parser alone must turn anything into either a known command
// with sound arguments or an error message. Lines that fail to parse, and commands that neither run
// frames for long nor touch the disk, then go through the automation interface on a small scene:
// the answer must be one JSON object that can be written out as a line.

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "FuzzTargets.h"
#include "app/Automation.h"
#include "game/GameModule.h"
#include "platform/World.h"

namespace lootvale::fuzz::automation {

using app::Command;
using Json = nlohmann::json;

namespace {

const std::set<std::string> kCommands = {"state", "step", "wait",      "wait_for", "joystick",   "walk_to",
                                         "key",   "tap",  "press",     "find",     "list",       "get",
                                         "set",   "text", "clickable", "logs",     "load_scene", "screenshot",
                                         "quit",  "play", "expect"};
// Run for real: none of these advances more than a few frames or writes a file.
const std::set<std::string> kRun = {"state", "joystick", "key",       "tap",  "find",   "list",      "get",
                                    "set",   "text",     "clickable", "logs", "expect", "load_scene"};

constexpr const char* kScene = R"({"objects": [
    {"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "Label", "components": [{"type": "Widget"}, {"type": "Text", "_text": "Coins"}]},
        {"name": "Open", "components": [{"type": "Widget"}, {"type": "Image"},
                                        {"type": "Button", "_targetImage": ".:Image"}]},
        {"name": "Hidden", "active": false, "components": [{"type": "Text"}]}]},
    {"name": "Ball", "position": [1, 0, 2], "components": [{"type": "SphereCollider", "_radius": 0.5}]}]})";

// One world for the whole run: a fresh one per input would cost more than the command.
struct Session {
    bool registered = (game::RegisterGameTypes(), true);
    // Taken first so the handle table is made before the world, and so outlives it at exit.
    platform::Trackable first;
    platform::World world{platform::WorldOptions{.seed = 1, .wallClockStart = 1'800'000'000.0}};
    app::Automation automation{world};
};

void CheckCommand(const Command& c) {
    if (!kCommands.contains(c.name)) Broken("automation", "an unknown command parsed");
    for (double v : {c.frames, c.seconds, c.timeout, c.x, c.y, c.z, c.distance, c.since, c.width, c.height})
        if (!std::isfinite(v)) Broken("automation", "a number argument is not finite");
    if (c.frames < 0 || c.frames > 1e7 || c.frames != std::floor(c.frames))
        Broken("automation", "\"frames\" out of range");
    if (c.seconds < 0 || c.seconds > 100000 || c.timeout < 0 || c.timeout > 100000)
        Broken("automation", "a duration out of range");
    if (std::abs(c.x) > 1 && c.name == "joystick") Broken("automation", "a stick position out of range");
    if (c.since < 0 || c.since > 1e18) Broken("automation", "\"since\" is not a frame number");
    if (c.width < 1 || c.height < 1 || c.width > 8192 || c.height > 8192)
        Broken("automation", "a picture size out of range");
}

}  // namespace

int FuzzOne(const uint8_t* data, size_t size) {
    static Session session;
    platform::World& world = session.world;
    app::Automation& automation = session.automation;

    const std::string line(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<Command> command = app::ParseCommand(line, error);
    if (command) {
        CheckCommand(*command);
        if (!kRun.contains(command->name)) return 0;
    } else if (error.empty()) {
        Broken("automation", "a refused command has no error message");
    }

    world.LoadSceneFromJson(kScene, "automation-fuzz.json", "Fuzz");
    Json answer = automation.Handle(line);
    if (!answer.is_object() || !answer.contains("ok") || !answer["ok"].is_boolean())
        Broken("automation", "the answer has no \"ok\"");
    if (!answer["ok"].get<bool>() && (!answer.contains("error") || !answer["error"].is_string() ||
                                      answer["error"].get<std::string>().empty()))
        Broken("automation", "a failed answer names no error");
    if (command.has_value() == false && answer["ok"].get<bool>())
        Broken("automation", "a refused command answered ok");
    try {
        (void)answer.dump();
    } catch (const Json::exception& e) {
        Broken("automation", (std::string("the answer cannot be written as a line: ") + e.what()).c_str());
    }
    return 0;
}

}  // namespace lootvale::fuzz::automation
