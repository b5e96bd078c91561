#include "game/GameModule.h"

#include "platform/PlatformTypes.h"

namespace lootvale::game {

void RegisterGameTypes() {
    platform::RegisterPlatformTypes();
}

}  // namespace lootvale::game
