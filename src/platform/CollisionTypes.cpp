#include "platform/PlatformTypes.h"

namespace lootvale::platform {

void RegisterCollisionTypes() {}

}  // namespace lootvale::platform
