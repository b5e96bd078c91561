#pragma once
// The loot an enemy drops when it dies.

#include "items/Container.h"
#include "items/ILootDropper.h"

namespace lootvale::core::containers {

class EnemyLootDropper : public Container, public interfaces::ILootDropper {
public:
    void Drop() override { DropLoot(); }
};

}  // namespace lootvale::core::containers
