#include "game/GameModule.h"

namespace lootvale::game {

void RegisterHomeTypes() {}

}  // namespace lootvale::game
