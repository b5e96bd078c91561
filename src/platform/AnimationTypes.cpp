/*
 * Describes the animation data, the animator, particle effects and impulse sources to the type
 * registry, pairing string names with member pointers. Registration runs from parts to wholes:
 * enums come before the records that use them, events and tracks before clips, and the controller
 * asset before the component that holds it. Methods listed here can be called by name from clip
 * events, which Animator::Dispatch looks up on the components of its own object.
 */
#include "platform/Animator.h"
#include "platform/AnimatorController.h"
#include "platform/CameraShake.h"
#include "platform/Content.h"
#include "platform/Curve.h"
#include "platform/ParticleEffect.h"
#include "platform/PlatformTypes.h"

namespace lootvale::platform {

void RegisterAnimationTypes() {
    RegisterCurveTypes();
    TypeRegistry::Enum<AnimatorParameterType>("AnimatorParameterType", {{"Bool", 0}, {"Trigger", 1}});
    TypeRegistry::Enum<AnimationProperty>("AnimationProperty",
                                          {{"Position", 0}, {"Rotation", 1}, {"Scale", 2}});

    // The value is only a start: Animator::Reset copies it in as 0 or 1 on first use and again
    // after a disable.
    TypeRegistry::Record<AnimatorParameter>("AnimatorParameter")
        .Field("name", &AnimatorParameter::name)
        .Field("type", &AnimatorParameter::type)
        .Field("value", &AnimatorParameter::value);
    // Speed scales clip time: at 2, a step of 0.1 s moves the state on by 0.2 s. At zero or below,
    // time stands still and no events fire, but transitions are still tested.
    TypeRegistry::Record<AnimatorState>("AnimatorState")
        .Field("name", &AnimatorState::name)
        .Field("clip", &AnimatorState::clip)
        .Field("speed", &AnimatorState::speed);
    // For a trigger, Animator::Holds ignores equals and asks only whether it is set.
    TypeRegistry::Record<AnimatorCondition>("AnimatorCondition")
        .Field("parameter", &AnimatorCondition::parameter)
        .Field("equals", &AnimatorCondition::equals);
    // Exit times count clip lengths, so 0.75 in a 2 s clip is reached at 1.5 s.
    TypeRegistry::Record<AnimatorTransition>("AnimatorTransition")
        .Field("from", &AnimatorTransition::from)
        .Field("to", &AnimatorTransition::to)
        .Field("conditions", &AnimatorTransition::conditions)
        .Field("exitTime", &AnimatorTransition::exitTime)
        .Field("duration", &AnimatorTransition::duration)
        .Field("toSelf", &AnimatorTransition::toSelf);
    // The registered name differs from the C++ type's. In a looping clip of 2 s, an event at 0.5
    // is due at 0.5, 2.5, 4.5 and so on.
    TypeRegistry::Record<AnimationEventKey>("AnimationEvent")
        .Field("time", &AnimationEventKey::time)
        .Field("method", &AnimationEventKey::method);
    TypeRegistry::Record<AnimationTrack>("AnimationTrack")
        .Field("path", &AnimationTrack::path)
        .Field("property", &AnimationTrack::property)
        .Field("x", &AnimationTrack::x)
        .Field("y", &AnimationTrack::y)
        .Field("z", &AnimationTrack::z)
        .Field("all", &AnimationTrack::all);
    TypeRegistry::Record<AnimationClip>("AnimationClip")
        .Field("name", &AnimationClip::name)
        .Field("duration", &AnimationClip::duration)
        .Field("loop", &AnimationClip::loop)
        .Field("events", &AnimationClip::events)
        .Field("tracks", &AnimationClip::tracks);
    TypeRegistry::Asset<AnimatorController>("AnimatorController")
        .Field("parameters", &AnimatorController::parameters)
        .Field("defaultState", &AnimatorController::defaultState)
        .Field("states", &AnimatorController::states)
        .Field("transitions", &AnimatorController::transitions)
        .Field("clips", &AnimatorController::clips);

    // These numbers repeat the enumerators' order in Animator.h, so a reordering there must be
    // matched here.
    TypeRegistry::Enum<AnimatorCulling>("AnimatorCulling", {{"AlwaysAnimate", 0}, {"PoseInView", 1}});
    // Only settings are registered; parameter values, current state and bindings are rebuilt by
    // Animator::Prepare.
    TypeRegistry::Component<Animator>("Animator")
        .Field("_controller", &Animator::_controller)
        .Field("_speed", &Animator::_speed)
        .Field("_culling", &Animator::_culling)
        .Field("_viewRadius", &Animator::_viewRadius);
    TypeRegistry::Component<ParticleEffect>("ParticleEffect")
        .Field("_duration", &ParticleEffect::_duration)
        .Field("_loop", &ParticleEffect::_loop)
        .Field("_rate", &ParticleEffect::_rate)
        .Field("_burst", &ParticleEffect::_burst)
        .Field("_lifetime", &ParticleEffect::_lifetime)
        .Field("_speed", &ParticleEffect::_speed)
        .Field("_angle", &ParticleEffect::_angle)
        .Field("_gravity", &ParticleEffect::_gravity)
        .Field("_size", &ParticleEffect::_size)
        .Field("_color", &ParticleEffect::_color)
        .Field("_playOnEnable", &ParticleEffect::_playOnEnable)
        .Field("_maxParticles", &ParticleEffect::_maxParticles)
        .Field("_seed", &ParticleEffect::_seed)
        .Method("Play", &ParticleEffect::Play);
    // The cast picks the overload without parameters, since an event passes nothing but the
    // component.
    TypeRegistry::Component<ImpulseSource>("ImpulseSource")
        .Field("_force", &ImpulseSource::_force)
        .Field("_duration", &ImpulseSource::_duration)
        .Field("_direction", &ImpulseSource::_direction)
        .Method("GenerateImpulse", static_cast<void (ImpulseSource::*)()>(&ImpulseSource::GenerateImpulse));
}

}  // namespace lootvale::platform
