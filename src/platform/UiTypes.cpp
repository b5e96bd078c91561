#include "platform/PlatformTypes.h"

namespace lootvale::platform {

void RegisterUiTypes() {}

}  // namespace lootvale::platform
