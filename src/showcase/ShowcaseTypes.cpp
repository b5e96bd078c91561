#include "game/GameModule.h"

namespace lootvale::game {

void RegisterShowcaseTypes() {}

}  // namespace lootvale::game
