#pragma once

namespace lootvale::core::interfaces {

// Everything that releases loot: enemies' droppers, breakable containers and the reward chest.
class ILootDropper {
public:
    virtual ~ILootDropper() = default;
    virtual void Drop() = 0;
};

}  // namespace lootvale::core::interfaces
