#include "game/GameModule.h"

namespace lootvale::game {

void RegisterBuildingTypes() {}

}  // namespace lootvale::game
