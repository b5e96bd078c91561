#pragma once
// An enemy's missile: hits on arrival only if it is touching the player at that moment. The flag
// follows trigger entry and exit of the player's colliders, and is cleared when the projectile is
// deactivated (back in its pool): the engine reports no exit then, and a stale flag would let the
// next flight hit a player it never touches.

#include "combat/Projectile.h"

namespace lootvale::core::items::projectiles {

class EnemyProjectile : public Projectile {
public:
    bool GetTarget() override { return _targetIsHere; }
    void OnTriggerEnter(platform::Collider& other) override;
    void OnTriggerExit(platform::Collider& other) override;
    void OnDisable() override {
        Projectile::OnDisable();
        _targetIsHere = false;
    }
    bool TargetIsHere() const { return _targetIsHere; }

private:
    bool _targetIsHere = false;
};

}  // namespace lootvale::core::items::projectiles
