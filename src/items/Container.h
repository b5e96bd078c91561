#pragma once
// Base of the loot droppers: a drop table, a scatter radius and the template of a dropped item.
// Every dropper drops by the same algorithm (DropLoot): a haptic tap, then for each row that
// passes its chance N + 1 items, each created from _baseItem under the dropper, given its own
// random asset of the row, flown to a random spot within _spawnRadius at height 0.5 and moved
// under the scene's DroppedItemsParent (taken at the dropper's first frame) with scale 1.

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "items/DropData.h"
#include "platform/Component.h"
#include "platform/Content.h"
#include "platform/Handle.h"
#include "platform/Transform.h"

namespace lootvale::core::containers {

class Container : public platform::Component {
public:
    // Landing height of every dropped item, in world units, whatever the dropper's height.
    static constexpr float kLandingHeight = 0.5f;

    ~Container() override = 0;

    std::vector<DropData> dropDatas;

    void OnFirstFrame() override;

    // The dropper's position plus a uniform point of the disc of radius _spawnRadius (level).
    glm::vec3 GetRandomPointInRadius() const;
    // A uniformly drawn element; null for an empty list.
    std::shared_ptr<items::BaseItemData> GetRandomBaseItemData(
        const std::vector<std::shared_ptr<items::BaseItemData>>& baseItemDatas) const;

    float SpawnRadius() const { return _spawnRadius; }
    const platform::TemplateRef& BaseItemTemplate() const { return _baseItem; }
    const platform::Ref<platform::Transform>& ItemsParent() const { return _itemsParent; }
    // For set-ups built in code.
    void SetUp(std::vector<DropData> table, float spawnRadius, platform::TemplateRef baseItem) {
        dropDatas = std::move(table);
        _spawnRadius = spawnRadius;
        _baseItem = std::move(baseItem);
    }

protected:
    // The drop algorithm shared by every dropper.
    void DropLoot();

    float _spawnRadius = 0;
    platform::TemplateRef _baseItem;
    platform::Ref<platform::Transform> _itemsParent;

private:
    friend void lootvale::game::RegisterLootTypes();
    void DropOne(const DropData& row);
};

inline Container::~Container() = default;

}  // namespace lootvale::core::containers
