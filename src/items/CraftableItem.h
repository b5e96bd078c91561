#pragma once
// An item exposing a recipe (its item data's). Nothing in the game places or queries these:
// crafting reads the recipes of item assets.

#include <vector>

#include "items/ICraftable.h"
#include "items/Item.h"

namespace lootvale::core::items {

class CraftableItem : public Item, public interfaces::ICraftable {
public:
    // The recipe of its CraftableItemData or BaseItemData; empty without one.
    const std::vector<int32_t>& Recipe() const override;
};

}  // namespace lootvale::core::items
