/*
 * Selects the attack class that Attacker::SetAttackType builds; RegisterCombatTypes repeats these
 * numbers.
 */
#pragma once

#include <cstdint>

namespace lootvale::core::character::attacks {

enum class AttackTypes : int32_t { Melee = 0, LongRange = 1 };

}  // namespace lootvale::core::character::attacks
