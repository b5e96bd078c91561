/*
 * Mirrors a character's health in a progress bar and a text, writing to each when its value
 * differs from the last one shown. The first frame fills the bar alone; later updates handle the
 * text as well.
 */
#include "ui/HealthObserver.h"

#include <string>

#include "characters/Character.h"
#include "characters/Vitality.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Text.h"
#include "ui/ProgressBar.h"

namespace lootvale::core::ui {

void HealthObserver::OnCreate() { _progressBar = GetComponent<ProgressBar>(); }

void HealthObserver::OnFirstFrame() {
    if (!_character) {
        platform::Log::Error("Character is null");
        return;
    }
    Show(false);
}

void HealthObserver::OnUpdate() {
    if (!_character) return;
    Show(true);
}

void HealthObserver::Show(bool withText) {
    auto* vitality = _character->Vitality().Get();
    if (!vitality) return;
    // A NaN never equals what was shown, so it is passed on every time (the bar shows it as empty).
    if (const float amount = vitality->NormalizedHealth(); amount != _shownAmount) {
        if (auto* bar = _progressBar.Get()) bar->SetAmount(amount);
        _shownAmount = amount;
    }
    if (!withText) return;
    const int health = vitality->Health();
    if (health == _shownHealth) return;
    if (auto* text = _textView.Get()) {
        text->SetText(std::to_string(health));
        // Recorded only once the text has been written, so a text view that appears later still
        // receives the current number, even if the health has not changed since.
        _shownHealth = health;
    }
}

}  // namespace lootvale::core::ui
