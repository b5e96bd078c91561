/*
 * Moves, scales and tilts a hand picture from pointer input, once per update. Pointer events only
 * choose a target, a speed and the scale flag; the second half of OnUpdate then eases the
 * transform towards them. ScalerDelay runs beside it as a routine and sets _canScale once the hand
 * has settled. OnFirstFrame must run first, since it stores the scale that later scaling
 * multiplies.
 */
#include "showcase/MarketingHand.h"

#include <algorithm>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "platform/Random.h"
#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "platform/Widget.h"
#include "platform/World.h"

namespace lootvale {

namespace {
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
}  // namespace

void MarketingHand::OnFirstFrame() {
    const platform::Input& input = GetWorld().GetInput();
    _defaultPos = {static_cast<float>(input.ScreenWidth()) + kRestOffsetX, kRestY, 0};
    Place(_defaultPos);
    _target = _defaultPos;
    _defaultScale = GetTransform().LocalScale();
}

void MarketingHand::OnUpdate() {
    const platform::Input& input = GetWorld().GetInput();
    const float dt = GetWorld().Clock().unscaledDeltaTime;
    const glm::vec2 touch = input.PointerPosition();

    if (input.PointerDown()) {
        _target = {touch.x, touch.y, 0};
        _defaultPos.y = touch.y;
        _speed = kTouchSpeed;
        _currentDelay = 0;
        _scaler = StartRoutine(ScalerDelay());
        _canScale = false;
    } else if (input.PointerHeld()) {
        _target = {touch.x, touch.y, 0};
        _defaultPos.y += (touch.y - _defaultPos.y) * Clamp01(dt);
        _currentDelay = 0;
    } else if (input.PointerUp()) {
        // Lifting shifts the resting height by up to 200 pixels either way, which varies the spot
        // the hand returns to.
        const int r = platform::Random::Range(-200, 200);
        _defaultPos.y -= static_cast<float>(r);
        // A routine still waiting would otherwise set _canScale after the finger has gone.
        if (_scaler) StopRoutine(_scaler);
        _scaler = {};
        _canScale = false;
    }

    _currentDelay += dt;
    if (_currentDelay >= _delayMax) {
        _target = _defaultPos;
        _speed = kReturnSpeed;
    }

    platform::Transform& t = GetTransform();
    const float f = _canScale ? 1.0f : kRaisedScale;
    const float a = Clamp01(dt * 20);
    const glm::vec3 scale = t.LocalScale();
    t.SetLocalScale(scale + (_defaultScale * f - scale) * a);

    // Each step covers a share of the remaining distance: at 1/60 second the touch speed of 30
    // gives half. The clamp stops a long frame from overshooting the target.
    const float b = Clamp01(dt * _speed);
    const glm::vec3 position = t.Position();
    Place(position + (_target - position) * b);
    _lastPos = t.Position();

    // A zero-sized screen (a minimised window) must not turn the tilt into NaN.
    const float width = static_cast<float>(std::max(1, input.ScreenWidth()));
    const float height = static_cast<float>(std::max(1, input.ScreenHeight()));
    const float c = Clamp01(dt * 10);
    _p.x += (_target.x / width - _p.x) * c;
    _p.y += (_target.y / height - _p.y) * c;
    _p.z += (0.0f - _p.z) * c;

    // The clamp keeps the tilt between 35 and -15 degrees even for targets off screen; the centre
    // gives k = 0.5 and 10 degrees.
    const float k = Clamp01((_p.x + _p.y) * 0.5f);
    t.SetLocalEulerAngles({0, 0, 35 - 50 * k});
}

platform::Routine MarketingHand::ScalerDelay() {
    _canScale = false;
    co_await platform::WaitWhile{[this] { return glm::distance(GetTransform().Position(), _lastPos) > 1.0f; }};
    _canScale = true;
}

void MarketingHand::Place(glm::vec3 pixels) {
    GetTransform().SetPosition(pixels);
    // The UI draws widgets by their rectangles, so the picture follows the position there too.
    if (auto widget = GetComponent<platform::Widget>()) widget->MoveCenterTo({pixels.x, pixels.y});
}

}  // namespace lootvale
