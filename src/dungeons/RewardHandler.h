#pragma once
// The reward chest: once the dungeon is cleared it sets its controller's "Open" trigger (every
// frame while cleared), and the opening animation's DropReward event reveals the exit portal and
// drops the chest's loot.
//
// Companions on the same object: ChestRewardContainer and Animator.

#include <cstdint>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Random.h"

namespace lootvale::game {
void RegisterDungeonTypes();
}
namespace lootvale::platform {
class Animator;
class SceneObject;
}  // namespace lootvale::platform
namespace lootvale::core::containers {
class ChestRewardContainer;
}

namespace lootvale::core::dungeons {

class RewardHandler : public platform::Component {
public:
    static constexpr uint32_t Open = platform::NameHash("Open");

    void OnCreate() override;
    void OnUpdate() override;
    // Animation event at the frame the chest releases its loot: portal on, then the loot.
    void DropReward();

private:
    friend void lootvale::game::RegisterDungeonTypes();

    platform::Ref<platform::SceneObject> _portal;
    platform::Ref<containers::ChestRewardContainer> _chestRewardContainer;
    platform::Ref<platform::Animator> _animator;
};

}  // namespace lootvale::core::dungeons
