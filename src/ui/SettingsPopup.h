#pragma once
// The player's settings: vibration on or off, a sound switch that stays hidden while the game has
// no sound, starting over (after a second "are you sure" step) and the game's version.
//
// Choices are preferences (World::GetPreferences()), not game settings, so neither the tutorial's
// erase nor starting over touches them.

#include <string>

#include "platform/Handle.h"
#include "ui/Popup.h"

namespace lootvale::game {
void RegisterScreenTypes();
}
namespace lootvale::platform {
class Button;
class SceneObject;
class Text;
}  // namespace lootvale::platform

namespace lootvale::core::ui {

class SettingsPopup : public Popup {
public:
    // The game makes no sound yet; the switch shows once it does.
    static constexpr bool kSoundAvailable = false;

    // "Version 0.1.0": the version the binary reports with --version.
    static std::string VersionText();

    // Installs the click handlers, hides the sound switch, writes the version (a popup that starts
    // hidden is created when first opened).
    void OnCreate() override;
    // Shows the current choices with the confirmation step closed.
    void Open() override;

    bool VibrationOn() const;
    void ToggleVibration();
    // The first step of starting over: shows the confirmation.
    void AskReset();
    // Closes the confirmation; nothing else changes.
    void CancelReset();
    // Closes the screen and starts over (ProgressReset).
    void ConfirmReset();
    bool ConfirmationShown() const;

private:
    friend void lootvale::game::RegisterScreenTypes();

    void CloseSelf();
    void ShowVibration();

    platform::Ref<platform::Button> _closeButton;
    platform::Ref<platform::Button> _vibrationButton;
    platform::Ref<platform::Text> _vibrationText;
    platform::Ref<platform::SceneObject> _soundOption;
    platform::Ref<platform::Button> _resetButton;
    platform::Ref<platform::SceneObject> _confirmation;
    platform::Ref<platform::Button> _confirmButton;
    platform::Ref<platform::Button> _cancelButton;
    platform::Ref<platform::Text> _versionText;
    std::string _onSprite = "button_green";
    std::string _offSprite = "button_grey";
};

}  // namespace lootvale::core::ui
