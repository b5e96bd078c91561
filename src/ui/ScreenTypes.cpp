#include "game/GameModule.h"

namespace lootvale::game {

void RegisterScreenTypes() {}

}  // namespace lootvale::game
