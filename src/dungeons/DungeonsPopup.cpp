/*
 * Fills the dungeon popup from DungeonManager at each opening and passes its clicks back to it.
 * Labels, price and the buy button's state are snapshots taken in OnEnable, while the manager
 * checks the wallet again when a purchase is tried.
 */
#include "dungeons/DungeonsPopup.h"

#include "dungeons/DungeonManager.h"
#include "dungeons/PopupWallet.h"
#include "tutorial/TutorManager.h"
#include "platform/Button.h"
#include "platform/Text.h"
#include "ui/UiManager.h"

namespace lootvale::core::ui {

using dungeons::DungeonManager;

void DungeonsPopup::OnEnable() {
    // Seeing the dungeon list is the tutorial's end, even if the list is closed at once.
    if (auto* tutor = core::tutor::TutorManager::Instance.Get()) tutor->DoneTutor();
    const DungeonManager* manager = DungeonManager::Instance.Get();
    if (manager) {
        // Without a current dungeon the name falls back to empty text, leaving just "GO TO ".
        if (auto* t = _enterText.Get()) t->SetText("GO TO " + manager->CurrentDungeonName().value_or(""));
        if (auto* t = _openText.Get()) t->SetText("OPEN " + manager->NextDungeonName().value_or(""));
        if (auto* t = _costText.Get()) t->SetText(std::to_string(manager->Cost()));
    }
    if (auto* b = _openButton.Get()) b->SetClickable(detail::CanPayNextDungeon(manager));
}

// Handlers are added here and not in OnEnable, which runs at every opening and would add them
// again.
void DungeonsPopup::OnFirstFrame() {
    if (auto* b = _enterButton.Get()) b->AddClickHandler(this, [this] { OnEnterButton(); });
    if (auto* b = _openButton.Get()) b->AddClickHandler(this, [this] { OnOpenButton(); });
    if (auto* b = _closeButton.Get()) b->AddClickHandler(this, [this] { OnCloseButton(); });
}

void DungeonsPopup::OnEnterButton() {
    // GoToDungeon returns nothing, so the popup closes even if no scene was loaded.
    if (auto* manager = DungeonManager::Instance.Get()) manager->GoToDungeon();
    if (auto* ui = UiManager::Instance.Get()) ui->ClosePopup(TypePopup::Dungeons);
}

void DungeonsPopup::OnOpenButton() {
    auto* manager = DungeonManager::Instance.Get();
    // A refused purchase, including one with no next dungeon, leaves the popup open.
    if (!manager || !manager->BuyNewDungeon()) return;
    if (auto* ui = UiManager::Instance.Get()) ui->ClosePopup(TypePopup::Dungeons);
}

void DungeonsPopup::OnCloseButton() {
    if (auto* ui = UiManager::Instance.Get()) ui->ClosePopup(TypePopup::Dungeons);
}

}  // namespace lootvale::core::ui
