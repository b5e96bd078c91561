#pragma once
// The lose screen after the hero's death: reports the loss when it opens; trying again starts over
// from the village.

#include "platform/Handle.h"
#include "ui/Popup.h"

namespace lootvale::game {
void RegisterDungeonTypes();
}
namespace lootvale::platform {
class Button;
}

namespace lootvale::core::ui {

class LosePopup : public Popup {
public:
    void OnEnable() override;
    void OnFirstFrame() override;

    void OnTryAgainButton();

private:
    friend void lootvale::game::RegisterDungeonTypes();

    platform::Ref<platform::Button> _tryAgainButton;
};

}  // namespace lootvale::core::ui
