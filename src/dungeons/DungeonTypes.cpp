#include "game/GameModule.h"

namespace lootvale::game {

void RegisterDungeonTypes() {}

}  // namespace lootvale::game
