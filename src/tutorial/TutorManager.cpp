/*
 * Drives the tutorial from the stored flag. Initialize() either closes the tutorial or starts
 * stage 1; the per-frame poll then moves to stage 2 once the enemies are defeated, and the
 * TutorMarker event moves to stage 3. Stage 4 is entered from Initialize() alone. Each later stage
 * switches the hint, records itself in _stage and aims the arrow through the shared Pointer.
 * DoneTutor() stores the flag and ends both the poll and the subscription.
 */
#include "tutorial/TutorManager.h"

#include "buildings/Builder.h"
#include "characters/Player.h"
#include "dungeons/DungeonManager.h"
#include "enemies/Enemy.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/World.h"
#include "tutorial/Pointer.h"
#include "tutorial/PointerTarget.h"
#include "tutorial/TutorMarker.h"
#include "ui/UiManager.h"

namespace lootvale::core::tutor {

platform::Ref<TutorManager> TutorManager::Instance;

void TutorManager::OnFirstFrame() {
    Instance = platform::Ref<TutorManager>(this);
    Initialize();
}

void TutorManager::Initialize() {
    if (GetWorld().GetSettings().GetInt(kTutorKey, 0) == kDoneValue) {
        DisableTutor();
        // A finished tutorial shows no hint, whatever the scene was saved with.
        DisableStageHints();
        for (auto& enemy : _tutorEnemies)
            if (enemies::Enemy* e = enemy.Get()) GetWorld().Destroy(e->Object());
    } else {
        EnableTutor();
        // Only now: stage 1 hides the house's buy popup, and a marker sitting on it must not end
        // stage 2 before it has begun.
        if (!_listening) {
            TutorMarker::Stage2Done.Add(this, &TutorManager::TutorMarker_OnStage2Done);
            _listening = true;
        }
    }

    const dungeons::DungeonManager* dungeons = dungeons::DungeonManager::Instance.Get();
    // Reached after either branch above, so stage 4 can replace the stage 1 hint just shown. The
    // test is for equality: dungeon number 3 goes on to the smithy check, while 2 or 4 returns
    // here.
    if (!dungeons || dungeons->DungeonNumber() != kSmithyDungeonNumber) return;
    if (const buildings::Builder* smithy = _builder.Get()) {
        if (!smithy->IsBuilded()) Stage4();
    } else {
        platform::Log::Error(Object().Path() + ": TutorManager._builder is not set; the smithy stage is skipped");
    }
}

void TutorManager::EnableTutor() {
    EnableStageHint(static_cast<int>(Stages::Stage1));
    if (auto* house = _houseBuyPopup.Get()) house->Object().SetActive(false);
    _stage = Stages::Stage1;
    for (auto& enemy : _tutorEnemies)
        if (enemies::Enemy* e = enemy.Get()) e->Object().SetActive(true);
    for (auto& popup : _buyPopups)
        if (platform::SceneObject* p = popup.Get()) p->SetActive(false);
    if (auto* ui = ui::UiManager::Instance.Get()) ui->OpenPopup(ui::TypePopup::Tutor, _player);
    _running = true;
}

void TutorManager::DisableTutor() {
    platform::Log::Info(kDisableLog);
    if (auto* ui = ui::UiManager::Instance.Get()) ui->ClosePopup(ui::TypePopup::Tutor);
}

void TutorManager::OnUpdate() {
    // Stage2() changes _stage, so this test passes once per start of the tutorial. An empty enemy
    // list counts as all killed and leads straight to stage 2.
    if (_running && _stage == Stages::Stage1 && AreAllEnemiesKilled()) Stage2();
}

void TutorManager::Stage2() {
    EnableStageHint(static_cast<int>(Stages::Stage2));
    _stage = Stages::Stage2;
    // Stage 1 hid this object. Once it is active again, a marker on it can raise Stage2Done when
    // it is next disabled, which leads to stage 3.
    if (auto* house = _houseBuyPopup.Get()) house->Object().SetActive(true);
    PointAt(_houseBuyPopup);
}

void TutorManager::Stage3() {
    EnableStageHint(static_cast<int>(Stages::Stage3));
    _stage = Stages::Stage3;
    PointAt(_caveTarget);
}

void TutorManager::Stage4() {
    EnableStageHint(static_cast<int>(Stages::Stage4));
    _stage = Stages::Stage4;
    PointAt(_smithTarget);
}

void TutorManager::DoneTutor() {
    GetWorld().GetSettings().SetInt(kTutorKey, kDoneValue);
    DisableStageHints();
    // An empty target makes the Pointer hide its arrow at its next after-frame step.
    PointAt({});
    // Without this, killing the last tutorial enemy or building the house after the dungeon list
    // was opened would bring hints and the arrow back although the tutorial is over for good.
    _running = false;
    StopListening();
}

bool TutorManager::AreAllEnemiesKilled() const {
    for (const auto& enemy : _tutorEnemies) {
        // A destroyed enemy is as good as a dead one.
        const enemies::Enemy* e = enemy.Get();
        if (e && !e->WasDisabled()) return false;
    }
    return true;
}

void TutorManager::EnableStageHint(int id) {
    // With three hints and id 1, hint 0 is switched off, hint 1 on and hint 2 off; id 3 would
    // switch off all three. Empty entries are skipped but still count as positions.
    for (size_t i = 0; i < _stageHints.size(); ++i)
        if (platform::SceneObject* hint = _stageHints[i].Get()) hint->SetActive(static_cast<int>(i) == id);
}

void TutorManager::DisableStageHints() {
    for (auto& hint : _stageHints)
        if (platform::SceneObject* h = hint.Get()) h->SetActive(false);
}

void TutorManager::TutorMarker_OnStage2Done() { Stage3(); }

void TutorManager::PointAt(const platform::Ref<pointer::PointerTarget>& target) const {
    if (pointer::Pointer* p = pointer::Pointer::Instance.Get()) p->SetTarget(target);
}

void TutorManager::StopListening() {
    // DoneTutor() and OnDestroy() both come through here; the flag lets the handler be removed
    // once per subscription.
    if (!_listening) return;
    TutorMarker::Stage2Done.Remove(this, &TutorManager::TutorMarker_OnStage2Done);
    _listening = false;
}

// Stage2Done is static and outlives this component, so a handler left subscribed would still refer
// to it after destruction.
void TutorManager::OnDestroy() { StopListening(); }

void TutorManager::OnQuit() {
    platform::Settings& settings = GetWorld().GetSettings();
    // A missing key reads as 0, which counts as not done, so quitting then erases the settings
    // too.
    if (settings.GetInt(kTutorKey, 0) != kDoneValue) settings.DeleteAll();
}

}  // namespace lootvale::core::tutor
