#pragma once
// The exit of a cleared dungeon, on a trigger volume: when a collider of the player's object
// enters, the village button goes and the win screen opens. Every other collider is ignored.

#include "platform/Component.h"

namespace lootvale::core::dungeons {

class Portal : public platform::Component {
public:
    void OnTriggerEnter(platform::Collider& other) override;
};

}  // namespace lootvale::core::dungeons
