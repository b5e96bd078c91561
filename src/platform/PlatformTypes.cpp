/*
 * Runs each engine part's registration in turn; a further part needs its call added here.
 */
#include "platform/PlatformTypes.h"

namespace lootvale::platform {

void RegisterPlatformTypes() {
    RegisterCollisionTypes();
    RegisterAnimationTypes();
    RegisterCameraTypes();
    RegisterUiTypes();
    RegisterRenderTypes();
}

}  // namespace lootvale::platform
