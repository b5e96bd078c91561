#include "game/GameModule.h"

namespace lootvale::game {

void RegisterCombatTypes() {}

}  // namespace lootvale::game
