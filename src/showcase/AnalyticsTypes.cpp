#include "game/GameModule.h"

namespace lootvale::game {

void RegisterAnalyticsTypes() {}

}  // namespace lootvale::game
