#pragma once
// The dungeon list, opened from the cave: enter the current dungeon, or buy and enter the next
// one. Opening it ends the tutorial.

#include "platform/Handle.h"
#include "ui/Popup.h"

namespace lootvale::game {
void RegisterDungeonTypes();
}
namespace lootvale::platform {
class Button;
class Text;
}  // namespace lootvale::platform

namespace lootvale::core::ui {

class DungeonsPopup : public Popup {
public:
    // Each time it opens: the tutorial ends, the labels and the price are filled in, and the buy
    // button is clickable exactly when the wallet holds at least the price.
    void OnEnable() override;
    // Installs the three click handlers.
    void OnFirstFrame() override;

    void OnEnterButton();
    // Closes the popup only when the purchase went through (its scene is already on the way).
    void OnOpenButton();
    void OnCloseButton();

private:
    friend void lootvale::game::RegisterDungeonTypes();

    platform::Ref<platform::Button> _enterButton;
    platform::Ref<platform::Text> _enterText;
    platform::Ref<platform::Button> _openButton;
    platform::Ref<platform::Text> _openText;
    platform::Ref<platform::Button> _closeButton;
    platform::Ref<platform::Text> _costText;
};

}  // namespace lootvale::core::ui
