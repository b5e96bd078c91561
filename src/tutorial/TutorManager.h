#pragma once
// The guided first visit to the village, in stages: defeat the tutorial enemies (1), build the
// house (2), walk into the cave (3); on a later visit with the third dungeon unlocked and the
// smithy not built, build the smithy (4). Each stage shows its own hint and points the arrow.
//
// The done flag is the stored "Tutor" (1 = done). While it is not 1, quitting erases every stored
// setting, so an interrupted first visit starts again from a clean state (the bag file stays).
// Opening the dungeon list calls DoneTutor().

#include <vector>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "tutorial/Stages.h"

namespace lootvale::game {
void RegisterTutorialTypes();
}
namespace lootvale::platform {
class SceneObject;
}
namespace lootvale::core::enemies {
class Enemy;
}
namespace lootvale::core::buildings {
class Builder;
}
namespace lootvale::core::player {
class Player;
}
namespace lootvale::core::pointer {
class PointerTarget;
}

namespace lootvale::core::tutor {

class TutorManager : public platform::Component {
public:
    static constexpr const char* kTutorKey = "Tutor";
    static constexpr int kDoneValue = 1;  // any other stored value means not done
    // The dungeon number (counted from 1) whose village visit leads to the smithy.
    static constexpr int kSmithyDungeonNumber = 3;
    static constexpr const char* kDisableLog = "disable";

    // The tutorial manager of the current village; set at its first frame, never cleared.
    static platform::Ref<TutorManager> Instance;

    // Instance = this, then Initialize().
    void OnFirstFrame() override;
    // Stage 1 → 2 once every tutorial enemy is dead (only while this scene's tutorial runs).
    void OnUpdate() override;
    void OnDestroy() override;
    // While "Tutor" is not 1: every stored setting is deleted.
    void OnQuit() override;

    // Done: DisableTutor(), every hint hidden and the tutorial enemies destroyed; not done: EnableTutor() and
    // listening for TutorMarker::Stage2Done. Either way stage 4 when the third dungeon is unlocked
    // and the smithy is not built.
    void Initialize();
    // Stage 1: hint 0, the house's buy popup and every buy popup hidden, the tutorial enemies
    // shown, the tutorial screen opened (when there is a UI manager).
    void EnableTutor();
    // Logs "disable" and closes the tutorial screen (when there is a UI manager).
    void DisableTutor();
    void Stage2();
    void Stage3();
    void Stage4();
    // Stores "Tutor" = 1, hides every hint and clears the arrow's target. Safe to call again.
    // The stages of this scene stop here: no later enemy death or marker brings a hint back.
    void DoneTutor();

    // Every tutorial enemy is dead (or gone); true for an empty list.
    bool AreAllEnemiesKilled() const;
    // Shows hint `id` and hides the others; an id outside the list hides them all.
    void EnableStageHint(int id);
    void DisableStageHints();
    // Handler of TutorMarker::Stage2Done.
    void TutorMarker_OnStage2Done();

    Stages Stage() const { return _stage; }

private:
    friend void lootvale::game::RegisterTutorialTypes();

    void PointAt(const platform::Ref<pointer::PointerTarget>& target) const;
    void StopListening();

    std::vector<platform::Ref<enemies::Enemy>> _tutorEnemies;
    std::vector<platform::Ref<platform::SceneObject>> _buyPopups;
    std::vector<platform::Ref<platform::SceneObject>> _stageHints;
    platform::Ref<pointer::PointerTarget> _houseBuyPopup;
    platform::Ref<pointer::PointerTarget> _caveTarget;
    platform::Ref<buildings::Builder> _builder;
    platform::Ref<pointer::PointerTarget> _smithTarget;
    platform::Ref<player::Player> _player;
    Stages _stage = Stages::Stage1;

    bool _running = false;    // EnableTutor() ran in this scene and DoneTutor() has not
    bool _listening = false;  // subscribed to TutorMarker::Stage2Done
};

}  // namespace lootvale::core::tutor
