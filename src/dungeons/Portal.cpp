/*
 * Turns a trigger contact into the win screen; the Player component found on the entering object
 * decides whether anything happens and is passed on to the popup.
 */
#include "dungeons/Portal.h"

#include "characters/Player.h"
#include "platform/Collider.h"
#include "platform/SceneObject.h"
#include "ui/UiManager.h"

namespace lootvale::core::dungeons {

void Portal::OnTriggerEnter(platform::Collider& other) {
    platform::Ref<player::Player> player = other.Object().GetComponent<player::Player>();
    if (!player) return;
    ui::UiManager* ui = ui::UiManager::Instance.Get();
    if (!ui) return;
    ui->DisableVillageButton();
    ui->OpenPopup(ui::TypePopup::Win, player);
}

}  // namespace lootvale::core::dungeons
