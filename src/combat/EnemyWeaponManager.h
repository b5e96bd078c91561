#pragma once
// An enemy's weapon holder: adds nothing; its CurrentWeaponTemplate is set per enemy in content.

#include "combat/WeaponManager.h"

namespace lootvale::core::weapons {

class EnemyWeaponManager : public WeaponManager {};

}  // namespace lootvale::core::weapons
