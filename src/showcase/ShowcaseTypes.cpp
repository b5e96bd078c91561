/*
 * Registers three showcase components with the type registry, pairing each name string with a
 * class and each field string with a member pointer. ScreenshotHandler names the function as a
 * friend, which lets it reach the private members listed there.
 */
#include "game/GameModule.h"
#include "platform/Camera.h"
#include "platform/Content.h"
#include "platform/Reflection.h"
#include "showcase/GameHandler.h"
#include "showcase/MarketingHand.h"
#include "showcase/ScreenshotHandler.h"

namespace lootvale::game {

void RegisterShowcaseTypes() {
    using platform::TypeRegistry;

    // The strings are separate from the C++ identifiers, so renaming a member does not change its
    // registered name.
    TypeRegistry::Component<MarketingHand>("MarketingHand")
        .Field("_defaultPos", &MarketingHand::_defaultPos)
        .Field("_target", &MarketingHand::_target)
        .Field("_speed", &MarketingHand::_speed)
        .Field("_defaultScale", &MarketingHand::_defaultScale)
        .Field("_delayMax", &MarketingHand::_delayMax)
        .Field("_currentDelay", &MarketingHand::_currentDelay)
        .Field("_canScale", &MarketingHand::_canScale)
        .Field("_lastPos", &MarketingHand::_lastPos)
        .Field("_p", &MarketingHand::_p);
    TypeRegistry::Component<GameHandler>("GameHandler");
    // Both set by code; listed so tests and automation can read them.
    TypeRegistry::Component<ScreenshotHandler>("ScreenshotHandler")
        .Field("myCamera", &ScreenshotHandler::myCamera)
        .Field("takeScreenshotOnNextFrame", &ScreenshotHandler::takeScreenshotOnNextFrame);
}

}  // namespace lootvale::game
