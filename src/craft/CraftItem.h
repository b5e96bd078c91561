#pragma once
// One bag slot of the craft screen. A tap offers the slot's item to the screen's ingredient
// slots; `isSelected` says the item already sits in one.

#include <memory>
#include <string>

#include "items/BaseItemData.h"
#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::game {
void RegisterCraftTypes();
}
namespace lootvale::platform {
class Button;
class Image;
}  // namespace lootvale::platform

namespace lootvale::core::ui {

class CraftPopup;

class CraftItem : public platform::Component {
public:
    // The bag entry shown in this slot; empty while the slot shows no entry.
    std::shared_ptr<items::BaseItemData> item;
    platform::Ref<platform::Image> foreground;
    platform::Ref<platform::Image> elementIco;
    bool isSelected = false;
    // The slot's empty picture.
    std::string foregroundSprite;

    // Picture back to the empty one, at its natural size.
    void ClearSlot();
    // No longer in an ingredient slot.
    void RemoveFromSlot() { isSelected = false; }

    // A tap on the slot offers it to the screen.
    void OnFirstFrame() override;
    // The screen closed: empty picture, not selected.
    void OnDisable() override;

private:
    friend void lootvale::game::RegisterCraftTypes();

    platform::Ref<platform::Button> _selectBtn;
    platform::Ref<CraftPopup> _popup;
};

}  // namespace lootvale::core::ui
