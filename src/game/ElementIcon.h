#pragma once
// The element icon of an item slot, shared by the shop, home and craft screens. Each screen
// keeps its own list of orb assets and its own rule for which orb wins when several share an
// element, so the search comes in both orders.

#include <memory>
#include <vector>

#include "items/BaseItemData.h"

namespace lootvale::platform {
class Image;
class World;
}  // namespace lootvale::platform

namespace lootvale::game {

using ItemAssets = std::vector<std::shared_ptr<core::items::BaseItemData>>;

// The orb whose icon `item` shows, the last matching one in list order; null when the item shows
// none (no element, an orb itself, or no orb of its element listed).
const core::items::BaseItemData* LastElementOrb(const core::items::BaseItemData& item, const ItemAssets& orbs);

// Shows `orb`'s icon in `icon` at its natural size, or switches the icon off when `orb` is null,
// so a slot that is refilled never keeps the element of the item it showed before.
void ShowElementIcon(platform::Image* icon, const core::items::BaseItemData* orb);

// Every item asset under "Items/Base/", in load order. A folder that cannot be read gives an empty
// list and an error in the log that starts with `who` and names the bad file.
ItemAssets LoadBaseItems(platform::World& world, const char* who);
// The orbs of `items`, in the same order.
ItemAssets OnlyOrbs(const ItemAssets& items);

}  // namespace lootvale::game
