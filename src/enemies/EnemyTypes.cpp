#include "game/GameModule.h"

namespace lootvale::game {

void RegisterEnemyTypes() {}

}  // namespace lootvale::game
