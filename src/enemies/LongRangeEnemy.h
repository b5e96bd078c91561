#pragma once
// An enemy that fights from a distance; the attack itself comes from its weapon template.

#include "enemies/Enemy.h"

namespace lootvale::core::enemies {

class LongRangeEnemy final : public Enemy {};

}  // namespace lootvale::core::enemies
