#pragma once
// Opens and closes every popup by kind. While a popup is open the HUD is hidden and the joystick
// is released and locked; after the popup closes the joystick stays locked until the next press,
// so the tap that closed it never steers the hero. Also shows and hides the village button.
//
// One live instance, kept across scene loads with everything under it (popups, HUD, joystick).
// A later copy brought by another scene destroys its own object at creation and stays passive.

#include "platform/Component.h"
#include "platform/Handle.h"
#include "ui/TypePopup.h"

namespace lootvale::game {
void RegisterScreenTypes();
}
namespace lootvale::platform {
class Joystick;
class SceneObject;
}  // namespace lootvale::platform
namespace lootvale::core::player {
class Player;
}

namespace lootvale::core::ui {

class Popup;

class UiManager : public platform::Component {
public:
    static platform::Ref<UiManager> Instance;

    void OnCreate() override;
    void OnUpdate() override;

    // Releases and locks the joystick, sets PopupIsOpened, opens the popup, hides the HUD.
    // Nothing at all when that kind has no popup.
    void OpenPopup(TypePopup typePopup, platform::Ref<player::Player> player);
    // Clears PopupIsOpened, closes the popup, shows the HUD; the joystick stays locked until the
    // next press. Nothing at all when that kind has no popup.
    void ClosePopup(TypePopup typePopup);
    // The popup of that kind; empty for a kind without one or a value outside the enumeration.
    platform::Ref<Popup> GetPopup(TypePopup typePopup) const;
    // Gives the popup `player` unless it already serves a player that still exists.
    void CheckAndSetPlayer(platform::Ref<player::Player> player, Popup& popup);

    void LockJoystick();
    void UnlockJoystick();
    void EnableVillageButton();
    void DisableVillageButton();

    // One flag, not a count: closing any popup clears it.
    bool PopupIsOpened() const { return _popupIsOpened; }
    void SetPopupIsOpened(bool opened) { _popupIsOpened = opened; }

private:
    friend void lootvale::game::RegisterScreenTypes();

    platform::Ref<Popup> _homePopup;
    platform::Ref<Popup> _trainingPopup;
    platform::Ref<Popup> _dungeonsPopup;
    platform::Ref<Popup> _shopPopup;
    platform::Ref<Popup> _craftPopup;
    platform::Ref<Popup> _winPopup;
    platform::Ref<Popup> _losePopup;
    platform::Ref<Popup> _tutorPopup;
    platform::Ref<Popup> _villagePopup;
    platform::Ref<Popup> _settingsPopup;
    platform::Ref<platform::SceneObject> _hud;
    platform::Ref<platform::SceneObject> _villageButton;
    platform::Ref<platform::Joystick> _joystick;
    bool _popupIsOpened = false;
    bool _duplicate = false;  // a later copy on its way out
};

}  // namespace lootvale::core::ui
