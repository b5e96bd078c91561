/*
 * Registers the tutorial's components and its stage enum with the type registry, pairing name
 * strings with classes, enum values and member pointers. Pointer and TutorManager declare the
 * function a friend, which opens their private fields to it.
 */
#include "buildings/Builder.h"
#include "characters/Player.h"
#include "enemies/Enemy.h"
#include "game/GameModule.h"
#include "platform/Content.h"
#include "platform/Reflection.h"
#include "tutorial/Pointer.h"
#include "tutorial/PointerTarget.h"
#include "tutorial/Stages.h"
#include "tutorial/TutorManager.h"
#include "tutorial/TutorMarker.h"

namespace lootvale::game {

void RegisterTutorialTypes() {
    using platform::TypeRegistry;
    using namespace core::tutor;
    using core::pointer::Pointer;
    using core::pointer::PointerTarget;

    TypeRegistry::Component<PointerTarget>("PointerTarget");
    // Set by code; listed so tests and automation can read what the arrow points at.
    TypeRegistry::Component<Pointer>("Pointer").Field("_target", &Pointer::_target);

    // The numbers are written out by hand and must match the Stages enumerators. TutorManager uses
    // the same values as hint indexes, so Stage3 is 2 here and selects hint 2.
    TypeRegistry::Enum<Stages>("Stages", {{"Stage1", 0}, {"Stage2", 1}, {"Stage3", 2}, {"Stage4", 3}});
    // _running and _listening are not listed: they are run-time state that the manager sets
    // itself.
    TypeRegistry::Component<TutorManager>("TutorManager")
        .Field("_tutorEnemies", &TutorManager::_tutorEnemies)
        .Field("_buyPopups", &TutorManager::_buyPopups)
        .Field("_stageHints", &TutorManager::_stageHints)
        .Field("_houseBuyPopup", &TutorManager::_houseBuyPopup)
        .Field("_caveTarget", &TutorManager::_caveTarget)
        .Field("_builder", &TutorManager::_builder)
        .Field("_smithTarget", &TutorManager::_smithTarget)
        .Field("_player", &TutorManager::_player)
        .Field("_stage", &TutorManager::_stage);
    TypeRegistry::Component<TutorMarker>("TutorMarker");
}

}  // namespace lootvale::game
