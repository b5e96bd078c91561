/*
 * Each enable reports a lost level to the dungeon manager, while the click handler is added in the
 * first-frame step, apart from the per-open work, so reopening does not stack further handlers.
 */
#include "dungeons/LosePopup.h"

#include "dungeons/DungeonManager.h"
#include "platform/Button.h"
#include "ui/UiManager.h"

namespace lootvale::core::ui {

using dungeons::DungeonManager;

void LosePopup::OnEnable() {
    if (auto* manager = DungeonManager::Instance.Get()) manager->ReportLevelEnd(false);
}

void LosePopup::OnFirstFrame() {
    if (auto* b = _tryAgainButton.Get()) b->AddClickHandler(this, [this] { OnTryAgainButton(); });
}

void LosePopup::OnTryAgainButton() {
    if (auto* manager = DungeonManager::Instance.Get()) manager->ToVillage();
    if (auto* ui = UiManager::Instance.Get()) ui->ClosePopup(TypePopup::Lose);
}

}  // namespace lootvale::core::ui
