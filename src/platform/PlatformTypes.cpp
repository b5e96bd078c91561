#include "platform/PlatformTypes.h"

#include "platform/Reflection.h"

namespace lootvale::platform {

void RegisterPlatformTypes() {
    // Engine components add their registration here as they arrive.
}

}  // namespace lootvale::platform
