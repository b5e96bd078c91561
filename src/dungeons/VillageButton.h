#pragma once
// The HUD's village button, shown in dungeon scenes: opens the back-to-village popup.
// Needs a Button on the same object.

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::platform {
class Button;
}
namespace lootvale::core::player {
class Player;
}

namespace lootvale::core::ui {

class VillageButton : public platform::Component {
public:
    // Finds the button, and the player when the button sits on the player's object.
    void OnCreate() override;
    // Adds OpenGoVillagePopup to the button's clicks.
    void OnFirstFrame() override;

    void OpenGoVillagePopup();

private:
    platform::Ref<platform::Button> _villageButton;
    platform::Ref<player::Player> _player;
};

}  // namespace lootvale::core::ui
