#pragma once
// Reveals the exit portal at the first frame that finds the dungeon cleared.

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::game {
void RegisterDungeonTypes();
}
namespace lootvale::platform {
class SceneObject;
}

namespace lootvale::core::dungeons {

class DungeonFinalHandler : public platform::Component {
public:
    void OnUpdate() override;
    // Activates the portal.
    void Reward();

private:
    friend void lootvale::game::RegisterDungeonTypes();
    platform::Ref<platform::SceneObject> _portal;
};

}  // namespace lootvale::core::dungeons
