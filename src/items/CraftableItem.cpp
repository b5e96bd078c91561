/*
 * Looks up the recipe by casting the item data to each kind that has one; the static empty list
 * keeps the returned reference valid.
 */
#include "items/CraftableItem.h"

#include "items/BaseItemData.h"
#include "items/CraftableItemData.h"

namespace lootvale::core::items {

const std::vector<int32_t>& CraftableItem::Recipe() const {
    static const std::vector<int32_t> kNone;
    if (auto* craftable = dynamic_cast<const CraftableItemData*>(_itemData.get())) return craftable->recipe;
    if (auto* base = dynamic_cast<const BaseItemData*>(_itemData.get())) return base->recipe;
    return kNone;
}

}  // namespace lootvale::core::items
