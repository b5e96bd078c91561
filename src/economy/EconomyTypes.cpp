#include "game/GameModule.h"

namespace lootvale::game {

void RegisterEconomyTypes() {}

}  // namespace lootvale::game
