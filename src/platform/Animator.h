#pragma once
// Plays an AnimatorController on its object: bool and trigger parameters addressed by their
// name hash (NameHash in Random.h), one current state whose clip time advances with scaled game
// time, transitions, clip events that call registered methods, and tracks that pose children.
//
// All animators step once per frame in the animation phase (after routines and delayed calls,
// before the after-frame steps), through the AnimationSystem service.
//
// Parameters and the state start from the controller's defaults on first use, and again after
// the animator has been disabled (a deactivated enemy comes back in its default state).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AnimatorController.h"
#include "platform/Camera.h"
#include "platform/Component.h"
#include "platform/Transform.h"

namespace lootvale::platform {

// Whether an animator poses its children while the main camera cannot see them. PoseInView: out
// of view, its state, time, transitions and events go on as always and only the posing waits
// until the camera sees it again, or until its state is left, its controller changed or it is
// disabled, when the pose it would have shown then is shown first. Whatever is seen is posed the
// same either way; only children nobody sees may hold an older pose meanwhile (a crowd off screen
// costs its clock, not its bones).
enum class AnimatorCulling : uint8_t { AlwaysAnimate, PoseInView };

class Animator : public Component {
public:
    // Parameters. An unknown name, or a trigger used as a bool (or the other way round), changes
    // nothing and logs one error per animator and name.
    void SetBool(uint32_t nameHash, bool value);
    void SetBool(std::string_view name, bool value);
    bool GetBool(uint32_t nameHash) const;
    bool GetBool(std::string_view name) const;
    // A trigger stays set until a transition that tests it is taken; setting it again changes nothing.
    void SetTrigger(uint32_t nameHash);
    void SetTrigger(std::string_view name);
    void ResetTrigger(uint32_t nameHash);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(uint32_t nameHash) const;
    bool IsTriggerSet(std::string_view name) const;
    bool HasParameter(uint32_t nameHash) const;

    // Empty when there is no usable controller.
    const std::string& CurrentStateName() const;
    // Time in the current state in clip lengths: 0.5 half way, 2.25 a quarter into the third loop.
    float NormalizedTime() const;
    // Jumps to a state at its start, consuming nothing. False (and an error) when there is no such state.
    bool Play(std::string_view state);

    const std::shared_ptr<AnimatorController>& Controller() const { return _controller; }
    void SetController(std::shared_ptr<AnimatorController> controller);
    float Speed() const { return _speed; }
    void SetSpeed(float speed) { _speed = speed < 0 ? 0 : speed; }

    // Advances by `deltaSeconds` of game time: transitions, events, then the pose (without `pose`,
    // owed until PayPose). The engine calls it.
    void Step(float deltaSeconds, bool pose = true);
    // Shows the pose a step left owed, if any.
    void PayPose();
    bool PoseOwed() const { return _poseOwed; }

    void OnEnable() override;
    void OnDisable() override;

    std::shared_ptr<AnimatorController> _controller;
    float _speed = 1;
    AnimatorCulling _culling = AnimatorCulling::AlwaysAnimate;
    // How far around its object the animated model, and the shadow it casts, may reach.
    float _viewRadius = 3;

private:
    friend class AnimationSystem;
    enum class EventOutcome { Done, StateChanged, Stopped };
    // One per track of every clip of the controller, in the controller's track order: what every
    // pose reads, packed (32 bytes), apart from what only some tracks need (BindingRest), because
    // a step poses every animator's tracks and they are seldom still in the cache.
    struct Binding {
        Ref<Transform> target;
        uint32_t cursor[3] = {0, 0, 0};  // each axis curve's segment found last
        bool resolved = false;
        bool reported = false;
        bool written = false;  // the track has posed its target (for single keys: BindingRest holds what)
    };
    struct BindingRest {
        // What a track of single keys wrote last (position or scale; writtenRotation for a
        // rotation): while its target still holds it, writing again would change nothing.
        glm::quat writtenRotation{1, 0, 0, 0};
        glm::vec3 writtenValue{0};
        glm::vec3 restEuler{0};  // the target's rotation at binding, for axes a track leaves alone
    };
    // Initialises on first use; null without a usable controller.
    const CompiledController* Ready() const { return _ready ? _cc : Prepare(); }
    const CompiledController* Prepare() const;
    void Reset(const CompiledController& cc) const;
    int Parameter(uint32_t hash, AnimatorParameterType type, std::string_view name) const;
    void ReportOnce(uint32_t key, const std::string& message) const;
    void Enter(int state);
    // Every parameter change goes through here: it unsettles the transitions.
    void Write(int parameter, bool value) const;
    bool TryTransition(const CompiledController& cc);
    bool Holds(const CompiledController& cc, const CompiledController::Transition& t) const;
    double StateLength(const CompiledController& cc, int state) const;
    EventOutcome FireEvents(const CompiledController& cc, double from, double to,
                            std::shared_ptr<AnimatorController>& keep);
    bool Dispatch(const std::string& method, const std::string& clip);
    void ApplyPose(const CompiledController& cc);
    Transform* Bind(const CompiledController& cc, uint32_t track);

    // Mutable so that reads on a fresh animator see the controller's defaults.
    mutable bool _ready = false;
    mutable const CompiledController* _cc = nullptr;
    mutable std::vector<uint8_t> _values;
    mutable int _state = -1;
    mutable double _time = 0;           // seconds of clip time in the current state
    mutable bool _atStateStart = true;  // events at time 0 still due
    // No transition out of the current state held at the values and time as they are now.
    mutable bool _settled = false;
    mutable uint64_t _stateSerial = 0;
    mutable std::vector<uint32_t> _reported;
    mutable std::vector<Binding> _bindings;  // per track of the controller (CompiledController::tracks)
    mutable std::vector<BindingRest> _bindingRest;  // the same tracks
    // The clip whose bindings were last all found alive, and HandleTable::Releases() then: until
    // something is released, posing that clip again need not read each target's handle slot.
    mutable int _checkedClip = -1;
    mutable uint64_t _checkedAt = 0;
    // The bool parameter SetBool found last (-1: none) and its name hash, for the controller compiled now.
    mutable uint32_t _lastBoolHash = 0;
    mutable int _lastBool = -1;
    int32_t _slot = -1;
    bool _poseOwed = false;  // a step left its children as they were (see AnimatorCulling)
    // The components an event calls, listed afresh per event into storage kept between events.
    std::vector<Ref<Component>> _receivers;
    static const std::string kNoState;
};

// std::fmod(time, length), to the bit, for a looping clip's time: without the library call every
// animator would otherwise pay each frame.
double LoopTime(double time, double length);

// Steps every enabled animator once per frame. Made on first use: world.Service<AnimationSystem>().
class AnimationSystem {
public:
    explicit AnimationSystem(World& world);
    void Register(Animator& animator);
    void Unregister(Animator& animator);
    // With `viewed`, a camera pass follows in this phase (PoseInView), and animators that pose
    // only in view leave their pose to it.
    void Step(float deltaSeconds, bool viewed = false);
    // Poses those that waited in the last step that `view` may see (every one without a view).
    void PoseInView(const std::optional<Camera::View>& view);
    size_t Count() const;

private:
    void Compact();

    std::vector<Ref<Animator>> _animators;
    std::vector<Ref<Animator>> _waiting;  // left their pose to PoseInView
    bool _stepping = false;
    bool _holes = false;
};

}  // namespace lootvale::platform
