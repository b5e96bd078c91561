#pragma once

#include <memory>

namespace lootvale::core::items {
class ItemData;
}

namespace lootvale::core::interfaces {

class IPickupable {
public:
    virtual ~IPickupable() = default;
    // Starts the item's flight to the collector and hands over its data at once.
    virtual std::shared_ptr<items::ItemData> PickUp() = 0;
};

}  // namespace lootvale::core::interfaces
