#pragma once
// The dungeon's reward chest, dropped by the reward handler once the dungeon is cleared.

#include "items/Container.h"
#include "items/ILootDropper.h"

namespace lootvale::core::containers {

class ChestRewardContainer : public Container, public interfaces::ILootDropper {
public:
    void Drop() override { DropLoot(); }
};

}  // namespace lootvale::core::containers
