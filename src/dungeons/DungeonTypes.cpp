/*
 * Registers the dungeon record, the scene components and the popups under text names, in one
 * function. Each chain links a type to its listed members, and two of them also expose a method by
 * name. State that the components work out for themselves at run time, such as enemy counts, is
 * left out of the lists. The dungeon headers shown befriend RegisterDungeonTypes, because it takes
 * pointers to their private members.
 */
#include "dungeons/DungeonData.h"
#include "dungeons/DungeonFinalHandler.h"
#include "dungeons/DungeonManager.h"
#include "dungeons/DungeonNumber.h"
#include "dungeons/DungeonProgress.h"
#include "dungeons/DungeonProgressBar.h"
#include "dungeons/DungeonsPopup.h"
#include "dungeons/GoVillagePopup.h"
#include "dungeons/LosePopup.h"
#include "dungeons/Portal.h"
#include "dungeons/RewardHandler.h"
#include "dungeons/VillageButton.h"
#include "dungeons/WinPopup.h"
#include "game/GameModule.h"
#include "platform/Button.h"
#include "platform/Content.h"
#include "platform/Reflection.h"
#include "platform/Text.h"
#include "ui/Popup.h"
#include "ui/UiProgressBar.h"

namespace lootvale::game {

void RegisterDungeonTypes() {
    using namespace core::dungeons;
    using core::ui::Popup;
    using platform::TypeRegistry;

    // Registered as a Record because DungeonData is a plain struct and not a Component;
    // DungeonManager holds it both in a list and as an optional.
    TypeRegistry::Record<DungeonData>("DungeonData")
        .Field("Name", &DungeonData::Name)
        .Field("SceneName", &DungeonData::SceneName)
        .Field("Id", &DungeonData::Id);

    // The method string must equal the one InitializeLogic passes to Invoke, or the delayed call
    // would not find VillageBtnEnable. OnCreate overwrites _dungeonCost with the stored price, or
    // 10 when none is stored. It replaces _currentUnlocked only in the village; in a dungeon scene
    // the existing value stays.
    TypeRegistry::Component<DungeonManager>("DungeonManager")
        .Field("_dungeonCost", &DungeonManager::_dungeonCost)
        .Field("_villageName", &DungeonManager::_villageName)
        .Field("_dungeonDatas", &DungeonManager::_dungeonDatas)
        .Field("_currentUnlocked", &DungeonManager::_currentUnlocked)
        .Method("VillageBtnEnable", &DungeonManager::VillageBtnEnable);

    // No fields: OnCreate fills the enemy list and the total from the loaded scenes.
    TypeRegistry::Component<DungeonProgress>("DungeonProgress");
    TypeRegistry::Component<DungeonFinalHandler>("DungeonFinalHandler").Field("_portal", &DungeonFinalHandler::_portal);
    TypeRegistry::Component<RewardHandler>("RewardHandler")
        .Field("_portal", &RewardHandler::_portal)
        .Method("DropReward", &RewardHandler::DropReward);
    TypeRegistry::Component<Portal>("Portal");
    // _text is not listed, since OnCreate looks it up on the same object.
    TypeRegistry::Component<DungeonNumber>("DungeonNumber").Field("_title", &DungeonNumber::_title);
    // Only the label is listed; OnEnable takes the progress and its total from the running
    // dungeon.
    TypeRegistry::Component<DungeonProgressBar, core::ui::UiProgressBar>("DungeonProgressBar")
        .Field("text", &DungeonProgressBar::text);

    using namespace core::ui;
    TypeRegistry::Component<DungeonsPopup, Popup>("DungeonsPopup")
        .Field("_enterButton", &DungeonsPopup::_enterButton)
        .Field("_enterText", &DungeonsPopup::_enterText)
        .Field("_openButton", &DungeonsPopup::_openButton)
        .Field("_openText", &DungeonsPopup::_openText)
        .Field("_closeButton", &DungeonsPopup::_closeButton)
        .Field("_costText", &DungeonsPopup::_costText);
    TypeRegistry::Component<WinPopup, Popup>("WinPopup")
        .Field("_homeButton", &WinPopup::_homeButton)
        .Field("_openButton", &WinPopup::_openButton)
        .Field("_openText", &WinPopup::_openText);
    TypeRegistry::Component<LosePopup, Popup>("LosePopup").Field("_tryAgainButton", &LosePopup::_tryAgainButton);
    TypeRegistry::Component<GoVillagePopup, Popup>("GoVillagePopup")
        .Field("_closeButton", &GoVillagePopup::_closeButton)
        .Field("_goToVillage", &GoVillagePopup::_goToVillage);
    TypeRegistry::Component<VillageButton>("VillageButton");
}

}  // namespace lootvale::game
