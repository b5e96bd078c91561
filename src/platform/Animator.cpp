#include "platform/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Reflection.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace lootvale::platform {

namespace {
// Bounds the work of one step: transitions taken, and loops of a short clip walked for events.
constexpr int kMaxSwitchesPerStep = 16;
constexpr int64_t kMaxLoopsPerStep = 10000;
// Shared by the broken-controller and no-controller messages, so a compile error already logged is
// not followed by a second line about the same animator.
constexpr uint32_t kNoControllerKey = 0;

// Calls made by hash pass an empty name, so the message shows the hash instead: 42 becomes
// #0000002a.
std::string ParameterName(uint32_t hash, std::string_view name) {
    if (!name.empty()) return "\"" + std::string(name) + "\"";
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%08x", hash);
    return buf;
}
}  // namespace

const std::string Animator::kNoState;

double LoopTime(double time, double length) {
    // Once n is right, time - n * length is exactly fmod's value, and one fused step gives it
    // without rounding; anything else goes to fmod.
    if (time >= 0 && time < length) return time;
    if (time >= 0 && time / length < 9.0e15) {
        const double n = static_cast<double>(static_cast<int64_t>(time / length));
        const double r = std::fma(-n, length, time);
        if (r >= 0 && r < length) return r;
    }
    return std::fmod(time, length);
}

// ---------------------------------------------------------------- parameters

const CompiledController* Animator::Prepare() const {
    // Set before the outcome is known, so a missing or broken controller is not tried again on
    // each call; Ready() then keeps returning the null _cc.
    _ready = true;
    _cc = _controller ? _controller->Compiled() : nullptr;
    if (_cc)
        Reset(*_cc);
    else if (_controller)
        ReportOnce(kNoControllerKey,
                   "Animator on " + Object().Path() + " has a broken controller: " + _controller->Error());
    return _cc;
}

void Animator::Reset(const CompiledController& cc) const {
    _lastBool = -1;
    _values.assign(cc.parameters.size(), 0);
    for (size_t i = 0; i < cc.parameters.size(); ++i) _values[i] = cc.parameters[i].value ? 1 : 0;
    _state = cc.defaultState;
    _time = 0;
    _settled = false;
    _atStateStart = true;
    ++_stateSerial;
    _bindings.assign(cc.tracks.size(), {});
    _bindingRest.assign(cc.tracks.size(), {});
    _checkedClip = -1;
}

// Keys stay recorded until SetController clears them. Callers have already built the message by
// then, so a repeated failing call still pays for the string.
void Animator::ReportOnce(uint32_t key, const std::string& message) const {
    if (std::find(_reported.begin(), _reported.end(), key) != _reported.end()) return;
    _reported.push_back(key);
    Log::Error(message);
}

// Returns an index valid for both cc->parameters and _values, or -1 after reporting. Calling
// Ready() first is what sizes _values before a caller indexes it. Unknown name and wrong type
// share the hash as key, so one name logs one of them, once.
int Animator::Parameter(uint32_t hash, AnimatorParameterType type, std::string_view name) const {
    const CompiledController* cc = Ready();
    if (!cc) {
        ReportOnce(kNoControllerKey, "Animator on " + Object().Path() + " has no controller");
        return -1;
    }
    int p = cc->FindParameter(hash);
    const char* wanted = type == AnimatorParameterType::Bool ? "bool" : "trigger";
    if (p < 0) {
        ReportOnce(hash, "Animator on " + Object().Path() + ": " + _controller->DisplayName() + " has no " +
                             wanted + " parameter " + ParameterName(hash, name));
        return -1;
    }
    if (cc->parameters[p].type != type) {
        ReportOnce(hash, "Animator on " + Object().Path() + ": parameter \"" + cc->parameters[p].name +
                             "\" of " + _controller->DisplayName() + " is not a " + wanted);
        return -1;
    }
    return p;
}

void Animator::Write(int parameter, bool value) const {
    const uint8_t v = value ? 1 : 0;
    if (_values[parameter] == v) return;
    _values[parameter] = v;
    _settled = false;
}

void Animator::SetBool(uint32_t nameHash, bool value) {
    // Characters set their running flag every frame: the bool found last is checked once.
    if (_ready && _cc && _lastBool >= 0 && nameHash == _lastBoolHash) {
        Write(_lastBool, value);
        return;
    }
    if (int p = Parameter(nameHash, AnimatorParameterType::Bool, {}); p >= 0) {
        Write(p, value);
        _lastBoolHash = nameHash;
        _lastBool = p;
    }
}
void Animator::SetBool(std::string_view name, bool value) {
    if (int p = Parameter(NameHash(name), AnimatorParameterType::Bool, name); p >= 0) Write(p, value);
}
bool Animator::GetBool(uint32_t nameHash) const {
    int p = Parameter(nameHash, AnimatorParameterType::Bool, {});
    return p >= 0 && _values[p];
}
bool Animator::GetBool(std::string_view name) const {
    int p = Parameter(NameHash(name), AnimatorParameterType::Bool, name);
    return p >= 0 && _values[p];
}
void Animator::SetTrigger(uint32_t nameHash) {
    if (int p = Parameter(nameHash, AnimatorParameterType::Trigger, {}); p >= 0) Write(p, true);
}
void Animator::SetTrigger(std::string_view name) {
    if (int p = Parameter(NameHash(name), AnimatorParameterType::Trigger, name); p >= 0) Write(p, true);
}
void Animator::ResetTrigger(uint32_t nameHash) {
    if (int p = Parameter(nameHash, AnimatorParameterType::Trigger, {}); p >= 0) Write(p, false);
}
void Animator::ResetTrigger(std::string_view name) {
    if (int p = Parameter(NameHash(name), AnimatorParameterType::Trigger, name); p >= 0) Write(p, false);
}
bool Animator::IsTriggerSet(uint32_t nameHash) const {
    int p = Parameter(nameHash, AnimatorParameterType::Trigger, {});
    return p >= 0 && _values[p];
}
bool Animator::IsTriggerSet(std::string_view name) const {
    int p = Parameter(NameHash(name), AnimatorParameterType::Trigger, name);
    return p >= 0 && _values[p];
}
bool Animator::HasParameter(uint32_t nameHash) const {
    const CompiledController* cc = Ready();
    return cc && cc->FindParameter(nameHash) >= 0;
}

// ---------------------------------------------------------------- states

const std::string& Animator::CurrentStateName() const {
    // The reference points into the compiled controller, or to the static empty string; copy it if
    // it must outlive a controller change.
    const CompiledController* cc = Ready();
    return cc ? cc->states[_state].name : kNoState;
}

// A state without a clip counts as one second long, so its exit times and normalized time read as
// seconds. Compiled() uses the same 1.0 for exit stops, and the two must agree. The result can be
// divided by, because compiling rejects durations that are not above 0.
double Animator::StateLength(const CompiledController& cc, int state) const {
    int clip = cc.states[state].clip;
    return clip < 0 ? 1.0 : cc.clips[clip]->duration;
}

float Animator::NormalizedTime() const {
    const CompiledController* cc = Ready();
    return cc ? static_cast<float>(_time / StateLength(*cc, _state)) : 0.0f;
}

bool Animator::Play(std::string_view state) {
    const CompiledController* cc = Ready();
    int s = cc ? cc->FindState(state) : -1;
    if (s < 0) {
        Log::Error("Animator on " + Object().Path() + ": no state \"" + std::string(state) + "\" to play" +
                   (_controller ? " in " + _controller->DisplayName() : std::string(" (no controller)")));
        return false;
    }
    PayPose();
    Enter(s);
    return true;
}

void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
    PayPose();
    _controller = std::move(controller);
    _ready = false;
    _cc = nullptr;
    _reported.clear();
    ++_stateSerial;
}

void Animator::Enter(int state) {
    _state = state;
    _time = 0;
    _settled = false;
    _atStateStart = true;
    ++_stateSerial;
}

// Conditions are joined by "and", and an empty list holds on exit time alone. _time is not wrapped
// for loops, so an exit time of 0.9 also holds at 2.25 clip lengths.
bool Animator::Holds(const CompiledController& cc, const CompiledController::Transition& t) const {
    for (const auto& c : t.conditions) {
        bool set = _values[c.parameter] != 0;
        // A trigger condition just needs the trigger set and ignores `equals`; a bool must match
        // `equals`, so false holds while the bool is clear.
        if (c.trigger ? !set : set != c.equals) return false;
    }
    // A negative exit time means there is none. The small tolerance is for steps that stop exactly
    // on exitTime * length: dividing back may land a hair below exitTime and miss the transition.
    return t.exitTime < 0 || !(_time / StateLength(cc, _state) + 1e-9 < t.exitTime);
}

bool Animator::TryTransition(const CompiledController& cc) {
    // Nothing a transition tests changed since none held: a step asks again after the parameters
    // may have changed, and most of the time they did not.
    if (_settled) return false;
    for (int index : cc.states[_state].candidates) {
        const auto& t = cc.transitions[index];
        if (!Holds(cc, t)) continue;
        for (const auto& c : t.conditions)
            if (c.trigger) Write(c.parameter, false);
        // The state being left shows its pose at the moment it ends (a swing's last key), which
        // a step that runs on into the next state would otherwise never draw.
        ApplyPose(cc);
        Enter(t.to);
        return true;
    }
    _settled = true;
    return false;
}

// ---------------------------------------------------------------- stepping

void Animator::PayPose() {
    if (_poseOwed && _ready && _cc) ApplyPose(*_cc);
    _poseOwed = false;
}

void Animator::Step(float deltaSeconds, bool pose) {
    // Events may replace or drop the controller; the first event of the step keeps this one alive
    // until the step ends (a step without events pays nothing for that).
    std::shared_ptr<AnimatorController> keep;
    const CompiledController* cc = Ready();
    if (!cc) return;
    double remaining = std::max(0.0, static_cast<double>(deltaSeconds) * _speed);
    for (int i = 0; i < kMaxSwitchesPerStep; ++i) {
        TryTransition(*cc);
        const auto& state = cc->states[_state];
        if (remaining <= 0 || state.speed <= 0) break;
        // Stop at the next exit time on the way, so the rest of the step plays in the next state.
        const double target = _time + remaining * state.speed;
        double stop = target;
        for (double at : state.exitStops)
            if (at > _time && at < stop) stop = at;

        EventOutcome outcome = FireEvents(*cc, _time, stop, keep);
        if (outcome == EventOutcome::Stopped) return;
        if (outcome == EventOutcome::StateChanged) break;
        remaining = stop >= target ? 0 : remaining - (stop - _time) / state.speed;
        if (stop != _time) _settled = false;
        _time = stop;
        _atStateStart = false;
    }
    if (pose)
        ApplyPose(*cc);
    else
        _poseOwed = true;
}

// Fires the events after `from` up to and including `to`, in time order, and gives up at the first
// one that disturbs the pass. `from` itself counts only while the state has not yet advanced.
Animator::EventOutcome Animator::FireEvents(const CompiledController& cc, double from, double to,
                                            std::shared_ptr<AnimatorController>& keep) {
    const int clipIndex = cc.states[_state].clip;
    if (clipIndex < 0) return EventOutcome::Done;
    const auto& events = cc.events[clipIndex];
    if (events.empty()) return EventOutcome::Done;
    const AnimationClip& clip = *cc.clips[clipIndex];
    const bool inclusive = _atStateStart;
    // The half-open span makes an event on a seam fire once: one at 0.5 belongs to the span 0.3 to
    // 0.5, not to 0.5 to 0.8.
    auto due = [&](double at) { return (at > from || (inclusive && at >= from)) && at <= to; };

    auto fire = [&](const AnimationEventKey& e) {
        const uint64_t serial = _stateSerial;
        if (!keep) keep = _controller;
        Dispatch(e.method, clip.name);
        // The method may have switched us off, changed the state or the controller; what follows
        // belongs to the old pass (and, for another controller, to data this animator no longer has).
        if (!IsActiveAndEnabled() || !_ready || _cc != &cc) return EventOutcome::Stopped;
        if (serial != _stateSerial) return EventOutcome::StateChanged;
        return EventOutcome::Done;
    };

    // _time keeps growing past the end of a clip that does not loop, but event times stop at its
    // duration, so nothing fires twice.
    if (!clip.loop) {
        for (const auto& e : events)
            if (due(e.time))
                if (auto o = fire(e); o != EventOutcome::Done) return o;
        return EventOutcome::Done;
    }
    const double length = clip.duration;
    // For a 2 s clip going from 3.5 to 6.1, loops 1 to 3 are walked; an event at 1.8 is due at 3.8
    // and 5.8, while 7.8 lies beyond the span.
    int64_t first = static_cast<int64_t>(std::floor(from / length));
    const int64_t last = static_cast<int64_t>(std::floor(to / length));
    // An oversized step drops the oldest loops and keeps the events nearest its end.
    if (last - first > kMaxLoopsPerStep) first = last - kMaxLoopsPerStep;
    for (int64_t loop = first; loop <= last; ++loop) {
        const double base = static_cast<double>(loop) * length;
        for (const auto& e : events)
            if (due(base + e.time))
                if (auto o = fire(e); o != EventOutcome::Done) return o;
    }
    return EventOutcome::Done;
}

// Calls the method on every live component that has it, not just the first.
bool Animator::Dispatch(const std::string& method, const std::string& clip) {
    bool found = false;
    // A snapshot: the methods may add components to the object. The list's storage is kept
    // between events (an event raised from inside one of these methods starts a list of its own).
    std::vector<Ref<Component>> receivers = std::move(_receivers);
    receivers.clear();
    for (auto& c : Object().Components())
        if (!c->Destroyed()) receivers.push_back(Ref<Component>::FromRaw(c.get(), c->Handle()));
    for (size_t i = 0; i < receivers.size(); ++i) {
        // Looked up again per call, because an earlier receiver may have destroyed this one.
        Component* c = receivers[i].Get();
        if (!c) continue;
        const auto* call = c->Type().FindMethod(method);
        if (!call) continue;
        found = true;
        (*call)(*c);
    }
    _receivers = std::move(receivers);
    // The prefix keeps this key apart from that of a parameter with the same name, which would
    // otherwise silence it.
    if (!found)
        ReportOnce(NameHash("method:" + method),
                   "Animator on " + Object().Path() + ": no component has the method \"" + method +
                       "\" called by an event of clip \"" + clip + "\" in " + _controller->DisplayName());
    return found;
}

// Runs while a track has no live target, so a missing child is searched for on each pose but
// reported once until the next Reset.
Transform* Animator::Bind(const CompiledController& cc, uint32_t track) {
    const CompiledController::Track& t = cc.tracks[track];
    Binding& b = _bindings[track];
    // First use, or the object went away: look again (a swapped weapon model comes back by name).
    Transform* target = GetTransform().Find(t.source->path);
    if (!target) {
        if (!b.reported) {
            b.reported = true;
            Log::Error("Animator on " + Object().Path() + ": clip \"" + cc.clips[t.clip]->name + "\" of " +
                       _controller->DisplayName() + " animates \"" + t.source->path + "\", which is not there");
        }
        return nullptr;
    }
    b.target = Ref<Transform>(target);
    // Recorded at the first binding only: an object found later at the same path is posed with the
    // first one's rest rotation on undriven axes.
    if (!b.resolved) _bindingRest[track].restEuler = target->LocalEulerAngles();
    b.resolved = true;
    return target;
}

void Animator::ApplyPose(const CompiledController& cc) {
    using Axis = CompiledController::Track::Axis;
    _poseOwed = false;
    const int clipIndex = cc.states[_state].clip;
    if (clipIndex < 0) return;
    const AnimationClip& clip = *cc.clips[clipIndex];
    if (clip.tracks.empty()) return;
    const double length = clip.duration;
    const float t = static_cast<float>(clip.loop ? LoopTime(_time, length) : std::min(_time, length));
    const uint32_t first = cc.firstTrack[clipIndex];
    const uint32_t end = first + static_cast<uint32_t>(clip.tracks.size());
    // With 300 enemies the handle slots of their bones are seldom in the cache; nothing released
    // since the last full check means every target found then still lives.
    const uint64_t releases = HandleTable::Releases();
    const bool checked = _checkedClip == clipIndex && _checkedAt == releases;
    bool allBound = true;
    for (uint32_t i = first; i < end; ++i) {
        // Each track poses a child transform somewhere else in memory; ask for the next ones early.
        if (i + 2 < end) __builtin_prefetch(_bindings[i + 2].target.Unchecked());
        const CompiledController::Track& track = cc.tracks[i];
        Binding& binding = _bindings[i];
        Transform* target = checked ? binding.target.Unchecked() : binding.target.Get();
        if (!target) [[unlikely]] {
            target = Bind(cc, i);
            if (!target) {
                allBound = false;
                continue;
            }
        }
        if (track.constant && binding.written) {
            const BindingRest& rest = _bindingRest[i];
            const bool holds = track.property == AnimationProperty::Rotation
                                   ? target->LocalRotation() == rest.writtenRotation
                               : track.property == AnimationProperty::Position
                                   ? target->LocalPosition() == rest.writtenValue
                                   : target->LocalScale() == rest.writtenValue;
            if (holds) continue;
        }
        auto drive = [&](glm::vec3 v) {
            for (int a = 0; a < 3; ++a) {
                if (track.axis[a] == Axis::Fixed)
                    v[a] = track.fixed[a];
                else if (track.axis[a] == Axis::Curved)
                    v[a] = track.curve[a]->Evaluate(t, binding.cursor[a]);
            }
            return v;
        };
        switch (track.property) {
            case AnimationProperty::Position:
                target->SetLocalPosition(drive(target->LocalPosition()));
                if (track.constant) _bindingRest[i].writtenValue = target->LocalPosition();
                break;
            case AnimationProperty::Scale:
                target->SetLocalScale(drive(target->LocalScale()));
                if (track.constant) _bindingRest[i].writtenValue = target->LocalScale();
                break;
            case AnimationProperty::Rotation: {
                // Undriven axes keep the rest pose: Euler angles read back from a quaternion drift.
                const bool leavesAnAxis =
                    track.axis[0] == Axis::Left || track.axis[1] == Axis::Left || track.axis[2] == Axis::Left;
                const glm::vec3 euler = drive(leavesAnAxis ? _bindingRest[i].restEuler : glm::vec3(0));
                // Axes on a single key keep their half angles from the controller.
                glm::vec3 c, s;
                for (int a = 0; a < 3; ++a) {
                    if (track.axis[a] == Axis::Fixed) {
                        c[a] = track.fixedCos[a];
                        s[a] = track.fixedSin[a];
                    } else {
                        Transform::HalfAngle(euler[a], c[a], s[a]);
                    }
                }
                target->SetLocalEulerAngles(c, s);
                if (track.constant) _bindingRest[i].writtenRotation = target->LocalRotation();
                break;
            }
        }
        binding.written = true;
    }
    // Posing releases nothing: the count read before the pass holds after it.
    if (allBound) {
        _checkedClip = clipIndex;
        _checkedAt = releases;
    } else {
        _checkedClip = -1;
    }
}

void Animator::OnEnable() {
    GetWorld().Service<AnimationSystem>().Register(*this);
    // Room for the event receivers now, so the first event of a pooled object allocates nothing.
    if (_receivers.capacity() == 0) _receivers.reserve(Object().Components().size() + 4);
}

void Animator::OnDisable() {
    // Its children keep the pose it has now, seen or not (unless they are going with it).
    if (Object().PendingDestroy())
        _poseOwed = false;
    else
        PayPose();
    if (auto* system = GetWorld().FindService<AnimationSystem>()) system->Unregister(*this);
    _ready = false;
}

// ---------------------------------------------------------------- system

AnimationSystem::AnimationSystem(World& world) {
    // No captures: the system list may move while a system runs.
    world.AddSystem(FramePhase::Animation, [](World& w) {
        if (auto* s = w.FindService<AnimationSystem>()) {
            const CameraSystem* cameras = w.FindService<CameraSystem>();
            s->Step(w.Clock().deltaTime, cameras && cameras->Main());
        }
    });
}

void AnimationSystem::Register(Animator& animator) {
    if (animator._slot >= 0) return;
    animator._slot = static_cast<int32_t>(_animators.size());
    _animators.push_back(Ref<Animator>(&animator));
    // Room for every animator to wait, so a frame never grows the list.
    if (_waiting.capacity() < _animators.size()) _waiting.reserve(_animators.capacity());
}

// Leaves an empty entry instead of erasing, because moving entries while Step walks them by index
// would skip an animator.
void AnimationSystem::Unregister(Animator& animator) {
    if (animator._slot < 0) return;
    _animators[animator._slot] = {};
    animator._slot = -1;
    _holes = true;
    if (!_stepping) Compact();
}

void AnimationSystem::Step(float deltaSeconds, bool viewed) {
    _stepping = true;
    _waiting.clear();
    // Animators enabled by an event wait for the next frame.
    const size_t count = _animators.size();
    for (size_t i = 0; i < count; ++i) {
        // Animators sit wherever their objects were made: start loading the next few early.
        if (i + 4 < count) __builtin_prefetch(_animators[i + 4].Get());
        Animator* a = _animators[i].Get();
        if (!a) continue;
        const bool wait = viewed && a->_culling == AnimatorCulling::PoseInView;
        a->Step(deltaSeconds, !wait);
        if (wait && a->_poseOwed) _waiting.push_back(_animators[i]);
    }
    _stepping = false;
    Compact();
}

void AnimationSystem::PoseInView(const std::optional<Camera::View>& view) {
    for (const Ref<Animator>& ref : _waiting) {
        Animator* a = ref.Get();
        // Disabled since (which paid), or destroyed: nothing owed.
        if (!a || !a->_poseOwed) continue;
        if (!view || view->MaySee(a->GetTransform().Position(), std::max(0.0f, a->_viewRadius))) a->PayPose();
    }
    _waiting.clear();
}

// Slides live entries down in order and updates their slots: A, hole, C becomes A, C with C in
// slot 1. Dead references go as well. The write index cannot pass the read index, so no unread
// entry is lost.
void AnimationSystem::Compact() {
    if (!_holes) return;
    size_t w = 0;
    for (size_t r = 0; r < _animators.size(); ++r) {
        Animator* a = _animators[r].Get();
        if (!a) continue;
        a->_slot = static_cast<int32_t>(w);
        _animators[w++] = _animators[r];
    }
    _animators.resize(w);
    _holes = false;
}

// Counts live references, not the list size, so holes left during a step are not included.
size_t AnimationSystem::Count() const {
    return static_cast<size_t>(
        std::count_if(_animators.begin(), _animators.end(), [](auto& r) { return r.Get(); }));
}

}  // namespace lootvale::platform
