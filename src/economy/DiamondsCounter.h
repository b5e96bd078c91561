#pragma once
// Shows the diamond balance in the text label of its own object; see CoinsCounter.

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::platform {
class Text;
}
namespace lootvale::game {
void RegisterEconomyTypes();
}

namespace lootvale::core::ui {

class DiamondsCounter : public platform::Component {
public:
    void OnCreate() override;
    void OnDestroy() override;

    void Economy_OnDiamondsInit(int value);
    void Economy_OnDiamondsUpdate(int value);

private:
    friend void lootvale::game::RegisterEconomyTypes();
    void Show(int value);

    platform::Ref<platform::Text> _text;
};

}  // namespace lootvale::core::ui
