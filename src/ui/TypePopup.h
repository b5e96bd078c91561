#pragma once
// Every full-screen panel of the game, by kind. The values are stored in content as names or numbers.

#include <cstdint>

namespace lootvale::core::ui {

enum class TypePopup : int32_t {
    Home = 0,
    Training = 1,
    Dungeons = 2,
    Shop = 3,
    Craft = 4,
    Win = 5,
    Lose = 6,
    Tutor = 7,
    GoVillage = 8,
    Settings = 9,  // the player's settings, opened from the HUD
};

}  // namespace lootvale::core::ui
