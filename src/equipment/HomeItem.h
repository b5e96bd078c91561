#pragma once
// One slot of the home screen: a bag entry's picture over a background that shows whether the
// slot is plain, selected or equipped, an element icon and the equipped marker.

#include <memory>
#include <string>

#include "items/BaseItemData.h"
#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::game {
void RegisterHomeTypes();
}
namespace lootvale::platform {
class Button;
class Image;
}  // namespace lootvale::platform

namespace lootvale::core::ui {

class HomeItem : public platform::Component {
public:
    platform::Ref<platform::Button> button;
    platform::Ref<platform::Image> foreground;
    platform::Ref<platform::Image> background;
    platform::Ref<platform::Image> elementIco;
    platform::Ref<platform::Image> selectedIco;
    std::string equippedSprite;
    std::string selectedSprite;
    // Background of a plain slot, and the picture of an empty one.
    std::string unselectedSprite;
    bool isSelected = false;
    // The bag entry shown; empty for an empty slot.
    std::shared_ptr<items::BaseItemData> item;

    // Remembers the current background, shows the selected one.
    void Selected();
    // Back to the remembered background.
    void Unselected();
    // Equipped background (also remembered, so unselecting keeps it) and the marker shown.
    void Equipped();
    // Plain background, marker hidden.
    void Unequipped();

    const std::string& LastSprite() const { return _lastSprite; }

    // The screen closed: empty picture, plain background, no marker.
    void OnDisable() override;

private:
    friend void lootvale::game::RegisterHomeTypes();

    std::string _lastSprite;
};

}  // namespace lootvale::core::ui
