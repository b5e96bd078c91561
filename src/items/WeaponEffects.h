#pragma once

#include <cstdint>

namespace lootvale::core::items {

// An item's element; shown as an icon only, no combat rule reads it.
enum class WeaponEffects : int32_t { None = 0, Fire = 1, Poison = 2, Lightning = 3 };

}  // namespace lootvale::core::items
