#pragma once
// The hero's home: opens the equipment screen (typePopup, expected Home).

#include "buildings/Building.h"

namespace lootvale::core::buildings {

class Home : public Building {
public:
    void Interact() override { OpenPopup(typePopup); }
};

}  // namespace lootvale::core::buildings
