#pragma once
// One row of a loot dropper's drop table (edited in content).

#include <memory>
#include <vector>

#include "items/BaseItemData.h"
#include "platform/Reflection.h"

namespace lootvale::game {
void RegisterLootTypes();
}

namespace lootvale::core::containers {

class DropData {
public:
    // The assets this row can drop; each dropped item draws one.
    const std::vector<std::shared_ptr<items::BaseItemData>>& Items() const { return _items; }
    // The random count N is drawn with Min <= N < Max (N = Min when they are equal); the row then
    // drops N + 1 items.
    int MinItemsAmount() const { return _minItemsAmount; }
    int MaxItemsAmount() const { return _maxItemsAmount; }
    // From 0 to 1: the row drops when a draw from [0, 1] is at most this.
    float DropChance() const { return _dropChance; }

    // For tables built in code.
    DropData() = default;
    DropData(std::vector<std::shared_ptr<items::BaseItemData>> items, int minItemsAmount, int maxItemsAmount,
             float dropChance)
        : _items(std::move(items)),
          _minItemsAmount(minItemsAmount),
          _maxItemsAmount(maxItemsAmount),
          _dropChance(dropChance) {}

private:
    friend void lootvale::game::RegisterLootTypes();
    std::vector<std::shared_ptr<items::BaseItemData>> _items;
    int _minItemsAmount = 0;
    int _maxItemsAmount = 0;
    float _dropChance = 1;
};

}  // namespace lootvale::core::containers

// Read and written through its registered fields (which are private).
namespace lootvale::platform {
template <>
struct FieldCodec<core::containers::DropData> : RecordCodec<core::containers::DropData> {};
}  // namespace lootvale::platform
