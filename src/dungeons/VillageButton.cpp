/*
 * Connects a click on its own object's Button to the back-to-village popup, looking the UI manager
 * up at click time.
 */
#include "dungeons/VillageButton.h"

#include "characters/Player.h"
#include "platform/Button.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "ui/UiManager.h"

namespace lootvale::core::ui {

void VillageButton::OnCreate() {
    _villageButton = GetComponent<platform::Button>();
    // May stay empty without an error, since only the Button is required; the popup is then opened
    // with an empty reference.
    _player = GetComponent<player::Player>();
    if (!_villageButton) platform::Log::Error(Object().Path() + ": VillageButton needs a Button on the same object");
}

void VillageButton::OnFirstFrame() {
    if (auto* b = _villageButton.Get()) b->AddClickHandler(this, [this] { OpenGoVillagePopup(); });
}

void VillageButton::OpenGoVillagePopup() {
    if (auto* ui = UiManager::Instance.Get()) ui->OpenPopup(TypePopup::GoVillage, _player);
}

}  // namespace lootvale::core::ui
