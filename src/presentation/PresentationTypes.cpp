#include "game/GameModule.h"

namespace lootvale::game {

void RegisterPresentationTypes() {}

}  // namespace lootvale::game
