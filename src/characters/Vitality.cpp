/*
 * Fills in starting health at creation, from stored settings for the player and from the
 * component's own value for others. Damage then goes through one setter, which owns the change
 * from alive to dead. Level-ups write the new maximum back under the key that creation reads.
 */
#include "characters/Vitality.h"

#include <algorithm>
#include <cstdint>

#include "platform/Settings.h"
#include "platform/World.h"

namespace lootvale::core::character {

void Vitality::OnCreate() {
    _isAlive = true;
    auto& settings = GetWorld().GetSettings();
    if (_isPlayer) {
        _health = settings.GetInt(kPlayerHealthKey, kDefaultPlayerHealth);
        _maximumHealth = _health;
    } else {
        _health = _initializeHealth;
        _maximumHealth = _initializeHealth;
    }
    // Enemies read the level too; nothing uses it for them.
    _levelHealth = settings.GetInt(kLevelHealthKey, kDefaultLevelHealth);
}

void Vitality::SetHealth(int value) {
    if (value > 0) {
        _health = value;
        return;
    }
    _health = 0;
    if (!_isAlive) return;
    // Cleared before the event, so a handler that sets health to zero again returns early above
    // instead of raising Death twice.
    _isAlive = false;
    Death.Invoke();
}

float Vitality::NormalizedHealth() const {
    const float divisor = _maximumHealth <= 0 ? 1.0f : static_cast<float>(_maximumHealth);
    return static_cast<float>(_health) / divisor;
}

void Vitality::SetHealthDamage(int damage) {
    // Widened so a huge blow (or a negative one) cannot overflow.
    const int64_t next = static_cast<int64_t>(_health) - damage;
    // With health 6 and damage 10, next is -4 and SetHealth stores 0.
    SetHealth(static_cast<int>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX)));
}

void Vitality::Heal(int healAmount) {
    if (_health < _maximumHealth)
        _health += healAmount;
    else
        _health = _maximumHealth;
}

void Vitality::SetMaxHealth(int /*amount*/) {
    if (_levelHealth >= kMaxLevelHealth) return;
    ++_levelHealth;
    ++_maximumHealth;
    // Current health rises with the maximum: 3 of 6 becomes 4 of 7.
    ++_health;
    auto& settings = GetWorld().GetSettings();
    settings.SetInt(kLevelHealthKey, _levelHealth);
    settings.SetInt(kPlayerHealthKey, _maximumHealth);
}

void Vitality::SetPowerValue(int amount) {
    if (_levelPower >= _maxLevelPower) return;
    ++_levelPower;
    _hitPower += amount;
}

}  // namespace lootvale::core::character
