#include "game/GameModule.h"

namespace lootvale::game {

void RegisterLootTypes() {}

}  // namespace lootvale::game
