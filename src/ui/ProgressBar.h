#pragma once
// A bar whose fill is the horizontal scale of its fill area (the first child of its first child).

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::platform {
class Transform;
}

namespace lootvale::core::ui {

class ProgressBar : public platform::Component {
public:
    void OnCreate() override;

    // SetPercent(current / full); callers pass a non-zero full.
    void SetAmount(float current, float full);
    void SetAmount(float normalizedPercent);
    // Horizontal scale of the fill area = percent clamped to 0..1; the other axes keep theirs.
    virtual void SetPercent(float percent);

protected:
    platform::Ref<platform::Transform> _fillArea;
};

}  // namespace lootvale::core::ui
