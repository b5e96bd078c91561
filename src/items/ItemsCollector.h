#pragma once
// The player's pick-up: a detection scan for dropped items that picks up each one it finds and
// applies it at once (a coin or a diamond to the wallet, a heart to health, a weapon or an orb
// into the bag); the item then flies into the collector by itself.

#include <glm/vec3.hpp>

#include "combat/ObjectsHandler.h"
#include "platform/Handle.h"

namespace lootvale::core::player {
class Player;
}

namespace lootvale::core::items {

class BaseItemData;

class ItemsCollector : public object_handler::ObjectsHandler {
public:
    // The collector created last; pick-up flights aim at it. Never cleared.
    static inline platform::Ref<ItemsCollector> Instance;

    // Registers as Instance and fetches the player before the base step, whose first scan runs
    // at once: an item already in range is applied to this player.
    void OnCreate() override;

    // The pick-up flights aim here.
    glm::vec3 Position() const;
    // Applies one item by its type; other types do nothing.
    void HandleItem(const BaseItemData& baseItemData);

protected:
    void ObjectAdded(const platform::Ref<platform::Collider>& item) override;

private:
    platform::Ref<player::Player> _player;
};

}  // namespace lootvale::core::items
