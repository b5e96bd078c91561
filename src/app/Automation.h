#pragma once
// The automation interface: one JSON command per line in, exactly one JSON answer per line out.
// It drives the game through its real input path and reads its real state; frames advance only
// when a command asks, with a fixed step of 1/60 s. It reads only the stream it is given.
//
// Beyond the basic commands (state, step, wait, wait_for, joystick, key, tap, press, find, list,
// get, set, text, clickable, logs, load_scene, screenshot, quit):
//   walk_to  {"x","z"} or {"path"} (to the middle of the object's trigger or collider), optional
//            "distance" (0.5) and "timeout" (30); plans a way around solid colliders and steers the
//            stick along it. A popup opening on the way ends the walk: {"arrived":false,"popup":T}.
//   key      a key name ("a", "1", "space") or a builder's name ("Home": its development key);
//            down one frame, up the next, so two keys in a row are two presses.
//   tap      "optional": true answers {"ok":true,"tapped":false} when the target is missing or
//            hidden (a screen that may or may not be open).
//   play     {"task": "fight"|"break"|"collect"|"clear", "timeout"}: the autoplay bot's skills, for
//            scripts: kill every enemy, break every container, pick up every item, or all three.
//   expect   {"state": {...}}: the state report holds these values (objects by key, arrays as
//            sets); {"log": TEXT, "since": FRAME}: a log line contains TEXT; {"path", "text"}: a
//            label shows exactly TEXT. A miss answers ok:false naming it, so a script stops there.
// Paths may chain reference fields: "@UiManager._tutorPopup._closeButton".

#include <functional>
#include <glm/vec2.hpp>
#include <istream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>

#include "platform/World.h"

namespace lootvale::app {

using Json = nlohmann::json;

// A command line read and checked before anything in the game is touched: its name and its
// arguments, defaults filled in, numbers finite and within range. Reading needs no world, so it is
// tested and fuzzed alone; what only the world can tell (a path, a builder's key, whether a value
// fits a field) is checked when the command runs.
struct Command {
    std::string name;
    double frames = 1;    // step
    double seconds = 0;   // wait, press
    double timeout = 10;  // wait_for (10), walk_to (30), play (120)
    double x = 0, y = 0, z = 0;
    double distance = 0.5;              // walk_to
    double since = 0;                   // logs, expect log
    double width = 1024, height = 768;  // screenshot
    std::string path, scene, key, component, field, file, task, text, log;
    bool hasPath = false;   // walk_to and list were given a path; expect names a label
    bool byScene = false;   // wait_for a scene rather than an object
    bool active = true;     // wait_for
    bool optional = false;  // tap
    Json value;             // set
    Json state;             // expect state
    enum class Expect { None, State, Log, Text } expect = Expect::None;
};

// Reads one command; nothing (and `error` set to the answer's message) when it is malformed, not
// a known command or has a bad argument.
std::optional<Command> ParseCommand(const std::string& line, std::string& error);
std::optional<Command> ParseCommand(const Json& command, std::string& error);

class Automation {
public:
    explicit Automation(platform::World& world);
    ~Automation();
    Automation(const Automation&) = delete;
    Automation& operator=(const Automation&) = delete;

    // Answers one command line. A malformed line, an unknown command or a bad argument answers
    // {"ok":false,"error":...} and changes nothing.
    Json Handle(const std::string& line);
    Json Handle(const Json& command);
    bool QuitRequested() const { return _quit; }

    // Runs lines until end of input or "quit"; returns the exit status (0).
    int Run(std::istream& in, std::ostream& out);
    // Runs a script file; stops at the first failed command with status 1 (2 when unreadable).
    int RunScript(const std::string& file, std::ostream& out);

    // Resolves an automation path: "A/B" from a scene root, "@Type", "@Type#2", then "/Child".
    // Null with `error` set when nothing is there.
    platform::SceneObject* Resolve(const std::string& path, std::string& error) const;
    // Like Resolve, but a trailing ".field" follows a reference field of the component before it.
    platform::SceneObject* ResolveTarget(const std::string& path, std::string& error) const;

    void Step(int frames);
    // Lets go of the stick that "joystick" holds (it stays released until the next "joystick").
    void ReleaseStick();
    // Where "joystick" holds the stick now.
    glm::vec2 Stick() const;

private:
    Json Execute(const Command& command);

    struct Impl;
    std::unique_ptr<Impl> _impl;
    platform::World& _world;
    bool _quit = false;
};

}  // namespace lootvale::app
