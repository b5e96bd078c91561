#include "game/GameModule.h"

namespace lootvale::game {

void RegisterWeaponViewTypes() {}

}  // namespace lootvale::game
