#pragma once
// The win screen of a cleared dungeon: reports the win when it opens; back to the village, or buy
// and enter the next dungeon.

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

class WinPopup : public Popup {
public:
    // Each time it opens: the win is reported, the next dungeon's name filled in, and the buy
    // button clickable exactly when the wallet holds at least the price.
    void OnEnable() override;
    void OnFirstFrame() override;

    void OnHomeButton();
    // Tries the purchase and closes the popup whatever its outcome.
    void OnOpenButton();

private:
    friend void lootvale::game::RegisterDungeonTypes();

    platform::Ref<platform::Button> _homeButton;
    platform::Ref<platform::Button> _openButton;
    platform::Ref<platform::Text> _openText;
};

}  // namespace lootvale::core::ui
