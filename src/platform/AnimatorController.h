#pragma once
// Content data of an animator: its parameters, its states with their clips, the transitions
// between states, and the clips (length, looping, events at keyframes that call named methods,
// tracks that pose objects under the animator by curves).
//
// {"asset": "AnimatorController",
//  "parameters": [{"name": "IsRun", "type": "Bool"}, {"name": "SwordHit", "type": "Trigger"}],
//  "defaultState": "Idle",
//  "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Swing", "clip": "Swing", "speed": 1.5}],
//  "transitions": [{"from": "*", "to": "Swing", "conditions": [{"parameter": "SwordHit"}]},
//                  {"from": "Swing", "to": "Idle", "exitTime": 1}],
//  "clips": [{"name": "Swing", "duration": 0.5, "events": [{"time": 0.2, "method": "Launch"}],
//             "tracks": [{"path": "Model/Sword", "property": "Rotation", "y": [[0, -60], [0.5, 60]]}]}]}
//
// A transition "from": "*" leaves any state. A condition on a trigger holds while the trigger is
// set (taking the transition consumes it); on a bool it holds while the bool equals "equals"
// (default true). "exitTime" (normalised time of the source state) adds the condition that the
// state has played that far. A transition's "duration" is read but the switch is immediate.
//
// A controller named by a content field is checked when that field is read, so an inconsistent
// one stops the load with an error naming the scene, the object and the field.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Content.h"
#include "platform/Curve.h"
#include "platform/Reflection.h"

namespace lootvale::platform {

enum class AnimatorParameterType { Bool, Trigger };
enum class AnimationProperty { Position, Rotation, Scale };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    bool value = false;  // the bool's starting value
};

struct AnimatorState {
    std::string name;
    std::string clip;  // empty: a state that only waits (it lasts 1 s for exit times)
    float speed = 1;
};

struct AnimatorCondition {
    std::string parameter;
    bool equals = true;  // bools only
};

struct AnimatorTransition {
    std::string from;  // a state name or "*" (any state)
    std::string to;
    std::vector<AnimatorCondition> conditions;
    float exitTime = -1;  // < 0: none
    float duration = 0;
    bool toSelf = false;  // an any-state transition may restart the state it leaves
};

struct AnimationEventKey {
    float time = 0;  // seconds into the clip
    std::string method;
};

// Poses the object at `path` below the animator's object ("" = that object) in local space:
// position, Euler angles in degrees, or scale. An axis with no keys is left alone; `all` drives
// every axis that has no curve of its own.
struct AnimationTrack {
    std::string path;
    AnimationProperty property = AnimationProperty::Position;
    Curve x, y, z, all;
};

struct AnimationClip {
    std::string name;
    float duration = 1;  // seconds
    bool loop = false;
    std::vector<AnimationEventKey> events;
    std::vector<AnimationTrack> tracks;
};

// The controller with its names resolved to indices; built once, on first use.
struct CompiledController {
    struct Parameter {
        std::string name;
        uint32_t hash;
        AnimatorParameterType type;
        bool value;
    };
    struct Condition {
        int parameter;
        bool trigger;
        bool equals;
    };
    struct Transition {
        int from;  // -1: any state
        int to;
        std::vector<Condition> conditions;
        float exitTime;
        bool toSelf;
        std::string label;  // "Idle -> Run", for messages
    };
    struct State {
        std::string name;
        int clip;  // -1: none
        float speed;
        std::vector<int> transitions;  // leaving this state, in content order
        // What a step in this state tries each time: the any-state transitions that may leave it,
        // then its own, in that order.
        std::vector<int> candidates;
        // Clip seconds at which a transition of this state or of any state has its exit time.
        std::vector<double> exitStops;
    };
    std::vector<Parameter> parameters;
    std::vector<State> states;
    std::vector<Transition> transitions;
    std::vector<int> anyStateTransitions;
    // A track ready for posing: what drives each axis, worked out once for every animator.
    struct Track {
        enum class Axis : uint8_t { Left, Fixed, Curved };  // Left: not driven, the target's value stays
        const AnimationTrack* source;
        int clip;
        AnimationProperty property;
        Axis axis[3];
        bool constant;         // every driven axis has a single key: the same pose at any time
        float fixed[3];        // the single key's value, for Fixed axes
        float fixedCos[3];     // and for rotations its half angle (Transform::HalfAngle)
        float fixedSin[3];
        const Curve* curve[3];  // for Curved axes
    };
    std::vector<const AnimationClip*> clips;             // by index
    std::vector<std::vector<AnimationEventKey>> events;  // per clip, by time
    std::vector<Track> tracks;                           // every clip's tracks, clip after clip
    std::vector<uint32_t> firstTrack;                    // per clip: where its tracks start in `tracks`
    int defaultState = 0;

    int FindParameter(uint32_t hash) const;
    int FindState(std::string_view name) const;
};

class AnimatorController : public DataAsset {
public:
    static constexpr const char* kAnyState = "*";

    std::vector<AnimatorParameter> parameters;
    std::string defaultState;  // empty: the first state
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<AnimationClip> clips;

    // The resolved form, or null when the data is inconsistent (then Error() says why).
    // Built on the first call; change the data before that, not after.
    const CompiledController* Compiled() const;
    const std::string& Error() const;
    // A name for messages: the resource path, or "<unnamed controller>".
    std::string DisplayName() const;

private:
    mutable std::shared_ptr<const CompiledController> _compiled;
    mutable std::string _error;
    mutable bool _built = false;
};

// Loads the controller like any data asset, then checks it.
template <>
struct FieldCodec<std::shared_ptr<AnimatorController>> {
    static void Read(const Json& v, std::shared_ptr<AnimatorController>& out, LoadContext& ctx);
    static Json Write(const std::shared_ptr<AnimatorController>& v) {
        return v ? Json(v->ResourcePath()) : Json(nullptr);
    }
};

}  // namespace lootvale::platform
