/*
 * Registers the loot components and the drop-table record with the reflection registry, so content
 * can name them and fill their fields. Private members can be bound because the classes befriend
 * this function. A derived component passes its parent as the second template argument and lists
 * only the fields it adds.
 */
#include "combat/ObjectsHandler.h"
#include "game/GameModule.h"
#include "items/BaseItem.h"
#include "items/BonusItem.h"
#include "items/ChestRewardContainer.h"
#include "items/Container.h"
#include "items/CraftableItem.h"
#include "items/DropData.h"
#include "items/DroppedItemsParent.h"
#include "items/EnemyLootDropper.h"
#include "items/Item.h"
#include "items/ItemsCollector.h"
#include "items/LootContainer.h"
#include "platform/Reflection.h"

namespace lootvale::game {

void RegisterLootTypes() {
    using namespace core;
    using platform::TypeRegistry;

    // Item is abstract, so no plain Item can be created; the entry supplies _itemData to the
    // components that name it as their parent.
    TypeRegistry::Component<items::Item>("Item").Field("_itemData", &items::Item::_itemData);
    TypeRegistry::Component<items::BaseItem, items::Item>("BaseItem")
        .Field("_dropCurve", &items::BaseItem::_dropCurve)
        .Field("_verticalCurve", &items::BaseItem::_verticalCurve)
        .Field("_heigh", &items::BaseItem::_heigh)
        .Field("_dropTime", &items::BaseItem::_dropTime)
        .Field("_pickupCurve", &items::BaseItem::_pickupCurve)
        .Field("_pickUpTime", &items::BaseItem::_pickUpTime);
    TypeRegistry::Component<items::BonusItem, items::BaseItem>("BonusItem");
    TypeRegistry::Component<items::CraftableItem, items::Item>("CraftableItem");
    TypeRegistry::Component<items::DroppedItemsParent>("DroppedItemsParent");
    TypeRegistry::Component<items::ItemsCollector, object_handler::ObjectsHandler>("ItemsCollector");

    // A plain value rather than a component, hence Record. A field left out here would keep its
    // C++ default, such as 1 for _dropChance.
    TypeRegistry::Record<containers::DropData>("DropData")
        .Field("_items", &containers::DropData::_items)
        .Field("_minItemsAmount", &containers::DropData::_minItemsAmount)
        .Field("_maxItemsAmount", &containers::DropData::_maxItemsAmount)
        .Field("_dropChance", &containers::DropData::_dropChance);
    TypeRegistry::Component<containers::Container>("Container")
        .Field("dropDatas", &containers::Container::dropDatas)
        .Field("_spawnRadius", &containers::Container::_spawnRadius)
        .Field("_baseItem", &containers::Container::_baseItem);
    TypeRegistry::Component<containers::EnemyLootDropper, containers::Container>("EnemyLootDropper");
    TypeRegistry::Component<containers::ChestRewardContainer, containers::Container>("ChestRewardContainer");
    // Only the starting health is content, 3 unless set; the collider and model are looked up in
    // OnCreate.
    TypeRegistry::Component<containers::LootContainer, containers::Container>("LootContainer")
        .Field("_health", &containers::LootContainer::_health);
}

}  // namespace lootvale::game
