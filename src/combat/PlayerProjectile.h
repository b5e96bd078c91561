#pragma once
// The player's missile: always hits on arrival.

#include "combat/Projectile.h"

namespace lootvale::core::items::projectiles {

class PlayerProjectile : public Projectile {};

}  // namespace lootvale::core::items::projectiles
