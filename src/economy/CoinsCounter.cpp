/*
 * Mirrors the coin balance into a label by listening to Economy's static events; both handlers end
 * in Show, which does nothing without a Text.
 */
#include "economy/CoinsCounter.h"

#include <string>

#include "economy/Economy.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Text.h"

namespace lootvale::core::ui {

using player::Economy;

void CoinsCounter::OnCreate() {
    // Subscribed at creation because MoneyInit is raised in Economy's first frame; a later
    // subscription could miss the starting balance.
    Economy::MoneyInit.Add(this, &CoinsCounter::Economy_OnMoneyInit);
    Economy::MoneyUpdate.Add(this, &CoinsCounter::Economy_OnMoneyUpdate);
    _text = GetComponent<platform::Text>();
    if (!_text) platform::Log::Error("CoinsCounter: no Text on " + Object().Path());
}

void CoinsCounter::OnDestroy() {
    // The static events outlive this object, so both subscriptions must go with it.
    Economy::MoneyInit.Remove(this, &CoinsCounter::Economy_OnMoneyInit);
    Economy::MoneyUpdate.Remove(this, &CoinsCounter::Economy_OnMoneyUpdate);
}

void CoinsCounter::Economy_OnMoneyInit(int value) { Show(value); }
void CoinsCounter::Economy_OnMoneyUpdate(int value) { Show(value); }

void CoinsCounter::Show(int value) {
    if (auto* text = _text.Get()) text->SetText(std::to_string(value));
}

}  // namespace lootvale::core::ui
