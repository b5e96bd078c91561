#pragma once
// The way to the dungeons: always opens the dungeon list, whatever typePopup holds. Besides the
// building's own entry rule it opens the list on every entry of the player, even while an entry
// is already being handled.

#include "buildings/Building.h"

namespace lootvale::core::buildings {

class Cave : public Building {
public:
    void Interact() override;
    void OnTriggerEnter(platform::Collider& other) override;
};

}  // namespace lootvale::core::buildings
