#pragma once
// The training ground: opens the upgrade screen (typePopup, expected Training).

#include "buildings/Building.h"

namespace lootvale::core::buildings {

class Training : public Building {
public:
    void Interact() override { OpenPopup(typePopup); }
};

}  // namespace lootvale::core::buildings
