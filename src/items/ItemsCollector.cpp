#include "items/ItemsCollector.h"

#include "characters/Player.h"
#include "characters/Vitality.h"
#include "economy/Economy.h"
#include "economy/Inventory.h"
#include "items/BaseItemData.h"
#include "items/IPickupable.h"
#include "platform/Collider.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Transform.h"

namespace lootvale::core::items {

void ItemsCollector::OnCreate() {
    Instance = platform::Ref<ItemsCollector>(this);
    _player = GetComponent<player::Player>();
    if (!_player) platform::Log::Error(Object().Path() + ": ItemsCollector needs a Player on its object");
    ObjectsHandler::OnCreate();
}

glm::vec3 ItemsCollector::Position() const { return GetTransform().Position(); }

void ItemsCollector::ObjectAdded(const platform::Ref<platform::Collider>& item) {
    ObjectsHandler::ObjectAdded(item);
    platform::Collider* collider = item.Get();
    if (!collider) return;
    auto pickupable = collider->Object().GetComponent<interfaces::IPickupable>();
    if (!pickupable) return;
    std::shared_ptr<ItemData> data = pickupable->PickUp();
    // Droppers only place BaseItemData; anything else is picked up and gives nothing.
    if (auto* baseItemData = dynamic_cast<const BaseItemData*>(data.get())) HandleItem(*baseItemData);
}

void ItemsCollector::HandleItem(const BaseItemData& baseItemData) {
    player::Player* hero = _player.Get();
    // The player fetches its wallet and bag at its own creation, which may come after ours when
    // the first scan finds an item: then take them from the object directly.
    auto economy = hero && hero->Economy() ? hero->Economy() : GetComponent<player::Economy>();
    auto inventory = hero && hero->Inventory() ? hero->Inventory() : GetComponent<player::Inventory>();
    switch (baseItemData.type) {
        case ItemTypes::Coin:
            if (economy) economy->AddCoins(1);
            break;
        case ItemTypes::Diamond:
            if (economy) economy->AddDiamonds(1);
            break;
        case ItemTypes::Heart: {
            auto vitality = hero ? hero->Vitality() : platform::Ref<character::Vitality>();
            if (!vitality) vitality = GetComponent<character::Vitality>();
            if (vitality) vitality->Heal(1);
            break;
        }
        case ItemTypes::BaseItem:
        case ItemTypes::Orb:
            if (inventory) inventory->AddItem(baseItemData.weaponId, false);
            break;
    }
}

}  // namespace lootvale::core::items
