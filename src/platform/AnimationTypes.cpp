#include "platform/PlatformTypes.h"

namespace lootvale::platform {

void RegisterAnimationTypes() {}

}  // namespace lootvale::platform
