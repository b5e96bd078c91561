/*
 * Refreshes the win screen on each enable and wires its two buttons once in the first-frame step;
 * both handlers act on the dungeon manager first and then close the popup.
 */
#include "dungeons/WinPopup.h"

#include "dungeons/DungeonManager.h"
#include "dungeons/PopupWallet.h"
#include "platform/Button.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "ui/UiManager.h"

namespace lootvale::core::ui {

using dungeons::DungeonManager;

void WinPopup::OnEnable() {
    DungeonManager* manager = DungeonManager::Instance.Get();
    if (manager) {
        manager->ReportLevelEnd(true);
        // Without a next dungeon the label is just the word Open and a space.
        if (auto* t = _openText.Get()) t->SetText("Open " + manager->NextDungeonName().value_or(""));
    }
    // Runs without a manager too: CanPayNextDungeon then gives false, which overrides whatever
    // state an earlier opening left on the button.
    if (auto* b = _openButton.Get()) b->SetClickable(detail::CanPayNextDungeon(manager));
}

void WinPopup::OnFirstFrame() {
    if (auto* b = _homeButton.Get()) b->AddClickHandler(this, [this] { OnHomeButton(); });
    if (auto* b = _openButton.Get()) b->AddClickHandler(this, [this] { OnOpenButton(); });
}

void WinPopup::OnHomeButton() {
    if (auto* manager = DungeonManager::Instance.Get()) manager->ToVillage();
    if (auto* ui = UiManager::Instance.Get()) ui->ClosePopup(TypePopup::Win);
}

void WinPopup::OnOpenButton() {
    platform::Log::Info("Open new dungeon");
    if (auto* manager = DungeonManager::Instance.Get()) manager->BuyNewDungeon();
    if (auto* ui = UiManager::Instance.Get()) ui->ClosePopup(TypePopup::Win);
}

}  // namespace lootvale::core::ui
