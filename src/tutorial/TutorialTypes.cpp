#include "game/GameModule.h"

namespace lootvale::game {

void RegisterTutorialTypes() {}

}  // namespace lootvale::game
