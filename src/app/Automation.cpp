/*
 * Drives the game by commands, each a JSON object that yields one JSON answer. Handle parses a
 * line or object with ParseCommand, which checks names, types and ranges without touching the
 * world, and passes the resulting Command to Execute, which acts on the world through
 * AutomationState, TypeRegistry and the bot. Frames advance through Step, which applies the held
 * joystick before each world step. Log lines are collected from construction to destruction for
 * "logs" and "expect". Run and RunScript feed in lines until a quit or the end; the script form
 * also stops at the first failed answer.
 */
#include "app/Automation.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <mutex>

#include "app/AutomationState.h"
#include "app/Autoplay.h"
#include "buildings/Builder.h"
#include "platform/Collider.h"
#include "platform/Content.h"
#include "platform/Log.h"
#include "platform/Reflection.h"

namespace lootvale::app {

using platform::Component;
using platform::SceneObject;
using platform::TypeRegistry;

namespace {

// The same fixed step as the plain headless loop, so driven runs advance at the same rate.
constexpr float kStep = 1.0f / 60.0f;

// Remembers every log line with the frame it was written in, for the "logs" command.
class FrameLogSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit FrameLogSink(platform::World& world) : _world(world) {}
    struct Line {
        uint64_t frame;
        std::string level;
        std::string text;
    };
    std::vector<Line> lines;

protected:
    // base_sink calls this with its mutex held. Debug and info both become "log", and critical
    // counts as "error".
    void sink_it_(const spdlog::details::log_msg& msg) override {
        std::string level = msg.level >= spdlog::level::err    ? "error"
                            : msg.level == spdlog::level::warn ? "warning"
                                                               : "log";
        lines.push_back(
            {_world.Clock().frameCount, level, std::string(msg.payload.data(), msg.payload.size())});
        if (lines.size() > 20000) lines.erase(lines.begin(), lines.begin() + 10000);
    }
    void flush_() override {}

private:
    platform::World& _world;
};

// Answers go out as JSON lines, which must be valid UTF-8, and a message may quote input bytes
// that are not (a parse error shows the bytes it stopped at): those become U+FFFD.
std::string ValidUtf8(const std::string& text) {
    // Dumping with `replace` swaps the bad bytes, and parsing the result back undoes the quotes
    // and escapes that dumping added.
    return Json::parse(Json(text).dump(-1, ' ', false, Json::error_handler_t::replace)).get<std::string>();
}

Json Fail(const std::string& error) { return Json{{"ok", false}, {"error", ValidUtf8(error)}}; }
Json Ok() { return Json{{"ok", true}}; }

// Points into `cmd`, so it is valid no longer than the command. A key with the value null counts
// as present.
const Json* Arg(const Json& cmd, const char* name) {
    auto it = cmd.find(name);
    return it == cmd.end() ? nullptr : &*it;
}

// A missing optional number returns true and leaves `out` alone, so a default put there beforehand
// stays. A present value of the wrong type is an error even when optional.
bool ReadNumber(const Json& cmd, const char* name, double& out, std::string& error, bool required = true) {
    const Json* v = Arg(cmd, name);
    if (!v) {
        if (required) error = std::string("missing \"") + name + "\"";
        return !required;
    }
    if (!v->is_number()) {
        error = std::string("\"") + name + "\" must be a number";
        return false;
    }
    out = v->get<double>();
    // Parsing text cannot give infinity, but a command handed over as a Json object can carry it.
    if (!std::isfinite(out)) {
        error = std::string("\"") + name + "\" must be finite";
        return false;
    }
    return true;
}

bool ReadString(const Json& cmd, const char* name, std::string& out, std::string& error) {
    const Json* v = Arg(cmd, name);
    if (!v || !v->is_string()) {
        error = std::string("\"") + name + "\" must be a string";
        return false;
    }
    out = v->get<std::string>();
    return true;
}

Json Vec(glm::vec3 v) { return Json{{"x", v.x}, {"y", v.y}, {"z", v.z}}; }

// Key names as tests write them, to key codes.
bool KeyCodeOf(std::string name, int& code) {
    // The casts to unsigned char are needed because tolower and isprint are undefined for negative
    // char values. Lowering comes first, so "F11" matches the table and "B" gives the code of b; a
    // single printable character is its own code.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    static const std::vector<std::pair<std::string, int>> named = {
        {"space", platform::KeyCode::Space}, {"escape", platform::KeyCode::Escape},
        {"up", platform::KeyCode::Up},       {"down", platform::KeyCode::Down},
        {"left", platform::KeyCode::Left},   {"right", platform::KeyCode::Right},
        {"f11", platform::KeyCode::F11}};
    for (auto& [n, c] : named)
        if (n == name) {
            code = c;
            return true;
        }
    if (name.size() == 1 && std::isprint(static_cast<unsigned char>(name[0]))) {
        code = static_cast<unsigned char>(name[0]);
        return true;
    }
    return false;
}

// A builder's development key by the builder's name ("Home" → its `_openKey`).
bool BuilderKeyOf(platform::World& world, const std::string& name, int& code) {
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    };
    // Execute tries this when KeyCodeOf knows no such key. The first builder of that name decides:
    // without a positive integer key the search ends in failure rather than going on to a
    // namesake.
    for (auto& b : world.FindAll<core::buildings::Builder>()) {
        if (!b || lower(b->Name()) != lower(name)) continue;
        Json key = TypeRegistry::GetField(*b, "_openKey");
        if (!key.is_number_integer() || key.get<int>() <= 0) return false;
        code = key.get<int>();
        return true;
    }
    return false;
}

bool HasType(const SceneObject& o, const std::string& type) {
    for (auto& c : o.Components()) {
        // Walks up the base types, so asking for a base type finds components derived from it.
        for (const platform::TypeInfo* t = &c->Type(); t; t = t->base)
            if (t->name == type) return true;
    }
    return false;
}

Component* ComponentByType(const SceneObject& o, const std::string& type) {
    for (auto& c : o.Components()) {
        for (const platform::TypeInfo* t = &c->Type(); t; t = t->base)
            if (t->name == type) return c.get();
    }
    return nullptr;
}

// Whether `actual` holds everything `expected` names: objects by their keys, arrays as sets
// (each expected element matches some actual one), numbers by value. `why` names the first miss.
bool Matches(const Json& expected, const Json& actual, const std::string& where, std::string& why) {
    if (expected.is_object()) {
        if (!actual.is_object()) {
            why = where + ": expected an object, got " + actual.dump();
            return false;
        }
        for (auto& [key, value] : expected.items()) {
            auto it = actual.find(key);
            if (it == actual.end()) {
                why = where + "." + key + ": missing";
                return false;
            }
            if (!Matches(value, *it, where + "." + key, why)) return false;
        }
        return true;
    }
    if (expected.is_array()) {
        if (!actual.is_array()) {
            why = where + ": expected an array, got " + actual.dump();
            return false;
        }
        // Order and extra elements in `actual` do not matter, and one actual element may serve
        // several expected ones: [1, 1] matches [2, 1]. Nested misses go to `ignored`, since a
        // miss on one element means nothing when another may match.
        for (size_t i = 0; i < expected.size(); ++i) {
            bool found = false;
            std::string ignored;
            for (auto& a : actual)
                if (Matches(expected[i], a, where, ignored)) {
                    found = true;
                    break;
                }
            if (!found) {
                why = where + ": no element matches " + expected[i].dump() + " in " + actual.dump();
                return false;
            }
        }
        return true;
    }
    if (expected.is_number() && actual.is_number()) {
        double e = expected.get<double>(), a = actual.get<double>();
        // The tolerance grows with the expected value above 1: 1000 accepts a difference of 0.001,
        // while 0.5 accepts 0.000001. Integers and fractions compare alike.
        if (std::abs(e - a) <= 1e-6 * std::max(1.0, std::abs(e))) return true;
    } else if (expected == actual) {
        return true;
    }
    why = where + ": expected " + expected.dump() + ", got " + actual.dump();
    return false;
}

// Milestones of the bot's skills are not answers: they go nowhere.
class NullBuffer : public std::streambuf {
protected:
    // Returning the character reports success; the base version reports end of file, which would
    // put the stream in a failed state.
    int overflow(int c) override { return c; }
};

}  // namespace

// Order matters here: nullBuffer comes before the stream built on it, and the bot, which is handed
// that stream, comes last so that it is destroyed first.
struct Automation::Impl {
    std::shared_ptr<FrameLogSink> sink;
    glm::vec2 stick{0, 0};
    NullBuffer nullBuffer;
    std::ostream nullOut{&nullBuffer};
    std::unique_ptr<Autoplay> bot;
};

Automation::Automation(platform::World& world) : _impl(std::make_unique<Impl>()), _world(world) {
    _impl->sink = std::make_shared<FrameLogSink>(world);
    // From here on the default logger feeds the sink too, so lines logged earlier cannot be asked
    // for.
    spdlog::default_logger()->sinks().push_back(_impl->sink);
}

Automation::~Automation() {
    // The logger shares ownership of the sink and would keep it alive past this object, with a
    // reference to a world that may be gone by the next log line.
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), _impl->sink), sinks.end());
}

// Each frame gets the stick first and then the world step, so a stick set by a command counts from
// the very next frame. Once the world has quit, the remaining frames are dropped without an error.
void Automation::Step(int frames) {
    for (int i = 0; i < frames && !_world.HasQuit(); ++i) {
        AutomationState::BeforeFrame(_world, _impl->stick);
        _world.Step(kStep);
    }
}

void Automation::ReleaseStick() { _impl->stick = {0, 0}; }

glm::vec2 Automation::Stick() const { return _impl->stick; }

// Finds an object by path or by component type. "Village/Home" goes to the world as it stands;
// "@Builder#1/Door" takes the second active object with a Builder and then looks up Door below it.
// On failure it returns null and sets `error`.
SceneObject* Automation::Resolve(const std::string& path, std::string& error) const {
    if (path.empty()) {
        error = "empty path";
        return nullptr;
    }
    std::string head = path, rest;
    if (auto slash = path.find('/'); slash != std::string::npos) {
        head = path.substr(0, slash);
        rest = path.substr(slash + 1);
    }
    SceneObject* base = nullptr;
    if (head.starts_with("@")) {
        std::string type = head.substr(1);
        int index = 0;
        if (auto hash = type.find('#'); hash != std::string::npos) {
            try {
                // stoi throws on text such as "#x"; a negative index passes but matches nothing,
                // as `seen` counts from 0.
                index = std::stoi(type.substr(hash + 1));
            } catch (...) {
                error = "bad index in \"" + head + "\"";
                return nullptr;
            }
            type = type.substr(0, hash);
        }
        int seen = 0;
        // Goes depth first, parents before children. An inactive or dying object hides its whole
        // subtree, and `seen` goes up just on a type match, so #1 is the second matching object.
        // Once `base` is set, the remaining calls return at once.
        std::function<void(SceneObject&)> visit = [&](SceneObject& o) {
            if (base || !o.ActiveInHierarchy() || o.PendingDestroy()) return;
            if (HasType(o, type) && seen++ == index) {
                base = &o;
                return;
            }
            for (size_t i = 0; i < o.Children().size() && !base; ++i) visit(*o.Children()[i]);
        };
        _world.ForEachRoot(visit);
        if (!base) {
            error = "no active object with a " + type + (index ? " #" + std::to_string(index) : "");
            return nullptr;
        }
        if (rest.empty()) return base;
        platform::Transform* t = base->GetTransform().Find(rest);
        if (!t) {
            error = "no object at \"" + path + "\"";
            return nullptr;
        }
        return &t->Object();
    }
    base = _world.FindObject(path);
    if (!base) error = "no object at \"" + path + "\"";
    return base;
}

SceneObject* Automation::ResolveTarget(const std::string& path, std::string& error) const {
    // "@ShopPopup._buyDiamonds": the last segment starting with '.' names a reference field.
    auto dot = path.rfind('.');
    auto slash = path.rfind('/');
    // A dot splits off a field just when it comes after the last slash and a letter or underscore
    // follows. "Rock.001" and "A.b/C" are therefore plain paths, while "@ShopPopup._buyDiamonds"
    // is a field.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 >= path.size() ||
        (path[dot + 1] != '_' && !std::isalpha(static_cast<unsigned char>(path[dot + 1]))))
        return Resolve(path, error);
    // Cuts at the last dot and resolves the left part by the same rules, so
    // "@UiManager._tutorPopup._closeButton" first finds @UiManager, then the popup its field
    // names, then the button named by the popup's field.
    std::string objectPath = path.substr(0, dot), field = path.substr(dot + 1);
    // Fields chain: "@UiManager._tutorPopup._closeButton".
    SceneObject* owner = ResolveTarget(objectPath, error);
    if (!owner) return nullptr;
    for (auto& c : owner->Components()) {
        const auto* info = &c->Type();
        // Types without a cast from Component are passed over. The first component that has the
        // field settles the result, even when its reference is empty or points at nothing.
        if (!info->fromComponent) continue;
        auto [f, self] = info->FindField(field, info->fromComponent(c.get()));
        if (!f) continue;
        Json value = f->write(self);
        if (!value.is_string()) {
            error = "field \"" + field + "\" of " + info->name + " holds no reference";
            return nullptr;
        }
        std::string target = value.get<std::string>();
        // FindObject wants a bare object path, so what follows the last colon is cut off:
        // "Shop/Buy:Button" becomes "Shop/Buy".
        if (auto colon = target.rfind(':'); colon != std::string::npos) target = target.substr(0, colon);
        SceneObject* found = _world.FindObject(target);
        if (!found) error = "field \"" + field + "\" of " + info->name + " points at nothing";
        return found;
    }
    error = "no component of \"" + objectPath + "\" has a field \"" + field + "\"";
    return nullptr;
}

namespace {

// A frame number to filter log lines from. Frames count from 0 and stay far below 1e18, so
// clamping to that changes no answer, and the value then fits the integer it is shown as.
bool ReadSince(const Json& cmd, Command& c, std::string& error) {
    if (!ReadNumber(cmd, "since", c.since, error, false)) return false;
    c.since = std::clamp(c.since, 0.0, 1e18);
    return true;
}

// Reads the arguments of a known command into `c`; false with `error` set at the first bad one.
bool ReadArguments(const Json& cmd, Command& c, std::string& error) {
    // Range checks belong here because Execute casts these doubles to int without looking again:
    // 10000000 frames fit easily, and so do 100000 s at 60 frames each, which make 6000000.
    const std::string& name = c.name;
    if (name == "state" || name == "quit") return true;
    if (name == "step") {
        if (!ReadNumber(cmd, "frames", c.frames, error, false)) return false;
        if (c.frames < 0 || c.frames > 1e7 || c.frames != std::floor(c.frames)) {
            error = "\"frames\" must be a whole number 0..10000000";
            return false;
        }
        return true;
    }
    if (name == "wait") {
        if (!ReadNumber(cmd, "seconds", c.seconds, error)) return false;
        if (c.seconds < 0 || c.seconds > 100000) {
            error = "\"seconds\" must be 0..100000";
            return false;
        }
        return true;
    }
    if (name == "wait_for") {
        if (!ReadNumber(cmd, "timeout", c.timeout, error, false)) return false;
        if (c.timeout < 0 || c.timeout > 100000) {
            error = "\"timeout\" must be 0..100000";
            return false;
        }
        // A "scene" takes precedence and "path" is then not read. A missing timeout keeps the
        // value that Command starts with.
        if (Arg(cmd, "scene")) {
            c.byScene = true;
            return ReadString(cmd, "scene", c.scene, error);
        }
        if (!ReadString(cmd, "path", c.path, error)) return false;
        const Json* active = Arg(cmd, "active");
        if (active && !active->is_boolean()) {
            error = "\"active\" must be true or false";
            return false;
        }
        c.active = active ? active->get<bool>() : true;
        return true;
    }
    if (name == "key") return ReadString(cmd, "key", c.key, error);
    if (name == "joystick") {
        if (!ReadNumber(cmd, "x", c.x, error) || !ReadNumber(cmd, "y", c.y, error)) return false;
        if (std::abs(c.x) > 1 || std::abs(c.y) > 1) {
            error = "\"x\" and \"y\" must be within -1..1";
            return false;
        }
        return true;
    }
    if (name == "walk_to") {
        // The default is set before reading, because ReadNumber leaves a missing optional value
        // untouched.
        c.timeout = 30;
        if (!ReadNumber(cmd, "timeout", c.timeout, error, false) ||
            !ReadNumber(cmd, "distance", c.distance, error, false))
            return false;
        if (c.timeout < 0 || c.timeout > 100000) {
            error = "\"timeout\" must be 0..100000";
            return false;
        }
        if (c.distance < 0.05 || c.distance > 100) {
            error = "\"distance\" must be 0.05..100";
            return false;
        }
        // A path wins over coordinates; without one, both "x" and "z" are required.
        if (Arg(cmd, "path")) {
            c.hasPath = true;
            return ReadString(cmd, "path", c.path, error);
        }
        return ReadNumber(cmd, "x", c.x, error) && ReadNumber(cmd, "z", c.z, error);
    }
    if (name == "tap" || name == "press") {
        if (!ReadString(cmd, "path", c.path, error)) return false;
        const Json* optional = Arg(cmd, "optional");
        if (optional && !optional->is_boolean()) {
            error = "\"optional\" must be true or false";
            return false;
        }
        // Only a tap may be optional: a press of something missing always fails.
        c.optional = optional && optional->get<bool>() && name == "tap";
        if (name == "press") {
            if (!ReadNumber(cmd, "seconds", c.seconds, error)) return false;
            if (c.seconds < 0 || c.seconds > 600) {
                error = "\"seconds\" must be 0..600";
                return false;
            }
        }
        return true;
    }
    if (name == "find" || name == "text" || name == "clickable")
        return ReadString(cmd, "path", c.path, error);
    if (name == "list") {
        if (!Arg(cmd, "path")) return true;
        c.hasPath = true;
        return ReadString(cmd, "path", c.path, error);
    }
    if (name == "get" || name == "set") {
        if (!ReadString(cmd, "path", c.path, error) || !ReadString(cmd, "component", c.component, error) ||
            !ReadString(cmd, "field", c.field, error))
            return false;
        if (name == "set") {
            const Json* value = Arg(cmd, "value");
            if (!value) {
                error = "missing \"value\"";
                return false;
            }
            // Any JSON is accepted here, null included; whether it suits the field shows when
            // Execute sets it.
            c.value = *value;
        }
        return true;
    }
    if (name == "logs") return ReadSince(cmd, c, error);
    if (name == "load_scene") return ReadString(cmd, "name", c.scene, error);
    if (name == "screenshot") {
        if (!ReadString(cmd, "file", c.file, error)) return false;
        if (!ReadNumber(cmd, "width", c.width, error, false) ||
            !ReadNumber(cmd, "height", c.height, error, false))
            return false;
        if (c.width < 1 || c.height < 1 || c.width > 8192 || c.height > 8192) {
            error = "\"width\" and \"height\" must be 1..8192";
            return false;
        }
        return true;
    }
    if (name == "play") {
        c.timeout = 120;
        if (!ReadString(cmd, "task", c.task, error) || !ReadNumber(cmd, "timeout", c.timeout, error, false))
            return false;
        if (c.timeout < 0 || c.timeout > 100000) {
            error = "\"timeout\" must be 0..100000";
            return false;
        }
        return true;
    }
    if (name == "expect") {
        // The first of "state", "log" and "text" found decides the kind, and the others are
        // ignored. A "path" without "text" falls through to the error.
        if (const Json* state = Arg(cmd, "state")) {
            if (!state->is_object()) {
                error = "\"state\" must be an object of expected values";
                return false;
            }
            c.expect = Command::Expect::State;
            c.state = *state;
            return true;
        }
        if (Arg(cmd, "log")) {
            c.expect = Command::Expect::Log;
            return ReadString(cmd, "log", c.log, error) && ReadSince(cmd, c, error);
        }
        if (Arg(cmd, "text")) {
            c.expect = Command::Expect::Text;
            c.hasPath = true;
            return ReadString(cmd, "path", c.path, error) && ReadString(cmd, "text", c.text, error);
        }
        error = "expect needs \"state\", \"log\" or \"path\" with \"text\"";
        return false;
    }
    error = "unknown command \"" + name + "\"";
    return false;
}

}  // namespace

std::optional<Command> ParseCommand(const std::string& line, std::string& error) {
    Json cmd;
    try {
        cmd = Json::parse(line);
    } catch (const Json::exception& e) {
        // Not only parse_error: a number too large for a double is out_of_range.
        error = ValidUtf8(std::string("malformed JSON: ") + e.what());
        return std::nullopt;
    }
    return ParseCommand(cmd, error);
}

// Needs no world, so commands can be checked without running them. `error` is set whenever the
// result is empty.
std::optional<Command> ParseCommand(const Json& cmd, std::string& error) {
    if (!cmd.is_object()) {
        error = "a command is a JSON object";
        return std::nullopt;
    }
    Command c;
    if (!ReadString(cmd, "cmd", c.name, error)) return std::nullopt;
    if (!ReadArguments(cmd, c, error)) return std::nullopt;
    return c;
}

Json Automation::Handle(const std::string& line) {
    std::string error;
    std::optional<Command> c = ParseCommand(line, error);
    return c ? Execute(*c) : Fail(error);
}

Json Automation::Handle(const Json& cmd) {
    std::string error;
    std::optional<Command> c = ParseCommand(cmd, error);
    return c ? Execute(*c) : Fail(error);
}

Json Automation::Execute(const Command& c) {
    const std::string& name = c.name;
    std::string error;
    // A standard exception thrown while a command runs becomes a failed answer, so the sender
    // still gets a reply and can go on with the next command.
    try {
        if (name == "state") {
            Json s = AutomationState::Read(_world);
            s["ok"] = true;
            return s;
        }
        if (name == "step") {
            Step(static_cast<int>(c.frames));
            return Json{{"ok", true}, {"frame", _world.Clock().frameCount}};
        }
        if (name == "wait") {
            // The small margin keeps rounding in the division from adding a frame. 1 s gives 60
            // frames, 0.01 s gives 1 and 0 gives none.
            Step(static_cast<int>(std::ceil(c.seconds / kStep - 1e-4)));
            return Json{{"ok", true}, {"frame", _world.Clock().frameCount}, {"time", _world.Clock().time}};
        }
        if (name == "wait_for") {
            std::function<bool()> holds;
            std::string what;
            if (c.byScene) {
                // The name alone could match too early while a switch is pending, so both are
                // tested.
                holds = [this, scene = c.scene] {
                    return _world.ActiveScene().Name() == scene && !_world.SceneSwitchPending();
                };
                what = "scene " + c.scene;
            } else {
                // Looks the object up afresh each time, since it may be created or destroyed while
                // waiting. A missing object counts as inactive, so "active": false also holds once
                // it is gone.
                holds = [this, path = c.path, want = c.active] {
                    std::string e;
                    SceneObject* o = Resolve(path, e);
                    bool isActive = o && o->ActiveInHierarchy();
                    return isActive == want;
                };
                what = c.path + (c.active ? " active" : " inactive");
            }
            int limit = static_cast<int>(std::ceil(c.timeout / kStep - 1e-4));
            // Tests before stepping: a condition that already holds costs no frame, a timeout of 0
            // looks once, and after the last allowed frame there is one more look. At 1 s that is
            // up to 60 frames.
            for (int i = 0; !holds(); ++i) {
                if (i >= limit || _world.HasQuit())
                    return Json{{"ok", false},
                                {"error", "timed out waiting for " + what},
                                {"frame", _world.Clock().frameCount}};
                Step(1);
            }
            return Json{{"ok", true}, {"frame", _world.Clock().frameCount}};
        }
        if (name == "key") {
            int code = 0;
            // Built-in key names are tried first, so a builder with such a name cannot be reached
            // by it.
            if (!KeyCodeOf(c.key, code) && !BuilderKeyOf(_world, c.key, code))
                return Fail("unknown key \"" + c.key + "\"");
            _world.GetInput().PressKey(code);
            // Down for one frame, up the next: a second "key" right after is a second press.
            Step(2);
            return Json{{"ok", true}, {"frame", _world.Clock().frameCount}};
        }
        if (name == "joystick") {
            // Just stored: no frame runs here. Step applies it to later frames until it is changed
            // or released.
            _impl->stick = {static_cast<float>(c.x), static_cast<float>(c.y)};
            return Ok();
        }
        if (name == "walk_to") {
            double x = c.x, z = c.z;
            if (c.hasPath) {
                // To an object: the middle of its trigger or collider when it has one (a cave's
                // mouth, a portal), else its position.
                SceneObject* o = ResolveTarget(c.path, error);
                if (!o) return Fail(error);
                glm::vec3 at = o->GetTransform().Position();
                // A trigger ends the search, so it wins over plain colliders found before it;
                // without a trigger, the last collider that is not a character body decides.
                for (auto& col : o->GetComponents<platform::Collider>())
                    if (col && !col->IsCharacterBody()) {
                        at = col->WorldBounds().Center();
                        if (col->IsTrigger()) break;
                    }
                x = at.x;
                z = at.z;
            }
            return AutomationState::WalkTo(*this, _world, {static_cast<float>(x), static_cast<float>(z)},
                                           c.timeout, static_cast<float>(c.distance), _impl->stick);
        }
        if (name == "tap" || name == "press") {
            // On a miss `error` holds the reason, which an optional tap returns as "reason" with
            // ok true. A required target that exists but is hidden still goes on to Press.
            SceneObject* target = ResolveTarget(c.path, error);
            // An optional tap of something that is not there (a screen that did not open) is no failure.
            if (c.optional && (!target || !target->ActiveInHierarchy()))
                return Json{{"ok", true},
                            {"tapped", false},
                            {"reason", target ? "\"" + c.path + "\" is hidden" : error}};
            if (!target) return Fail(error);
            // The -1 marks a tap, which could not be told from a press of 0 seconds otherwise.
            return AutomationState::Press(*this, _world, *target, name == "tap" ? -1.0 : c.seconds);
        }
        if (name == "find") {
            SceneObject* o = Resolve(c.path, error);
            // A missing object is an answer rather than a failure, so a script can ask without
            // being stopped.
            if (!o) return Json{{"ok", true}, {"exists", false}};
            Json components = Json::array();
            for (auto& comp : o->Components()) components.push_back(comp->TypeName());
            return Json{{"ok", true},
                        {"exists", true},
                        {"path", o->Path()},
                        {"active", o->ActiveSelf()},
                        {"activeInHierarchy", o->ActiveInHierarchy()},
                        {"position", Vec(o->GetTransform().Position())},
                        {"components", components}};
        }
        if (name == "list") {
            Json children = Json::array();
            if (!c.hasPath) {
                _world.ForEachRoot([&](SceneObject& r) { children.push_back(r.Name()); });
                return Json{{"ok", true}, {"children", children}};
            }
            SceneObject* o = Resolve(c.path, error);
            if (!o) return Fail(error);
            for (auto& child : o->Children()) children.push_back(child->Name());
            return Json{{"ok", true}, {"children", children}};
        }
        if (name == "get" || name == "set") {
            SceneObject* o = Resolve(c.path, error);
            if (!o) return Fail(error);
            Component* comp = ComponentByType(*o, c.component);
            if (!comp) return Fail("\"" + c.path + "\" has no " + c.component);
            if (name == "get") return Json{{"ok", true}, {"value", TypeRegistry::GetField(*comp, c.field)}};
            // Kept for the undo below. The context that follows names "automation" as the file,
            // where content loading would have a real one.
            Json before = TypeRegistry::GetField(*comp, c.field);
            platform::LoadContext ctx;
            ctx.file = "automation";
            ctx.objectPath = o->Path();
            ctx.field = c.component + "." + c.field;
            ctx.owner = o;
            ctx.world = &_world;
            ctx.content = _world.GetContent();
            try {
                TypeRegistry::SetField(*comp, c.field, c.value, ctx);
            } catch (const platform::ContentError& e) {
                // A half-read value (an array that failed midway) must not stay behind.
                platform::LoadContext undo = ctx;
                TypeRegistry::SetField(*comp, c.field, before, undo);
                return Fail(e.what());
            }
            // Reads the field back, so the answer shows what was stored and not merely what was
            // sent.
            return Json{{"ok", true}, {"value", TypeRegistry::GetField(*comp, c.field)}};
        }
        if (name == "text" || name == "clickable") {
            SceneObject* o = ResolveTarget(c.path, error);
            if (!o) return Fail(error);
            return name == "text" ? AutomationState::TextOf(*o) : AutomationState::ClickableOf(*o);
        }
        if (name == "logs") {
            Json lines = Json::array();
            for (auto& l : _impl->sink->lines)
                if (static_cast<double>(l.frame) >= c.since)
                    lines.push_back(
                        Json{{"frame", l.frame}, {"level", l.level}, {"text", ValidUtf8(l.text)}});
            return Json{{"ok", true}, {"lines", lines}};
        }
        if (name == "load_scene") {
            auto* content = _world.GetContent();
            if (!content || content->BuildIndexOf(c.scene) < 0)
                return Fail("scene \"" + c.scene + "\" is not in the build list");
            // The switch may still be pending when this returns, so the answer names the scene
            // active right now; a "wait_for" with "scene" waits until the switch is done.
            _world.LoadScene(c.scene);
            return Json{{"ok", true}, {"scene", _world.ActiveScene().Name()}};
        }
        if (name == "screenshot")
            return AutomationState::Screenshot(_world, c.file, static_cast<int>(c.width),
                                               static_cast<int>(c.height));
        if (name == "play") {
            // Built on the first "play" and kept for later ones. It gets this driver, and its
            // milestones go to nullOut so that they do not mix with the answers.
            if (!_impl->bot) _impl->bot = std::make_unique<Autoplay>(_world, *this, _impl->nullOut);
            return _impl->bot->Task(c.task, c.timeout);
        }
        if (name == "expect") {
            if (c.expect == Command::Expect::State) {
                std::string why;
                if (!Matches(c.state, AutomationState::Read(_world), "state", why)) return Fail(why);
                return Ok();
            }
            if (c.expect == Command::Expect::Log) {
                for (auto& l : _impl->sink->lines)
                    if (static_cast<double>(l.frame) >= c.since && l.text.find(c.log) != std::string::npos)
                        return Ok();
                return Fail("no log line since frame " + std::to_string(static_cast<uint64_t>(c.since)) +
                            " contains \"" + c.log + "\"");
            }
            SceneObject* o = ResolveTarget(c.path, error);
            if (!o) return Fail(error);
            Json shown = AutomationState::TextOf(*o);
            // When TextOf fails, its own answer is passed on, error included.
            if (!shown.value("ok", false)) return shown;
            if (shown["text"] != c.text)
                return Fail(c.path + " shows " + shown["text"].dump() + ", not " + Json(c.text).dump());
            return Ok();
        }
        if (name == "quit") {
            _world.Quit();
            // Tells Run and RunScript to read no further and not to quit the world again.
            _quit = true;
            return Ok();
        }
    } catch (const std::exception& e) {
        return Fail(name + ": " + e.what());
    }
    return Fail("unknown command \"" + name + "\"");
}

int Automation::Run(std::istream& in, std::ostream& out) {
    std::string line;
    // Tests `_quit` before reading, so lines after a quit command stay unread in the stream.
    // Failed answers do not stop this loop, unlike the one in RunScript.
    while (!_quit && std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        out << Handle(line).dump() << "\n" << std::flush;
    }
    // Input that ends without a quit command still has to quit the world, once.
    if (!_quit) {
        _world.Quit();
        _quit = true;
    }
    return 0;
}

// Returns 0 when the script ran to its end or quit, 1 at the first failed answer and 2 when the
// file cannot be opened.
int Automation::RunScript(const std::string& file, std::ostream& out) {
    std::ifstream in(file);
    if (!in) {
        platform::Log::Error("Cannot open the script " + file);
        return 2;
    }
    std::string line;
    int number = 0;
    while (!_quit && std::getline(in, line)) {
        ++number;
        auto first = line.find_first_not_of(" \t\r");
        // Lines starting with # are comments here, while Run would try to parse them. `number` has
        // already counted them, so the error names the line as an editor shows it.
        if (first == std::string::npos || line[first] == '#') continue;
        Json answer = Handle(line);
        out << answer.dump() << "\n" << std::flush;
        if (!answer.value("ok", false)) {
            platform::Log::Error(file + ":" + std::to_string(number) + ": " +
                                 answer.value("error", std::string("failed")));
            _world.Quit();
            return 1;
        }
    }
    if (!_quit) _world.Quit();
    return 0;
}

}  // namespace lootvale::app
