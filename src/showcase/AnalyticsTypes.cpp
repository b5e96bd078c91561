#include "game/GameModule.h"
#include "platform/PublisherBridge.h"
#include "platform/Reflection.h"
#include "showcase/SdkManager.h"

namespace lootvale::game {

void RegisterAnalyticsTypes() {
    platform::VelmoraIntegration::Register();
    platform::TypeRegistry::Component<SdkManager>("SdkManager")
        // Set by code, not in the editor; listed so tests and automation can read the timer.
        .Field("_enableTimer", &SdkManager::_enableTimer)
        .Field("_time", &SdkManager::_time);
}

}  // namespace lootvale::game
