#include "combat/Projectile.h"

#include <algorithm>

#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "platform/World.h"

namespace lootvale::core::items::projectiles {

Projectile::~Projectile() = default;

bool Projectile::ActiveInHierarchy() const { return Object().ActiveInHierarchy(); }
void Projectile::SetActive(bool isActive) { Object().SetActive(isActive); }
void Projectile::SetParent(platform::Transform& parent) { GetTransform().SetParent(&parent); }

void Projectile::Initialize(platform::Ref<interfaces::IAttackable> iAttackable, int damage) {
    _attackable = iAttackable;
    MoveToPlayer(std::move(iAttackable), _flyTime, damage);
}

void Projectile::MoveToPlayer(platform::Ref<interfaces::IAttackable> target, float duration, int damage) {
    _flightTarget = std::move(target);
    _duration = duration;
    _damage = damage;
    _time = 0;
    _start = GetTransform().Position();
    _end = _start;
    if (interfaces::IAttackable* a = _flightTarget.Get()) {
        const glm::vec3 at = a->Position();
        // Level flight at the launch height, toward where the target stands now; not followed later.
        _end = glm::vec3(at.x, _start.y, at.z);
    }
    _phase = Phase::Flying;
    // Like a routine, the flight runs at once up to its first wait (a 0 s flight lands right here).
    FlightStep();
}

void Projectile::FlightStep() {
    platform::Transform& t = GetTransform();
    if (_time < _duration) {
        _time += platform::Time::DeltaTime();
        t.SetPosition(_start + (_end - _start) * std::clamp(_pickupCurve.Evaluate(_time / _duration), 0.0f, 1.0f));
        return;  // the next step comes next frame
    }
    t.SetPosition(_end);
    _phase = Phase::Landed;
    if (GetTarget()) {
        if (interfaces::IAttackable* a = _flightTarget.Get()) a->GetAttack(_damage);
    }
}

void Projectile::OnUpdate() {
    switch (_phase) {
        case Phase::Flying: FlightStep(); break;
        case Phase::Landed:
            // One frame after landing the projectile is free in its pool again.
            _phase = Phase::Idle;
            SetActive(false);
            break;
        case Phase::Idle: break;
    }
}

// A deactivated projectile's flight ends, as its routine would.
void Projectile::OnDisable() { _phase = Phase::Idle; }

}  // namespace lootvale::core::items::projectiles
