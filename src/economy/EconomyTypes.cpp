/*
 * Registers four component types with TypeRegistry under string names and binds chosen members of
 * two of them to field names. Inventory grants this function friendship because the members bound
 * here are private.
 */
#include "economy/CoinsCounter.h"
#include "economy/DiamondsCounter.h"
#include "economy/Economy.h"
#include "economy/Inventory.h"
#include "game/GameModule.h"
#include "platform/Reflection.h"

namespace lootvale::game {

void RegisterEconomyTypes() {
    using namespace core;
    using platform::TypeRegistry;

    TypeRegistry::Component<player::Economy>("Economy")
        .Field("_coins", &player::Economy::_coins)
        .Field("_diamonds", &player::Economy::_diamonds);
    TypeRegistry::Component<ui::CoinsCounter>("CoinsCounter");
    TypeRegistry::Component<ui::DiamondsCounter>("DiamondsCounter");
    // The _maxSize bound here is only a starting value: ReadSlotCount replaces it with the stored
    // count, so with _maxCapacity 5 a stored 9 becomes 5.
    TypeRegistry::Component<player::Inventory>("Inventory")
        .Field("_maxSize", &player::Inventory::_maxSize)
        .Field("_maxCapacity", &player::Inventory::_maxCapacity);
}

}  // namespace lootvale::game
