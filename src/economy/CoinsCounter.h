#pragma once
// Shows the coin balance in the text label of its own object. Follows Economy's class-wide coin
// events from creation until destruction, so it shows the balance of whichever Economy is current.

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::platform {
class Text;
}
namespace lootvale::game {
void RegisterEconomyTypes();
}

namespace lootvale::core::ui {

class CoinsCounter : public platform::Component {
public:
    void OnCreate() override;
    void OnDestroy() override;

    void Economy_OnMoneyInit(int value);
    void Economy_OnMoneyUpdate(int value);

private:
    friend void lootvale::game::RegisterEconomyTypes();
    void Show(int value);

    platform::Ref<platform::Text> _text;
};

}  // namespace lootvale::core::ui
