#pragma once
// An enemy that fights at close range; the attack itself comes from its weapon template.

#include "enemies/Enemy.h"

namespace lootvale::core::enemies {

class MeleeEnemy final : public Enemy {};

}  // namespace lootvale::core::enemies
