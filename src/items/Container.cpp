/*
 * Rolls a drop table and scatters the won items around the dropper. DropLoot decides for each row
 * whether and how often to call DropOne, which creates an item, gives it data, starts its flight
 * and moves it under _itemsParent. OnFirstFrame has to run before a drop for that parent to be
 * set.
 */
#include "items/Container.h"

#include "items/BaseItem.h"
#include "items/DroppedItemsParent.h"
#include "platform/Haptics.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace lootvale::core::containers {

void Container::OnFirstFrame() { _itemsParent = platform::Ref<platform::Transform>(items::DroppedItemsParent::Transform()); }

glm::vec3 Container::GetRandomPointInRadius() const {
    const glm::vec2 u = platform::Random::InsideUnitCircle();
    // The second coordinate goes to z: radius 2 and u = (0.5, -0.5) give the offset (1, 0, -1).
    return GetTransform().Position() + glm::vec3(_spawnRadius * u.x, 0, _spawnRadius * u.y);
}

std::shared_ptr<items::BaseItemData> Container::GetRandomBaseItemData(
    const std::vector<std::shared_ptr<items::BaseItemData>>& baseItemDatas) const {
    if (baseItemDatas.empty()) return nullptr;
    // Relies on Range leaving out its upper bound: three assets need an index from 0 to 2.
    return baseItemDatas[static_cast<size_t>(platform::Random::Range(0, static_cast<int>(baseItemDatas.size())))];
}

void Container::DropLoot() {
    platform::Haptics::Tap();
    for (size_t row = 0; row < dropDatas.size(); ++row) {
        const DropData& data = dropDatas[row];
        // Each row rolls on its own, so one drop can yield several rows or none.
        if (platform::Random::Value() > data.DropChance()) continue;
        const int n = platform::Random::Range(data.MinItemsAmount(), data.MaxItemsAmount());
        if (n < 0) continue;
        if (data.Items().empty()) {
            platform::Log::Warning(Object().Path() + ": " + TypeName() + ".dropDatas[" + std::to_string(row) +
                                   "] has no items; it drops nothing");
            continue;
        }
        // Tested only once a row is due to drop. It ends the whole drop, as the rows share this
        // one template.
        if (!_baseItem) {
            platform::Log::Error(Object().Path() + ": " + TypeName() + "._baseItem is not set; nothing dropped");
            return;
        }
        // N + 1 items, not N: a row with both bounds at 0 drops exactly one.
        for (int i = 0; i <= n; ++i) DropOne(data);
    }
}

void Container::DropOne(const DropData& row) {
    const glm::vec3 point = GetRandomPointInRadius();
    platform::World& world = GetWorld();
    platform::SceneObject* copy = world.Instantiate(*_baseItem, &GetTransform());
    if (!copy) return;  // a broken template: the error is in the log
    auto item = copy->GetComponent<items::BaseItem>();
    if (!item) {
        platform::Log::Error(Object().Path() + ": " + TypeName() + "._baseItem \"" + _baseItem->ResourcePath() +
                             "\" has no BaseItem on its root");
        world.Destroy(*copy);
        return;
    }
    // The data must be set before Spawn, which calls LoadView straight away.
    item->SetItemData(GetRandomBaseItemData(row.Items()));
    item->Spawn({point.x, kLandingHeight, point.z});
    platform::Transform& placed = copy->GetTransform();
    placed.SetParent(_itemsParent.Get(), true);
    // Comes after SetParent because a local scale is relative to the parent the item has at that
    // time.
    placed.SetLocalScale({1, 1, 1});
}

}  // namespace lootvale::core::containers
