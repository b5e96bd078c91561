#pragma once
// Shows one actor's health on the progress bar of its own object and, optionally, as a number.
// Needs a ProgressBar on the same object.

#include <limits>
#include <optional>

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::game {
void RegisterScreenTypes();
}
namespace lootvale::platform {
class Text;
}
namespace lootvale::core::character {
class Character;
}

namespace lootvale::core::ui {

class ProgressBar;

class HealthObserver : public platform::Component {
public:
    void OnCreate() override;
    // Logs "Character is null" when no character is set.
    void OnFirstFrame() override;
    void OnUpdate() override;

private:
    friend void lootvale::game::RegisterScreenTypes();

    void Show(bool withText);

    platform::Ref<ProgressBar> _progressBar;
    platform::Ref<character::Character> _character;
    platform::Ref<platform::Text> _textView;
    // What the bar and the label show now. Health is shown every frame, but only a change has to
    // reach them: with a bar over every enemy, touching them all each frame cost more than the rest.
    float _shownAmount = std::numeric_limits<float>::quiet_NaN();
    std::optional<int> _shownHealth;
};

}  // namespace lootvale::core::ui
