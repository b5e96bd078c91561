#include "game/GameModule.h"

namespace lootvale::game {

void RegisterCharacterTypes() {}

}  // namespace lootvale::game
