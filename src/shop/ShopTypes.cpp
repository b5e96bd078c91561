#include "game/GameModule.h"

namespace lootvale::game {

void RegisterShopTypes() {}

}  // namespace lootvale::game
