/*
 * Runs the settings screen: the buttons are wired once at creation, and each opening closes the
 * confirmation and shows the current vibration choice. That choice is read back from Haptics
 * whenever it is shown, so no copy here can go stale. Starting over takes two steps, the
 * confirmation and its acceptance, before ProgressReset is asked to do the work.
 */
#include "ui/SettingsPopup.h"

#include "platform/Button.h"
#include "platform/Haptics.h"
#include "platform/Image.h"
#include "platform/SceneObject.h"
#include "platform/Text.h"
#include "platform/World.h"
#include "ui/ProgressReset.h"
#include "ui/UiManager.h"

namespace lootvale::core::ui {

std::string SettingsPopup::VersionText() { return std::string("Version ") + LOOTVALE_VERSION; }

void SettingsPopup::OnCreate() {
    // An empty button reference is skipped, so a layout may leave buttons out. The handler
    // captures `this` and the action by value; the button reference is needed only during this
    // call.
    auto onClick = [this](platform::Ref<platform::Button>& button, void (SettingsPopup::*action)()) {
        if (auto* b = button.Get()) b->AddClickHandler(this, [this, action] { (this->*action)(); });
    };
    onClick(_closeButton, &SettingsPopup::CloseSelf);
    onClick(_vibrationButton, &SettingsPopup::ToggleVibration);
    onClick(_resetButton, &SettingsPopup::AskReset);
    onClick(_confirmButton, &SettingsPopup::ConfirmReset);
    onClick(_cancelButton, &SettingsPopup::CancelReset);
    if (auto* sound = _soundOption.Get()) sound->SetActive(kSoundAvailable);
    if (auto* version = _versionText.Get()) version->SetText(VersionText());
    ShowVibration();
}

void SettingsPopup::Open() {
    Popup::Open();
    if (auto* confirmation = _confirmation.Get()) confirmation->SetActive(false);
    ShowVibration();
}

bool SettingsPopup::VibrationOn() const { return platform::Haptics::Enabled(GetWorld()); }

void SettingsPopup::ToggleVibration() {
    platform::Haptics::SetEnabled(GetWorld(), !VibrationOn());
    ShowVibration();
}

void SettingsPopup::ShowVibration() {
    const bool on = VibrationOn();
    if (auto* text = _vibrationText.Get()) text->SetText(on ? "Vibration: On" : "Vibration: Off");
    if (auto* button = _vibrationButton.Get())
        if (auto* image = button->TargetImage()) image->SetSprite(on ? _onSprite : _offSprite);
}

void SettingsPopup::AskReset() {
    if (auto* confirmation = _confirmation.Get()) confirmation->SetActive(true);
}

void SettingsPopup::CancelReset() {
    if (auto* confirmation = _confirmation.Get()) confirmation->SetActive(false);
}

bool SettingsPopup::ConfirmationShown() const {
    auto* confirmation = _confirmation.Get();
    return confirmation && confirmation->ActiveSelf();
}

void SettingsPopup::ConfirmReset() {
    // Only from the confirmation step: a stray call must not wipe anything.
    if (!ConfirmationShown()) return;
    // Hiding the confirmation first makes a repeated call stop at the check above. Request() only
    // notes the step, and objects are destroyed in a later frame, so this popup outlives its own
    // handler.
    CancelReset();
    CloseSelf();
    GetWorld().Service<ProgressReset>().Request();
}

// Goes through UiManager so that the HUD returns and the open flag is cleared. popupType must
// match the slot this popup fills there, or a different popup would be closed.
void SettingsPopup::CloseSelf() {
    if (auto* ui = UiManager::Instance.Get())
        ui->ClosePopup(popupType);
    else
        Close();
}

}  // namespace lootvale::core::ui
