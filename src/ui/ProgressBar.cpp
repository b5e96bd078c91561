#include "ui/ProgressBar.h"

#include <algorithm>
#include <cmath>

#include "platform/Transform.h"

namespace lootvale::core::ui {

void ProgressBar::OnCreate() {
    platform::Transform* first = GetTransform().ChildCount() > 0 ? GetTransform().GetChild(0) : nullptr;
    if (first && first->ChildCount() > 0) _fillArea = platform::Ref<platform::Transform>(first->GetChild(0));
}

void ProgressBar::SetAmount(float current, float full) { SetPercent(current / full); }

void ProgressBar::SetAmount(float normalizedPercent) { SetPercent(normalizedPercent); }

void ProgressBar::SetPercent(float percent) {
    platform::Transform* fill = _fillArea.Get();
    if (!fill) return;
    // A NaN (0 / 0) shows as empty rather than poisoning the scale.
    const float x = std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 1.0f);
    glm::vec3 scale = fill->LocalScale();
    // Every health bar is set every frame: leave an unchanged fill untouched, so it does not read
    // as moved to what follows placements.
    if (scale.x == x) return;
    scale.x = x;
    fill->SetLocalScale(scale);
}

}  // namespace lootvale::core::ui
