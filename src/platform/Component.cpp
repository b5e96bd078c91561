#include "platform/Component.h"

#include "platform/Reflection.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace lootvale::platform {

Component::~Component() = default;

Transform& Component::GetTransform() const { return _object->GetTransform(); }
World& Component::GetWorld() const { return _object->GetWorld(); }
const std::string& Component::TypeName() const { return _type->name; }

// The base steps mark the type as having none, so the engine stops calling it.
void Component::OnUpdate() { _noUpdate = true; }
void Component::OnAfterUpdate() { _noAfterUpdate = true; }

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled || _destroyed) return;
    _enabled = enabled;
    World& world = GetWorld();
    if (!_created || !_object->ActiveInHierarchy()) return;
    if (enabled && !_live)
        world.ComponentBecameLive(*this);
    else if (!enabled && _live)
        world.ComponentStoppedLive(*this);
}

bool Component::IsActiveAndEnabled() const { return _enabled && _object && _object->ActiveInHierarchy() && !_destroyed; }

RoutineHandle Component::StartRoutine(Routine routine) {
    // An inactive object cannot run routines; the routine is dropped unrun.
    if (!_object->ActiveInHierarchy() || _destroyed) return {};
    return GetWorld().StartRoutine(*this, std::move(routine));
}
void Component::StopRoutine(RoutineHandle handle) { GetWorld().StopRoutine(handle); }
void Component::StopAllRoutines() { GetWorld().StopRoutinesOf(*this); }
bool Component::IsRunning(RoutineHandle handle) const { return GetWorld().IsRunning(handle); }

void Component::Invoke(std::string_view name, float delay) { GetWorld().Invoke(*this, name, delay); }
void Component::CancelInvoke(std::string_view name) { GetWorld().CancelInvoke(*this, name); }
void Component::CancelInvoke() { GetWorld().CancelInvoke(*this, std::nullopt); }
bool Component::IsInvoking(std::string_view name) const { return GetWorld().IsInvoking(*this, name); }

}  // namespace lootvale::platform
