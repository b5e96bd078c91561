#include "game/GameModule.h"

namespace lootvale::game {

void RegisterItemDataTypes() {}

}  // namespace lootvale::game
