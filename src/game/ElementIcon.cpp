/*
 * Finds the orb that stands for an item's element and puts its sprite on a slot's icon.
 * LoadBaseItems supplies the assets, OnlyOrbs narrows them down, LastElementOrb searches such a
 * list and ShowElementIcon takes the result, null included.
 */
#include "game/ElementIcon.h"

#include <string>

#include "platform/Content.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace lootvale::game {

using core::items::BaseItemData;

const BaseItemData* LastElementOrb(const BaseItemData& item, const ItemAssets& orbs) {
    if (item.weaponEffect == core::items::WeaponEffects::None || item.IsOrb()) return nullptr;
    // Searches from the back: with matching orbs at 1 and 4, the one at 4 wins. The returned
    // pointer owns nothing, so the orb must stay owned elsewhere while it is used.
    for (auto it = orbs.rbegin(); it != orbs.rend(); ++it)
        if (*it && (*it)->IsOrb() && (*it)->weaponEffect == item.weaponEffect) return it->get();
    return nullptr;
}

void ShowElementIcon(platform::Image* icon, const BaseItemData* orb) {
    if (!icon) return;
    if (!orb) {
        icon->SetEnabled(false);
        return;
    }
    icon->SetSprite(orb->orbSprite);
    icon->SetEnabled(true);
    icon->SetNativeSize();
}

ItemAssets LoadBaseItems(platform::World& world, const char* who) {
    platform::Content* content = world.GetContent();
    if (!content) {
        platform::Log::Error(std::string(who) + ": no content to load \"" + BaseItemData::kItemsPath + "\" from");
        return {};
    }
    // Only a ContentError becomes an empty list; other exceptions reach the caller.
    try {
        return content->LoadAll<BaseItemData>(BaseItemData::kItemsPath);
    } catch (const platform::ContentError& e) {
        platform::Log::Error(std::string(who) + ": " + e.what());
        return {};
    }
}

ItemAssets OnlyOrbs(const ItemAssets& items) {
    ItemAssets orbs;
    for (const auto& item : items)
        if (item && item->IsOrb()) orbs.push_back(item);
    return orbs;
}

}  // namespace lootvale::game
