#pragma once
// What the bag file holds: one integer triple per bag entry, in bag order.
//   x = the entry's origId (read back as a weapon id), y = 0 (the first bag writes -1, never read),
//   z = 1 for the equipped entry, else 0 (only exactly 1 reads as equipped).

#include <cstdint>
#include <vector>

namespace lootvale::core::player {

struct Vector3Int {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    bool operator==(const Vector3Int&) const = default;
};

struct DataObject {
    std::vector<Vector3Int> Inventory;
};

}  // namespace lootvale::core::player
