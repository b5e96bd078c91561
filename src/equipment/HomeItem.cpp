/*
 * Switches a slot's pictures between plain, selected and equipped. _lastSprite carries the
 * background across a selection: Selected stores it and Unselected restores it, so Selected has to
 * come first.
 */
#include "equipment/HomeItem.h"

#include "platform/Image.h"

namespace lootvale::core::ui {

void HomeItem::Selected() {
    if (auto* b = background.Get()) {
        _lastSprite = b->Sprite();
        b->SetSprite(selectedSprite);
    }
    isSelected = true;
}

void HomeItem::Unselected() {
    if (auto* b = background.Get()) b->SetSprite(_lastSprite);
    isSelected = false;
}

void HomeItem::Equipped() {
    if (auto* b = background.Get()) b->SetSprite(equippedSprite);
    _lastSprite = equippedSprite;
    if (auto* marker = selectedIco.Get()) marker->SetEnabled(true);
}

void HomeItem::Unequipped() {
    // _lastSprite stays as it was here; the next Selected overwrites it before Unselected reads
    // it.
    if (auto* b = background.Get()) b->SetSprite(unselectedSprite);
    if (auto* marker = selectedIco.Get()) marker->SetEnabled(false);
}

void HomeItem::OnDisable() {
    if (auto* f = foreground.Get()) f->SetSprite(unselectedSprite);
    if (auto* b = background.Get()) b->SetSprite(unselectedSprite);
    if (auto* marker = selectedIco.Get()) marker->SetEnabled(false);
    // Comes after the sprite change so that the size follows the new picture.
    if (auto* f = foreground.Get()) f->SetNativeSize();
}

}  // namespace lootvale::core::ui
