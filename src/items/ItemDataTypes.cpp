/*
 * Registers the item enums and item data classes with the reflection registry, binding the names
 * used in content to C++ members. The base asset comes before the kinds that name it as their
 * parent, and a derived kind lists only the fields it adds.
 */
#include "game/GameModule.h"
#include "items/BaseItemData.h"
#include "items/BonusItemData.h"
#include "items/CraftableItemData.h"
#include "items/ItemData.h"
#include "items/ItemTypes.h"
#include "items/WeaponEffects.h"
#include "platform/Content.h"
#include "platform/Reflection.h"

namespace lootvale::game {

// Also called from RegisterCombatTypes (weapon templates derive ItemData); registering twice is harmless.
void RegisterItemDataTypes() {
    using namespace core::items;
    using platform::TypeRegistry;

    TypeRegistry::Enum<ItemTypes>("ItemTypes",
                                  {{"Coin", 0}, {"Diamond", 1}, {"Heart", 2}, {"BaseItem", 3}, {"Orb", 4}});
    TypeRegistry::Enum<WeaponEffects>("WeaponEffects", {{"None", 0}, {"Fire", 1}, {"Poison", 2}, {"Lightning", 3}});

    TypeRegistry::Asset<ItemData>("ItemData")
        .Field("id", &ItemData::id)
        .Field("view", &ItemData::view)
        .Field("miniSprite", &ItemData::miniSprite)
        .Field("standartSprite", &ItemData::standartSprite);
    TypeRegistry::Asset<BaseItemData, ItemData>("BaseItemData")
        .Field("weaponId", &BaseItemData::weaponId)
        .Field("origId", &BaseItemData::origId)
        .Field("recipe", &BaseItemData::recipe)
        .Field("isEquipped", &BaseItemData::isEquipped)
        .Field("orbSprite", &BaseItemData::orbSprite)
        .Field("type", &BaseItemData::type)
        .Field("weaponEffect", &BaseItemData::weaponEffect);
    // Adds no fields of its own; it has those registered for BaseItemData and ItemData.
    TypeRegistry::Asset<BonusItemData, BaseItemData>("BonusItemData");
    // A separate member from BaseItemData::recipe: neither class derives from the other here, so
    // each registers its own.
    TypeRegistry::Asset<CraftableItemData, ItemData>("CraftableItemData").Field("recipe", &CraftableItemData::recipe);
}

}  // namespace lootvale::game
