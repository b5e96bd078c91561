/*
 * Connects a click on the Button of the same object to UiManager, which opens the settings popup
 * for the current player. Without a Button an error is logged; without a live manager a click does
 * nothing.
 */
#include "ui/SettingsButton.h"

#include "characters/Player.h"
#include "platform/Button.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "ui/UiManager.h"

namespace lootvale::core::ui {

void SettingsButton::OnCreate() {
    _button = GetComponent<platform::Button>();
    if (auto* b = _button.Get())
        b->AddClickHandler(this, [this] { OpenSettings(); });
    else
        platform::Log::Error(Object().Path() + ": SettingsButton needs a Button on the same object");
}

void SettingsButton::OpenSettings() {
    if (auto* ui = UiManager::Instance.Get()) ui->OpenPopup(TypePopup::Settings, player::Player::Instance);
}

}  // namespace lootvale::core::ui
