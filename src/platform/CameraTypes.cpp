#include "platform/PlatformTypes.h"

namespace lootvale::platform {

void RegisterCameraTypes() {}

}  // namespace lootvale::platform
