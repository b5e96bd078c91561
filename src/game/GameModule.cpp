/*
 * Gathers all type registration into one call, the platform's types first and then each game
 * group. A new group needs its declaration in GameModule.h and a call here.
 */
#include "game/GameModule.h"

#include "platform/PlatformTypes.h"

namespace lootvale::game {

void RegisterGameTypes() {
    platform::RegisterPlatformTypes();
    RegisterCharacterTypes();
    RegisterScreenTypes();
    RegisterCombatTypes();
    RegisterItemDataTypes();
    RegisterLootTypes();
    RegisterEconomyTypes();
    RegisterWeaponViewTypes();
    RegisterHomeTypes();
    RegisterEnemyTypes();
    RegisterDungeonTypes();
    RegisterAnalyticsTypes();
    RegisterBuildingTypes();
    RegisterShopTypes();
    RegisterCraftTypes();
    RegisterPresentationTypes();
    RegisterTutorialTypes();
    RegisterShowcaseTypes();
}

}  // namespace lootvale::game
