#pragma once

#include <cstdint>

namespace lootvale::core::items {

// What picking an item up does, and whether lists treat it as an orb.
enum class ItemTypes : int32_t { Coin = 0, Diamond = 1, Heart = 2, BaseItem = 3, Orb = 4 };

}  // namespace lootvale::core::items
