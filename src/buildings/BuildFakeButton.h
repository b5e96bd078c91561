#pragma once
// The tap button of a building place: a scene object with a collider, pressed through the world
// pointer rather than the UI. A tap (released within 0.5 s of the local wall clock) asks the
// builder to build; a longer press, such as the start of a drag, does nothing.

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::game {
void RegisterBuildingTypes();
}

namespace lootvale::core::buildings {

class Builder;

class BuildFakeButton : public platform::Component {
public:
    // The longest press, in seconds, that still counts as a tap.
    static constexpr double kMaxTapSeconds = 0.5;

    // Builds at once, with no timing rule; for binding to a control.
    void Activate();

    void OnPointerPress() override;
    void OnPointerRelease() override;

    bool IsClicked() const { return _isClicked; }

private:
    friend void lootvale::game::RegisterBuildingTypes();

    platform::Ref<Builder> _builder;
    bool _isClicked = false;
    double mouseDownTimeCode = 0;  // local wall clock, seconds
};

}  // namespace lootvale::core::buildings
