/*
 * Forwards taps on a bag slot to the craft screen and resets the slot when it is disabled.
 */
#include "craft/CraftItem.h"

#include "craft/CraftPopup.h"
#include "platform/Button.h"
#include "platform/Image.h"

namespace lootvale::core::ui {

void CraftItem::ClearSlot() {
    if (auto* f = foreground.Get()) {
        f->SetSprite(foregroundSprite);
        f->SetNativeSize();
    }
}

void CraftItem::OnFirstFrame() {
    if (auto* b = _selectBtn.Get())
        b->AddClickHandler(this, [this] {
            if (auto* popup = _popup.Get()) popup->AddToSlot(*this);
        });
}

// `item` stays set here; the screen's FillBagItems renews or resets it at the next opening.
void CraftItem::OnDisable() {
    ClearSlot();
    isSelected = false;
}

}  // namespace lootvale::core::ui
