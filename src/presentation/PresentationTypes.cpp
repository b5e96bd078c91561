/*
 * Registers four presentation components by name with the TypeRegistry, two of them with their
 * `_updateRotation` flag as a field.
 */
#include "game/GameModule.h"
#include "platform/Reflection.h"
#include "presentation/Billboard.h"
#include "presentation/DepthTexture.h"
#include "presentation/MainVirtualCamera.h"
#include "presentation/ToCameraRotator.h"

namespace lootvale::game {

void RegisterPresentationTypes() {
    using platform::TypeRegistry;

    TypeRegistry::Component<core::camera_blends::MainVirtualCamera>("MainVirtualCamera");
    TypeRegistry::Component<core::custom_components::Billboard>("Billboard")
        .Field("_updateRotation", &core::custom_components::Billboard::_updateRotation);
    // The flag is private; ToCameraRotator names this function as a friend so that its address can
    // be taken here.
    TypeRegistry::Component<ToCameraRotator>("ToCameraRotator")
        .Field("_updateRotation", &ToCameraRotator::_updateRotation);
    TypeRegistry::Component<DepthTexture>("DepthTexture");
}

}  // namespace lootvale::game
