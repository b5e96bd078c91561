#pragma once
// Everything that can lie on the ground, be picked up, carried, sold and crafted: coins,
// diamonds, hearts, weapons and orbs. All of them live under the resource path "Items/Base/".
//
// Identity: `weaponId` names an item kind (pick-up, bag, crafting and equipping use it; a weapon
// item's weaponId is its weapon template's id); `id` names the asset, or on a bag copy that copy;
// `origId`, set only on bag copies, is the id of the asset the copy was made from.

#include <memory>
#include <vector>

#include "items/ItemData.h"
#include "items/ItemTypes.h"
#include "items/WeaponEffects.h"

namespace lootvale::core::items {

class BaseItemData : public ItemData {
public:
    // The resource folder that holds every collectable item asset.
    static constexpr const char* kItemsPath = "Items/Base/";

    int32_t weaponId = 0;
    int32_t origId = 0;
    // The weaponIds of the two items that combine into this one, in either order.
    std::vector<int32_t> recipe = std::vector<int32_t>(2, 0);
    bool isEquipped = false;
    // On orb assets: the icon of the orb's element.
    std::string orbSprite;
    ItemTypes type = ItemTypes::Coin;
    WeaponEffects weaponEffect = WeaponEffects::None;

    // The run-time copy the bag keeps: a new id unique to the copy, origId = this asset's id, the
    // name, weaponId, sprites, look, type and element of this asset and the given equip flag. It
    // keeps a fresh recipe of two zeros and no orb sprite.
    std::shared_ptr<BaseItemData> MakeBagCopy(int32_t copyId, bool equipped) const;

    bool IsOrb() const { return type == ItemTypes::Orb; }
};

// The element icon rule: the orb asset whose sprite an item's slot shows, or null when it shows
// none (no element, or the item is an orb itself, or no orb of that element is listed). The first
// matching orb in list order wins.
const BaseItemData* FindElementOrb(const BaseItemData& item, const std::vector<std::shared_ptr<BaseItemData>>& assets);

}  // namespace lootvale::core::items
