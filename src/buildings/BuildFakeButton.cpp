/*
 * Times a press by the local wall clock and builds on release if at most 0.5 s have passed. Each
 * release uses up its press, so a release without one does nothing.
 */
#include "buildings/BuildFakeButton.h"

#include "buildings/Builder.h"
#include "platform/World.h"

namespace lootvale::core::buildings {

void BuildFakeButton::Activate() {
    if (auto* builder = _builder.Get()) builder->Build();
}

void BuildFakeButton::OnPointerPress() {
    _isClicked = true;
    mouseDownTimeCode = GetWorld().LocalWallClock();
}

void BuildFakeButton::OnPointerRelease() {
    if (!_isClicked) return;
    _isClicked = false;
    const double elapsed = GetWorld().LocalWallClock() - mouseDownTimeCode;
    if (elapsed > kMaxTapSeconds) return;
    if (auto* builder = _builder.Get()) builder->Build();
}

}  // namespace lootvale::core::buildings
