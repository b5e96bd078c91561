/*
 * Tells the type registry which screen components exist and which of their members can be set by
 * name from content. A field entry ties a text name to a member pointer, and a derived component
 * names its base as the second template argument. Order matters where a base is involved: Popup
 * comes before its subclasses and ProgressBar before UiProgressBar.
 */
#include "characters/Character.h"
#include "game/GameModule.h"
#include "platform/Button.h"
#include "platform/Content.h"
#include "platform/Image.h"
#include "platform/Joystick.h"
#include "platform/Reflection.h"
#include "platform/SceneObject.h"
#include "platform/Text.h"
#include "ui/HealthObserver.h"
#include "ui/Popup.h"
#include "ui/ProgressBar.h"
#include "ui/SettingsButton.h"
#include "ui/SettingsPopup.h"
#include "ui/TutorPopup.h"
#include "ui/TypePopup.h"
#include "ui/UiManager.h"
#include "ui/UiProgressBar.h"

namespace lootvale::game {

// Takes pointers to private members, which compiles only because the classes that own them declare
// this function a friend. A further class with private fields needs the same declaration in its
// header.
void RegisterScreenTypes() {
    using namespace core::ui;
    using platform::TypeRegistry;

    // Repeats the TypePopup enumeration by hand, so a new kind has to be added in both places with
    // the same number, as Settings is 9 here and there.
    TypeRegistry::Enum<TypePopup>("TypePopup", {{"Home", 0},
                                                {"Training", 1},
                                                {"Dungeons", 2},
                                                {"Shop", 3},
                                                {"Craft", 4},
                                                {"Win", 5},
                                                {"Lose", 6},
                                                {"Tutor", 7},
                                                {"GoVillage", 8},
                                                {"Settings", 9}});

    // Popups of other groups register against this base, so it comes first.
    TypeRegistry::Component<Popup>("Popup").Field("popupType", &Popup::popupType);
    TypeRegistry::Component<TutorPopup, Popup>("TutorPopup");
    // The two sprite names are plain strings with defaults in the class, so content that leaves
    // them out still gets a sprite for each state.
    TypeRegistry::Component<SettingsPopup, Popup>("SettingsPopup")
        .Field("_closeButton", &SettingsPopup::_closeButton)
        .Field("_vibrationButton", &SettingsPopup::_vibrationButton)
        .Field("_vibrationText", &SettingsPopup::_vibrationText)
        .Field("_soundOption", &SettingsPopup::_soundOption)
        .Field("_resetButton", &SettingsPopup::_resetButton)
        .Field("_confirmation", &SettingsPopup::_confirmation)
        .Field("_confirmButton", &SettingsPopup::_confirmButton)
        .Field("_cancelButton", &SettingsPopup::_cancelButton)
        .Field("_versionText", &SettingsPopup::_versionText)
        .Field("_onSprite", &SettingsPopup::_onSprite)
        .Field("_offSprite", &SettingsPopup::_offSprite);
    TypeRegistry::Component<SettingsButton>("SettingsButton");

    // Only references are registered. The open flag and the duplicate mark are run-time state and
    // start out false in each new instance.
    TypeRegistry::Component<UiManager>("UiManager")
        .Field("_homePopup", &UiManager::_homePopup)
        .Field("_trainingPopup", &UiManager::_trainingPopup)
        .Field("_dungeonsPopup", &UiManager::_dungeonsPopup)
        .Field("_shopPopup", &UiManager::_shopPopup)
        .Field("_craftPopup", &UiManager::_craftPopup)
        .Field("_winPopup", &UiManager::_winPopup)
        .Field("_losePopup", &UiManager::_losePopup)
        .Field("_tutorPopup", &UiManager::_tutorPopup)
        .Field("_villagePopup", &UiManager::_villagePopup)
        .Field("_settingsPopup", &UiManager::_settingsPopup)
        .Field("_hud", &UiManager::_hud)
        .Field("_villageButton", &UiManager::_villageButton)
        .Field("_joystick", &UiManager::_joystick);

    TypeRegistry::Component<ProgressBar>("ProgressBar");
    // The inherited fill area is not a field either: ProgressBar::OnCreate() looks it up among the
    // children.
    TypeRegistry::Component<UiProgressBar, ProgressBar>("UiProgressBar")
        .Field("_image", &UiProgressBar::_image);
    TypeRegistry::Component<HealthObserver>("HealthObserver")
        .Field("_character", &HealthObserver::_character)
        .Field("_textView", &HealthObserver::_textView);
}

}  // namespace lootvale::game
