#pragma once
// An actor's health. Death is raised once, the first time health reaches zero; nothing revives
// an actor within a scene. The player's maximum health and health level live in stored settings.

#include "platform/Component.h"
#include "platform/Event.h"

namespace lootvale::game {
void RegisterCharacterTypes();
}

namespace lootvale::core::character {

class Vitality : public platform::Component {
public:
    static constexpr const char* kPlayerHealthKey = "PlayerHealth";
    static constexpr const char* kLevelHealthKey = "LevelHealth";
    static constexpr int kDefaultPlayerHealth = 6;
    static constexpr int kDefaultLevelHealth = 1;
    static constexpr int kMaxLevelHealth = 5;

    // Raised once, when health first reaches zero.
    platform::Event<> Death;

    void OnCreate() override;

    int Health() const { return _health; }
    // v <= 0 clamps to 0 and, the first time only, ends the actor's life and raises Death.
    void SetHealth(int value);
    // Health over maximum health; a maximum of 0 or less divides by 1. Not clamped.
    float NormalizedHealth() const;
    int MaximumHealth() const { return _maximumHealth; }

    bool IsAlive() const { return _isAlive; }
    void SetIsAlive(bool alive) { _isAlive = alive; }
    int LevelHealth() const { return _levelHealth; }
    void SetLevelHealth(int level) { _levelHealth = level; }
    int LevelPower() const { return _levelPower; }
    void SetLevelPower(int level) { _levelPower = level; }
    int HitPower() const { return _hitPower; }
    void SetHitPower(int power) { _hitPower = power; }

    // Health - damage, through the death rule.
    void SetHealthDamage(int damage);
    // Below the maximum adds the amount (it may end above the maximum); otherwise sets the
    // maximum. Bypasses the death rule: healing never revives.
    void Heal(int healAmount);
    // One health level up (maximum and health +1) and stores both; nothing at level 5 or above.
    // The argument is not used.
    void SetMaxHealth(int amount);
    // One power level up, adding `amount` to the hit power, until the highest power level.
    void SetPowerValue(int amount);
    void IncreaseHealth() { ++_maximumHealth; }

private:
    friend void lootvale::game::RegisterCharacterTypes();

    int _maximumHealth = 2;
    int _initializeHealth = 2;
    int _levelHealth = 1;
    int _levelPower = 0;
    int _maxLevelPower = 5;
    int _hitPower = 1;
    bool _isPlayer = false;
    int _health = 0;
    bool _isAlive = false;
};

}  // namespace lootvale::core::character
