/*
 * Keeps one manager alive across scenes and routes each popup kind to its popup. Opening and
 * closing share one flag with the per-frame update: while it is set the joystick lock stays, and
 * once it is cleared the next press lifts the lock. Missing references are tolerated, so a scene
 * without a HUD, joystick or village button still works.
 */
#include "ui/UiManager.h"

#include "characters/Player.h"
#include "platform/Joystick.h"
#include "platform/SceneObject.h"
#include "platform/World.h"
#include "ui/Popup.h"

namespace lootvale::core::ui {

platform::Ref<UiManager> UiManager::Instance;

void UiManager::OnCreate() {
    // An empty Instance, at the first start or after the earlier manager was destroyed, lets this
    // one take over.
    if (UiManager* live = Instance.Get(); live && live != this) {
        // The children of this copy were built too; each undoes its own subscriptions when the
        // copy goes at the end of the frame. Until then this copy does nothing.
        _duplicate = true;
        GetWorld().Destroy(Object());
        return;
    }
    Instance = platform::Ref<UiManager>(this);
    GetWorld().KeepAcrossLoads(Object());
}

void UiManager::OnUpdate() {
    // Closing a popup leaves the lock on, and it ends here: the flag is clear, the joystick is
    // locked and the pointer goes down.
    if (_duplicate || _popupIsOpened) return;
    auto* joystick = _joystick.Get();
    if (joystick && joystick->Lock() && GetWorld().GetInput().PointerDown()) joystick->SetLock(false);
}

platform::Ref<Popup> UiManager::GetPopup(TypePopup typePopup) const {
    switch (typePopup) {
        case TypePopup::Home:
            return _homePopup;
        case TypePopup::Training:
            return _trainingPopup;
        case TypePopup::Dungeons:
            return _dungeonsPopup;
        case TypePopup::Shop:
            return _shopPopup;
        case TypePopup::Craft:
            return _craftPopup;
        case TypePopup::Win:
            return _winPopup;
        case TypePopup::Lose:
            return _losePopup;
        case TypePopup::Tutor:
            return _tutorPopup;
        case TypePopup::GoVillage:
            return _villagePopup;
        case TypePopup::Settings:
            return _settingsPopup;
    }
    // Reached only by a value outside the enumeration, such as a number cast to TypePopup. The
    // switch has no default label, so compilers can warn when a new kind is not handled.
    return {};
}

void UiManager::CheckAndSetPlayer(platform::Ref<player::Player> player, Popup& popup) {
    // A player from an unloaded scene reads as empty, so the next scene's player takes over.
    if (!popup.player) popup.player = player;
}

void UiManager::OpenPopup(TypePopup typePopup, platform::Ref<player::Player> player) {
    Popup* popup = GetPopup(typePopup).Get();
    if (!popup) return;
    CheckAndSetPlayer(player, *popup);
    if (auto* joystick = _joystick.Get()) {
        joystick->Release();
        joystick->SetLock(true);
    }
    // Set before Open() runs, so code called from an override already sees the popup as open.
    _popupIsOpened = true;
    popup->Open();
    if (auto* hud = _hud.Get()) hud->SetActive(false);
}

void UiManager::ClosePopup(TypePopup typePopup) {
    Popup* popup = GetPopup(typePopup).Get();
    if (!popup) return;
    _popupIsOpened = false;
    popup->Close();
    if (auto* hud = _hud.Get()) hud->SetActive(true);
}

// With no popup open, this lock lasts only until the next press, because OnUpdate() lifts it then.
void UiManager::LockJoystick() {
    if (auto* joystick = _joystick.Get()) joystick->SetLock(true);
}

void UiManager::UnlockJoystick() {
    if (auto* joystick = _joystick.Get()) joystick->SetLock(false);
}

void UiManager::EnableVillageButton() {
    if (auto* button = _villageButton.Get()) button->SetActive(true);
}

void UiManager::DisableVillageButton() {
    if (auto* button = _villageButton.Get()) button->SetActive(false);
}

}  // namespace lootvale::core::ui
