#include "game/GameModule.h"

namespace lootvale::game {

void RegisterCraftTypes() {}

}  // namespace lootvale::game
