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
    if (auto* bar = _progressBar.Get()) bar->SetAmount(vitality->NormalizedHealth());
    if (!withText) return;
    if (auto* text = _textView.Get()) text->SetText(std::to_string(vitality->Health()));
}

}  // namespace lootvale::core::ui
