/*
 * Ties the crafting component types to text names, and each listed name string to a pointer to the
 * matching member. RegisterCraftTypes does nothing else: no object is created and no crafting rule
 * lives here. The compiler checks the member pointers but not the strings, so a misspelled name
 * still builds.
 */
#include "craft/CraftItem.h"
#include "craft/CraftPopup.h"
#include "game/GameModule.h"
#include "platform/Button.h"
#include "platform/Content.h"
#include "platform/Image.h"
#include "platform/Reflection.h"
#include "platform/Text.h"
#include "platform/VirtualCamera.h"
#include "ui/Popup.h"

namespace lootvale::game {

void RegisterCraftTypes() {
    using namespace core::ui;
    using platform::TypeRegistry;

    // The strings keep the exact member spelling, leading underscore included. Renaming a member
    // in C++ does not change its string, so the two have to be considered separately.
    TypeRegistry::Component<CraftItem>("CraftItem")
        .Field("foreground", &CraftItem::foreground)
        .Field("elementIco", &CraftItem::elementIco)
        .Field("isSelected", &CraftItem::isSelected)
        .Field("foregroundSprite", &CraftItem::foregroundSprite)
        .Field("_selectBtn", &CraftItem::_selectBtn)
        .Field("_popup", &CraftItem::_popup);
    // Popup is passed as the second type here, unlike for CraftItem, which is registered alone.
    TypeRegistry::Component<CraftPopup, Popup>("CraftPopup")
        .Field("_craftCost", &CraftPopup::_craftCost)
        .Field("_closeBtn", &CraftPopup::_closeBtn)
        .Field("_craftBtn", &CraftPopup::_craftBtn)
        .Field("_firstItemSlotBtn", &CraftPopup::_firstItemSlotBtn)
        .Field("_secondItemSlotBtn", &CraftPopup::_secondItemSlotBtn)
        .Field("_firstItem", &CraftPopup::_firstItem)
        .Field("_secondItem", &CraftPopup::_secondItem)
        .Field("_firstElementIco", &CraftPopup::_firstElementIco)
        .Field("_secondElementIco", &CraftPopup::_secondElementIco)
        .Field("_defaultFirstSlotSprite", &CraftPopup::_defaultFirstSlotSprite)
        .Field("_defaultSecondSlotSprite", &CraftPopup::_defaultSecondSlotSprite)
        .Field("_firstItemText", &CraftPopup::_firstItemText)
        .Field("_secondItemText", &CraftPopup::_secondItemText)
        .Field("_costText", &CraftPopup::_costText)
        .Field("_vcamera", &CraftPopup::_vcamera)
        .Field("_craftItems", &CraftPopup::_craftItems);
}

}  // namespace lootvale::game
