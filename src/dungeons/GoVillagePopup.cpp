/*
 * Wires both buttons at creation; each closes the popup by its own popupType, and giving up does
 * so even without a manager.
 */
#include "dungeons/GoVillagePopup.h"

#include "dungeons/DungeonManager.h"
#include "platform/Button.h"
#include "ui/UiManager.h"

namespace lootvale::core::ui {

using dungeons::DungeonManager;

void GoVillagePopup::OnCreate() {
    if (auto* b = _closeButton.Get())
        b->AddClickHandler(this, [this] {
            if (auto* ui = UiManager::Instance.Get()) ui->ClosePopup(popupType);
        });
    if (auto* b = _goToVillage.Get()) b->AddClickHandler(this, [this] { GoVillage(); });
}

void GoVillagePopup::GoVillage() {
    if (auto* manager = DungeonManager::Instance.Get()) {
        // Reported before the village is requested, while this run's player is still current. A
        // run already reported, say as a win, sends no loss.
        manager->ReportLevelEnd(false);
        manager->ToVillage();
    }
    if (auto* ui = UiManager::Instance.Get()) ui->ClosePopup(popupType);
}

}  // namespace lootvale::core::ui
