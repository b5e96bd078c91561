#pragma once
// The HUD's settings button: opens the settings popup. Needs a Button on the same object.

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::platform {
class Button;
}

namespace lootvale::core::ui {

class SettingsButton : public platform::Component {
public:
    void OnCreate() override;
    void OpenSettings();

private:
    platform::Ref<platform::Button> _button;
};

}  // namespace lootvale::core::ui
