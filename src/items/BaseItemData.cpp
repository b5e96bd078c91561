/*
 * Makes the bag's copies of item assets and finds the first orb that shares an item's element.
 */
#include "items/BaseItemData.h"

namespace lootvale::core::items {

std::shared_ptr<BaseItemData> BaseItemData::MakeBagCopy(int32_t copyId, bool equipped) const {
    auto copy = std::make_shared<BaseItemData>();
    copy->id = copyId;
    // Takes the id of the object being copied, not its origId, so call this on the asset: asset 7
    // with copyId 42 gives id 42 and origId 7.
    copy->origId = id;
    copy->SetName(Name());
    copy->weaponId = weaponId;
    copy->miniSprite = miniSprite;
    copy->standartSprite = standartSprite;
    copy->view = view;
    copy->type = type;
    copy->weaponEffect = weaponEffect;
    copy->isEquipped = equipped;
    return copy;
}

const BaseItemData* FindElementOrb(const BaseItemData& item, const std::vector<std::shared_ptr<BaseItemData>>& assets) {
    if (item.weaponEffect == WeaponEffects::None || item.IsOrb()) return nullptr;
    for (const auto& a : assets)
        if (a && a->IsOrb() && a->weaponEffect == item.weaponEffect) return a.get();
    return nullptr;
}

}  // namespace lootvale::core::items
