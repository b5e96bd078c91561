#pragma once
// Base of every popup: knows its kind and the player it serves, shows and hides its own object.
// Popups are opened and closed through UiManager, never directly, so the HUD and joystick follow.

#include "platform/Component.h"
#include "platform/Handle.h"
#include "ui/TypePopup.h"

namespace lootvale::core::player {
class Player;
}

namespace lootvale::core::ui {

class Popup : public platform::Component {
public:
    ~Popup() override = 0;  // abstract: every popup is a kind of its own

    // This popup's kind; subclasses pass it to ClosePopup when they close themselves.
    TypePopup popupType = TypePopup::Home;
    // The player this popup serves; filled in by UiManager::OpenPopup.
    platform::Ref<player::Player> player;

    // Activates the popup's object. Overrides call this first.
    virtual void Open();
    // Deactivates the popup's object, then shows the player's model again (the smithy hides it).
    virtual void Close();
};

inline Popup::~Popup() = default;

}  // namespace lootvale::core::ui
