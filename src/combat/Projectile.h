#pragma once
// A pooled missile: flies over _flyTime seconds along _pickupCurve from where it was launched to
// where the target stood at launch (level, at the launch height), lands its blow if GetTarget()
// says so, and frees itself one frame later by deactivating its object. Its rotation, set at
// launch, does not change during the flight.

#include <glm/vec3.hpp>

#include "combat/IAttackable.h"
#include "combat/IPoolingObject.h"
#include "platform/Component.h"
#include "platform/Curve.h"
#include "platform/Handle.h"

namespace lootvale::game {
void RegisterCombatTypes();
}

namespace lootvale::core::items::projectiles {

class Projectile : public platform::Component, public pooling::IPoolingObject {
public:
    ~Projectile() override = 0;

    bool ActiveInHierarchy() const override;
    void SetActive(bool isActive) override;
    void SetParent(platform::Transform& parent) override;
    // Whether the blow lands on arrival; always in the base.
    virtual bool GetTarget() { return true; }

    // Starts the flight toward `iAttackable` with `damage`; the caller has placed and turned us.
    void Initialize(platform::Ref<interfaces::IAttackable> iAttackable, int damage);

    float FlyTime() const { return _flyTime; }
    void SetFlyTime(float seconds) { _flyTime = seconds; }
    const platform::Ref<interfaces::IAttackable>& Target() const { return _attackable; }
    bool Flying() const { return _phase != Phase::Idle; }

    void OnUpdate() override;
    void OnDisable() override;

protected:
    platform::Ref<interfaces::IAttackable> _attackable;
    platform::Curve _pickupCurve = platform::Curve::Linear(0, 0, 1, 1);
    float _flyTime = 0;

private:
    friend void lootvale::game::RegisterCombatTypes();

    // The flight (MoveToPlayer) as a per-frame step rather than a coroutine: the steps and their
    // frames are those of the routine "advance, wait a frame; land; wait a frame; free", but a
    // shot then starts no routine, and so allocates nothing in the middle of a fight.
    enum class Phase { Idle, Flying, Landed };
    void MoveToPlayer(platform::Ref<interfaces::IAttackable> target, float duration, int damage);
    void FlightStep();

    Phase _phase = Phase::Idle;
    platform::Ref<interfaces::IAttackable> _flightTarget;
    float _time = 0;
    float _duration = 0;
    int _damage = 0;
    glm::vec3 _start{0, 0, 0};
    glm::vec3 _end{0, 0, 0};
};

}  // namespace lootvale::core::items::projectiles
