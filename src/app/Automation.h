#pragma once
// The automation interface: one JSON command per line in, exactly one JSON answer per line out.
// It drives the game through its real input path and reads its real state; frames advance only
// when a command asks, with a fixed step of 1/60 s. It reads only the stream it is given.

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include "platform/World.h"

namespace lootvale::app {

using Json = nlohmann::json;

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
    struct Impl;
    std::unique_ptr<Impl> _impl;
    platform::World& _world;
    bool _quit = false;
};

}  // namespace lootvale::app
