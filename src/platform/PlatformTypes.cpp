#include "platform/PlatformTypes.h"

namespace lootvale::platform {

void RegisterPlatformTypes() {
    RegisterCollisionTypes();
    RegisterAnimationTypes();
    RegisterCameraTypes();
    RegisterUiTypes();
}

}  // namespace lootvale::platform
