#pragma once
// An item kind with only a recipe. Crafting reads BaseItemData::recipe, not this.

#include <vector>

#include "items/ItemData.h"

namespace lootvale::core::items {

class CraftableItemData : public ItemData {
public:
    std::vector<int32_t> recipe = std::vector<int32_t>(2, 0);
};

}  // namespace lootvale::core::items
