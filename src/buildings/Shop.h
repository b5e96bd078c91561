#pragma once
// The shop building (not the trading rules of core::shop::Shop): opens the trading screen
// (typePopup, expected Shop).

#include "buildings/Building.h"

namespace lootvale::core::buildings {

class Shop : public Building {
public:
    void Interact() override { OpenPopup(typePopup); }
};

}  // namespace lootvale::core::buildings
