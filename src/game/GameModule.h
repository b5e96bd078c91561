#pragma once
// Registers every game component, data asset and record type with the engine's registry.
// Safe to call more than once.

namespace lootvale::game {
void RegisterGameTypes();

// One per group of classes, each defined in its own folder.
void RegisterCharacterTypes();
void RegisterScreenTypes();
void RegisterCombatTypes();
void RegisterItemDataTypes();
void RegisterLootTypes();
void RegisterEconomyTypes();
void RegisterWeaponViewTypes();
void RegisterHomeTypes();
void RegisterEnemyTypes();
void RegisterDungeonTypes();
void RegisterAnalyticsTypes();
void RegisterBuildingTypes();
void RegisterShopTypes();
void RegisterCraftTypes();
void RegisterPresentationTypes();
void RegisterTutorialTypes();
void RegisterShowcaseTypes();
}  // namespace lootvale::game
