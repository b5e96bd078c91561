#pragma once
// What an attacker can hit: players, enemies and loot containers. Implementers are components
// (so a Ref<IAttackable> reads as empty once the thing is destroyed).

#include <glm/vec3.hpp>

namespace lootvale::platform {
class Transform;
}

namespace lootvale::core::interfaces {

class IAttackable {
public:
    virtual ~IAttackable() = default;

    // World position; melee reach and projectile aim are measured to it.
    virtual glm::vec3 Position() const = 0;
    // The thing's own transform; the attacker aims at it.
    virtual platform::Transform& Transform() const = 0;
    // True once the thing can no longer be attacked (dead, broken); attackers drop it.
    virtual bool WasDisabled() const = 0;
    // One hit of `damage`.
    virtual void GetAttack(int damage) = 0;
};

}  // namespace lootvale::core::interfaces
