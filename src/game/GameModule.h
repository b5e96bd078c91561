#pragma once
// Registers every game component, data asset and record type with the engine's registry.
// Safe to call more than once.

namespace lootvale::game {
void RegisterGameTypes();
}
