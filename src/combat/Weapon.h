#pragma once
// On a visible weapon model: its trail effect, shown by the attacker while it has targets.

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/SceneObject.h"

namespace lootvale::core::weapons {

class Weapon : public platform::Component {
public:
    platform::Ref<platform::SceneObject> Trail;
};

}  // namespace lootvale::core::weapons
