#pragma once
// Giving up a dungeon: the go button reports a loss and loads the village; close just closes.

#include "platform/Handle.h"
#include "ui/Popup.h"

namespace lootvale::game {
void RegisterDungeonTypes();
}
namespace lootvale::platform {
class Button;
}

namespace lootvale::core::ui {

class GoVillagePopup : public Popup {
public:
    // Installs the two click handlers (a popup that starts hidden is created when first opened).
    void OnCreate() override;

    void GoVillage();

private:
    friend void lootvale::game::RegisterDungeonTypes();

    platform::Ref<platform::Button> _closeButton;
    platform::Ref<platform::Button> _goToVillage;
};

}  // namespace lootvale::core::ui
