/*
 * Turns an authored controller into the index-based form an Animator runs, and reads controller
 * references from JSON. Compiling goes through parameters, clips, states and transitions in that
 * order, because each stage resolves names against what earlier ones built; candidate lists and
 * exit stops come last. The first fault throws a Failure, which Compiled() catches and keeps as
 * text for Error(). The result is cached and points into the controller's own clips and curves, so
 * these must not be changed or moved while it is in use.
 */
#include "platform/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/Random.h"
#include "platform/Transform.h"

namespace lootvale::platform {

// The index returned also addresses Animator::_values. Compiled() calls this on the half-filled
// list to find duplicates.
int CompiledController::FindParameter(uint32_t hash) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].hash == hash) return static_cast<int>(i);
    return -1;
}

int CompiledController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

std::string AnimatorController::DisplayName() const {
    return ResourcePath().empty() ? std::string("<unnamed controller>") : ResourcePath();
}

// Compiles first, so the message is there even if nobody has used the controller yet.
const std::string& AnimatorController::Error() const {
    Compiled();
    return _error;
}

namespace {

// Thrown and caught within Compiled(); other exception types pass through its handler.
struct Failure {
    std::string what;
};
[[noreturn]] void Fail(std::string what) { throw Failure{std::move(what)}; }

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Stream formatting keeps messages short: 0.5 prints as 0.5, where std::to_string would give
// 0.500000.
std::string Number(float x) {
    std::ostringstream out;
    out << x;
    return out.str();
}

// Sorts each axis into left alone, fixed or curved. With two keys on x and a single key on `all`,
// x is curved, y and z are fixed, and the track is not constant. The result keeps the address of
// `t`, which must therefore be the controller's own track and not a copy.
CompiledController::Track CompileTrack(const AnimationTrack& t, int clip) {
    using Axis = CompiledController::Track::Axis;
    CompiledController::Track ct{&t, clip, t.property, {}, true, {}, {1, 1, 1}, {}, {}};
    const Curve* own[3] = {&t.x, &t.y, &t.z};
    for (int a = 0; a < 3; ++a) {
        // An axis without a curve of its own follows `all`, when there is one.
        const Curve* c = !own[a]->Empty() ? own[a] : !t.all.Empty() ? &t.all : nullptr;
        if (!c) {
            ct.axis[a] = Axis::Left;
        } else if (c->keys.size() == 1) {
            ct.axis[a] = Axis::Fixed;
            ct.fixed[a] = c->keys.front().value;
            // Computed whatever the property, though only rotation tracks read the half angles.
            Transform::HalfAngle(ct.fixed[a], ct.fixedCos[a], ct.fixedSin[a]);
        } else {
            ct.axis[a] = Axis::Curved;
            ct.curve[a] = c;
            ct.constant = false;
        }
    }
    return ct;
}

}  // namespace

const CompiledController* AnimatorController::Compiled() const {
    // _built is set before the work starts, so a failed compile is remembered too and later calls
    // return null without repeating it.
    if (_built) return _compiled.get();
    _built = true;
    auto cc = std::make_shared<CompiledController>();
    try {
        for (size_t i = 0; i < parameters.size(); ++i) {
            const auto& p = parameters[i];
            if (p.name.empty()) Fail("parameters[" + std::to_string(i) + "] has no name");
            uint32_t hash = NameHash(p.name);
            // Animators find parameters by hash alone, so two different names with one hash could
            // not be told apart and are refused like a repeated name.
            if (int other = cc->FindParameter(hash); other >= 0)
                Fail("parameters " + Quote(cc->parameters[other].name) + " and " + Quote(p.name) +
                     (cc->parameters[other].name == p.name ? " repeat a name" : " have the same name hash"));
            // Triggers start clear, whatever value was authored for them.
            cc->parameters.push_back(
                {p.name, hash, p.type, p.type == AnimatorParameterType::Bool && p.value});
        }

        for (size_t i = 0; i < clips.size(); ++i) {
            const auto& c = clips[i];
            const std::string where = "clip " + Quote(c.name);
            if (c.name.empty()) Fail("clips[" + std::to_string(i) + "] has no name");
            for (size_t j = 0; j < i; ++j)
                if (clips[j].name == c.name) Fail("two clips are named " + Quote(c.name));
            // Written as a negation so that NaN fails too. Playback divides by the duration, which
            // is why 0 is refused.
            if (!(c.duration > 0) || !std::isfinite(c.duration)) Fail(where + ": duration must be above 0");
            for (const auto& e : c.events) {
                if (e.method.empty()) Fail(where + ": an event has no method");
                if (!(e.time >= 0 && e.time <= c.duration))
                    Fail(where + ": event " + Quote(e.method) + " at " + Number(e.time) +
                         " s lies outside the clip (0 to " + Number(c.duration) + " s)");
            }
            for (const auto& t : c.tracks)
                if (t.x.Empty() && t.y.Empty() && t.z.Empty() && t.all.Empty())
                    Fail(where + ": the track of " + Quote(t.path) + " has no curve (give x, y, z or all)");
            cc->clips.push_back(&c);
            // Tracks of all clips lie in one array: clips with 3 and 2 tracks start at 0 and 3, so
            // the second owns tracks 3 and 4. Clips, first tracks and events each gain one entry
            // per clip and so share the clip index.
            cc->firstTrack.push_back(static_cast<uint32_t>(cc->tracks.size()));
            for (const auto& t : c.tracks) cc->tracks.push_back(CompileTrack(t, static_cast<int>(i)));
            auto sorted = c.events;
            // FireEvents walks this list in order; the stable sort keeps events at the same time
            // in authored order.
            std::stable_sort(
                sorted.begin(), sorted.end(),
                [](const AnimationEventKey& a, const AnimationEventKey& b) { return a.time < b.time; });
            cc->events.push_back(std::move(sorted));
        }

        if (states.empty()) Fail("no states");
        for (size_t i = 0; i < states.size(); ++i) {
            const auto& s = states[i];
            if (s.name.empty()) Fail("states[" + std::to_string(i) + "] has no name");
            // Transitions test for this name before looking up states, so such a state could not
            // be named as a source.
            if (s.name == kAnyState) Fail("a state cannot be named " + Quote(kAnyState));
            if (cc->FindState(s.name) >= 0) Fail("two states are named " + Quote(s.name));
            // Stays -1 for a state without a clip, which is allowed; naming an unknown clip is
            // not.
            int clip = -1;
            if (!s.clip.empty()) {
                for (size_t j = 0; j < clips.size(); ++j)
                    if (clips[j].name == s.clip) clip = static_cast<int>(j);
                if (clip < 0) Fail("state " + Quote(s.name) + ": no clip " + Quote(s.clip));
            }
            // Speed 0 is valid and holds the state at one moment until a transition takes it away.
            if (!(s.speed >= 0) || !std::isfinite(s.speed))
                Fail("state " + Quote(s.name) + ": speed must be 0 or more");
            cc->states.push_back({s.name, clip, s.speed, {}, {}, {}});
        }
        // Without a named default the first state is used.
        cc->defaultState = defaultState.empty() ? 0 : cc->FindState(defaultState);
        if (cc->defaultState < 0) Fail("defaultState: no state " + Quote(defaultState));

        for (size_t i = 0; i < transitions.size(); ++i) {
            const auto& t = transitions[i];
            CompiledController::Transition ct;
            ct.label = (t.from.empty() ? std::string("?") : t.from) + " -> " +
                       (t.to.empty() ? std::string("?") : t.to);
            const std::string where = "transitions[" + std::to_string(i) + "] (" + ct.label + ")";
            if (t.from == kAnyState) {
                ct.from = -1;
            } else {
                ct.from = cc->FindState(t.from);
                if (ct.from < 0) Fail(where + ": no state " + Quote(t.from) + " (use \"*\" for any state)");
            }
            ct.to = cc->FindState(t.to);
            if (ct.to < 0) Fail(where + ": no state " + Quote(t.to));
            for (const auto& cond : t.conditions) {
                int p = cc->FindParameter(NameHash(cond.parameter));
                if (p < 0) Fail(where + ": no parameter " + Quote(cond.parameter));
                bool trigger = cc->parameters[p].type == AnimatorParameterType::Trigger;
                ct.conditions.push_back({p, trigger, cond.equals});
            }
            // A negative exit time means none. NaN is not below 0, so it passes this test and is
            // caught by the next one.
            if (ct.conditions.empty() && t.exitTime < 0)
                Fail(where + ": needs a condition or an exit time, or it would be taken every frame");
            if (!std::isfinite(t.exitTime)) Fail(where + ": exitTime must be a number");
            ct.exitTime = t.exitTime;
            ct.toSelf = t.toSelf;
            int index = static_cast<int>(cc->transitions.size());
            if (ct.from < 0)
                cc->anyStateTransitions.push_back(index);
            else
                cc->states[ct.from].transitions.push_back(index);
            cc->transitions.push_back(std::move(ct));
        }
        // Needs a pass of its own: an any-state transition late in the list still belongs to the
        // candidates of each earlier state.
        for (size_t s = 0; s < cc->states.size(); ++s) {
            auto& state = cc->states[s];
            const int clip = state.clip;
            const double length = clip < 0 ? 1.0 : cc->clips[clip]->duration;
            // Any-state transitions go first and so win over the state's own when both hold. One
            // that leads to this same state is left out unless toSelf is set, or it could restart
            // the state over and over.
            for (int index : cc->anyStateTransitions) {
                const auto& t = cc->transitions[index];
                if (t.to != static_cast<int>(s) || t.toSelf) state.candidates.push_back(index);
            }
            state.candidates.insert(state.candidates.end(), state.transitions.begin(), state.transitions.end());
            // Converts exit times to seconds of clip time: 0.75 of a 2 s clip is a stop at 1.5.
            // The list is unsorted, as Step searches it for the nearest stop ahead.
            for (const std::vector<int>* list : {&state.transitions, &cc->anyStateTransitions})
                for (int index : *list)
                    if (cc->transitions[index].exitTime >= 0)
                        state.exitStops.push_back(cc->transitions[index].exitTime * length);
        }
    } catch (const Failure& f) {
        _error = DisplayName() + ": " + f.what;
        _compiled.reset();
        return nullptr;
    }
    // Published only once complete, so callers see a whole controller or null.
    _compiled = std::move(cc);
    return _compiled.get();
}

// Null clears the reference; anything else must be a path. The code relies on ctx.Fail not
// returning, and `out` is assigned only after all checks pass.
void FieldCodec<std::shared_ptr<AnimatorController>>::Read(const Json& v,
                                                           std::shared_ptr<AnimatorController>& out,
                                                           LoadContext& ctx) {
    if (v.is_null()) {
        out.reset();
        return;
    }
    if (!v.is_string()) ctx.Fail("expected the resource path of an AnimatorController");
    const std::string path = v.get<std::string>();
    if (!ctx.content) ctx.Fail("no content to load \"" + path + "\" from");
    std::shared_ptr<DataAsset> asset;
    try {
        asset = ctx.content->LoadAsset(path);
    } catch (const ContentError& e) {
        ctx.Fail(e.what());
    }
    auto controller = std::dynamic_pointer_cast<AnimatorController>(asset);
    if (!controller) ctx.Fail("\"" + path + "\" is not an AnimatorController");
    // Compiling here makes a faulty controller fail the load with its own message, instead of
    // surfacing when an animator first uses it.
    if (!controller->Compiled()) ctx.Fail(controller->Error());
    out = std::move(controller);
}

}  // namespace lootvale::platform
