/*
 * Ties the string names of HomeItem and HomePopup, and of their fields, to the classes and member
 * pointers in the type registry. RegisterGameTypes calls it together with the other groups.
 */
#include "equipment/HomeItem.h"
#include "equipment/HomePopup.h"
#include "game/GameModule.h"
#include "platform/Button.h"
#include "platform/Content.h"
#include "platform/Image.h"
#include "platform/Reflection.h"
#include "ui/Popup.h"

namespace lootvale::game {

void RegisterHomeTypes() {
    using namespace core::ui;
    using platform::TypeRegistry;

    // Each string is separate from the member it names: renaming a member leaves its registered
    // name as it was until the string is changed too.
    TypeRegistry::Component<HomeItem>("HomeItem")
        .Field("button", &HomeItem::button)
        .Field("foreground", &HomeItem::foreground)
        .Field("background", &HomeItem::background)
        .Field("elementIco", &HomeItem::elementIco)
        .Field("selectedIco", &HomeItem::selectedIco)
        .Field("equippedSprite", &HomeItem::equippedSprite)
        .Field("selectedSprite", &HomeItem::selectedSprite)
        .Field("unselectedSprite", &HomeItem::unselectedSprite)
        .Field("isSelected", &HomeItem::isSelected);
    TypeRegistry::Component<HomePopup, Popup>("HomePopup")
        .Field("_closeButton", &HomePopup::_closeButton)
        .Field("_equipButton", &HomePopup::_equipButton)
        .Field("_homeItems", &HomePopup::_homeItems);
}

}  // namespace lootvale::game
