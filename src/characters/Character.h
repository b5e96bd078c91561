#pragma once
// Abstract base of every fighting actor (the player and each enemy). It gathers the actor's
// companions at creation, keeps the run animation in step with the speed, turns a hit into an
// impact and a loss of health, and turns the end of health into the actor's death.
//
// Companions that must sit on the same object: MovementsManager, AnimationManager, Vitality and
// Attacker.

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::game {
void RegisterCharacterTypes();
}
namespace lootvale::platform {
class ParticleEffect;
}
namespace lootvale::core::character::attacks {
class Attacker;
}
namespace lootvale::core::weapons {
class WeaponManager;
}

namespace lootvale::core::character {

class MovementsManager;
class AnimationManager;
class Vitality;

class Character : public platform::Component {
public:
    ~Character() override = 0;  // abstract: the player and the enemies derive it

    // Initialize() first, then the companions are fetched and Vitality.Death is followed.
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

    // Stops detection and the attack routine, stops moving and turning, plays the death.
    // Overrides call this first.
    virtual void Death();
    // Runs at creation before the companions are fetched: overrides must not use them.
    virtual void Initialize() {}
    // One blow: damage effect, impact animation, health loss (Death runs inside when it is fatal).
    virtual void GetAttack(int damage);

    // The attacker's detection radius; 0 without an attacker.
    float AttackRange() const;

    platform::Ref<character::MovementsManager> MovementsManager() const { return _movementsManager; }
    void SetMovementsManager(platform::Ref<character::MovementsManager> m) { _movementsManager = m; }
    platform::Ref<character::AnimationManager> AnimationManager() const { return _animationManager; }
    void SetAnimationManager(platform::Ref<character::AnimationManager> a) { _animationManager = a; }
    platform::Ref<character::Vitality> Vitality() const { return _vitality; }
    void SetVitality(platform::Ref<character::Vitality> v) { _vitality = v; }
    // Set by the subclass in Initialize, never by Character itself.
    platform::Ref<weapons::WeaponManager> WeaponManager() const { return _weaponManager; }
    void SetWeaponManager(platform::Ref<weapons::WeaponManager> w) { _weaponManager = w; }

protected:
    platform::Ref<attacks::Attacker> _attacker;

private:
    friend void lootvale::game::RegisterCharacterTypes();

    void Parameters_OnDeath();

    platform::Ref<platform::ParticleEffect> _damageFx;
    platform::Ref<character::MovementsManager> _movementsManager;
    platform::Ref<character::AnimationManager> _animationManager;
    platform::Ref<character::Vitality> _vitality;
    platform::Ref<weapons::WeaponManager> _weaponManager;
    platform::Ref<character::Vitality> _followed;  // the Vitality whose Death we subscribed to
};

inline Character::~Character() = default;

}  // namespace lootvale::core::character
