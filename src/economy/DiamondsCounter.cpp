/*
 * Mirrors the diamond balance into a label by listening to Economy's static events; both handlers
 * end in Show, which does nothing without a Text.
 */
#include "economy/DiamondsCounter.h"

#include <string>

#include "economy/Economy.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Text.h"

namespace lootvale::core::ui {

using player::Economy;

void DiamondsCounter::OnCreate() {
    // Must be in place before Economy's first frame raises DiamondsInit, or the label would show
    // no balance until the next change.
    Economy::DiamondsInit.Add(this, &DiamondsCounter::Economy_OnDiamondsInit);
    Economy::DiamondsUpdate.Add(this, &DiamondsCounter::Economy_OnDiamondsUpdate);
    _text = GetComponent<platform::Text>();
    if (!_text) platform::Log::Error("DiamondsCounter: no Text on " + Object().Path());
}

void DiamondsCounter::OnDestroy() {
    // Each Add in OnCreate needs its Remove here, since the static events would otherwise keep
    // calling a destroyed counter.
    Economy::DiamondsInit.Remove(this, &DiamondsCounter::Economy_OnDiamondsInit);
    Economy::DiamondsUpdate.Remove(this, &DiamondsCounter::Economy_OnDiamondsUpdate);
}

void DiamondsCounter::Economy_OnDiamondsInit(int value) { Show(value); }
void DiamondsCounter::Economy_OnDiamondsUpdate(int value) { Show(value); }

void DiamondsCounter::Show(int value) {
    if (auto* text = _text.Get()) text->SetText(std::to_string(value));
}

}  // namespace lootvale::core::ui
