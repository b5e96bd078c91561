/*
 * Turns a drag or the held keys into one input vector, which Direction reads. A press sets the
 * origin, its moves are measured from there, and its end clears the state. Keys steer only while
 * no drag is in progress, and a new press takes over from them. Both ways of steering go through
 * SetInput, which also moves the handle, and finish in EndInput.
 */
#include "platform/Joystick.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "platform/UiEvents.h"
#include "platform/Widget.h"
#include "platform/World.h"

namespace lootvale::platform {

namespace {
bool IsAtOrBelow(const SceneObject& object, const SceneObject* top) {
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (o == top) return true;
    return false;
}
}  // namespace

// PressMoved divides by this, so a zero, negative or non-finite range reads as 1.
float Joystick::HandleRange() const { return std::isfinite(_handleRange) && _handleRange > 0 ? _handleRange : 1.0f; }

float Joystick::DeadZone() const { return std::isfinite(_deadZone) ? std::clamp(_deadZone, 0.0f, 1.0f) : 0.0f; }

glm::vec2 Joystick::Direction() const {
    if (_locked || !IsActiveAndEnabled()) return {0.0f, 0.0f};
    float magnitude = glm::length(_input);
    if (magnitude < DeadZone() || magnitude == 0.0f) return {0.0f, 0.0f};
    return magnitude > 1.0f ? _input / magnitude : _input;
}

void Joystick::SetLock(bool locked) {
    _locked = locked;
    if (locked) {
        _input = {0.0f, 0.0f};
        ResetHandle();
    }
}

void Joystick::Release() { EndInput(true); }

Widget& Joystick::GetWidget() { return RequireWidget(*this); }

void Joystick::OnCreate() {
    RequireWidget(*this);
    if (Widget* handle = _handle.Get()) _handleHome = handle->Position();
}

void Joystick::OnEnable() { GetWorld().Service<UiEvents>().Register(*this); }

void Joystick::OnDisable() {
    EndInput(false);
    if (auto* events = GetWorld().FindService<UiEvents>()) events->Unregister(*this);
}

bool Joystick::Owns(const SceneObject& object) const {
    if (IsAtOrBelow(object, &Object())) return true;
    if (Widget* b = _base.Get(); b && IsAtOrBelow(object, &b->Object())) return true;
    if (Widget* h = _handle.Get(); h && IsAtOrBelow(object, &h->Object())) return true;
    return false;
}

bool Joystick::TryBeginPress(glm::vec2 pixel) {
    if (!IsActiveAndEnabled()) return false;
    Widget& area = GetWidget();
    if (!area.Shown() || !area.Contains(pixel)) return false;
    _keySteering = false;
    _dragging = true;
    _origin = pixel;
    _input = {0.0f, 0.0f};
    // A locked stick still records the press and its origin, so the drag can steer after
    // unlocking, but nothing moves on screen. The base goes first because ResetHandle centres the
    // handle on it.
    if (!_locked) {
        if (Widget* base = _base.Get()) base->MoveCenterTo(pixel);
        ResetHandle();
    }
    return true;
}

void Joystick::PressMoved(glm::vec2 pixel) {
    if (!_dragging || _locked) return;
    float scale = GetWidget().CanvasScale();
    // Pixels become reference units. With scale 2 and range 100, a drag of 100 pixels is 50 units
    // and gives input 0.5; one of 300 pixels is 150 units, cut to 100, and gives 1.
    glm::vec2 offset = (pixel - _origin) / scale;
    float range = HandleRange();
    float length = glm::length(offset);
    if (length > range) offset *= range / length;
    SetInput(offset / range);
}

void Joystick::PressEnded() {
    if (_dragging) EndInput(true);
}

void Joystick::SteerWithKeys(const Input& input) {
    if (_dragging || _locked || !IsActiveAndEnabled()) return;
    auto held = [&](int a, int b) { return input.GetKey(a) || input.GetKey(b); };
    glm::vec2 dir{0.0f, 0.0f};
    if (held(KeyCode::D, KeyCode::Right)) dir.x += 1.0f;
    if (held(KeyCode::A, KeyCode::Left)) dir.x -= 1.0f;
    if (held(KeyCode::W, KeyCode::Up)) dir.y += 1.0f;
    if (held(KeyCode::S, KeyCode::Down)) dir.y -= 1.0f;
    if (dir.x != 0.0f || dir.y != 0.0f) {
        _keySteering = true;
        // Two keys at once, (1, 1), become about (0.71, 0.71), so diagonals are no faster.
        // Opposite keys cancel to zero and count as letting go.
        SetInput(glm::normalize(dir));
    } else if (_keySteering) {
        EndInput(true);
    }
}

void Joystick::SetInput(glm::vec2 input) {
    _input = input;
    if (Widget* handle = _handle.Get()) handle->MoveCenterTo(RestPixel() + input * HandleRange() * GetWidget().CanvasScale());
}

// Where the handle rests: the base's centre, else where the press began, else its place in content.
glm::vec2 Joystick::RestPixel() {
    if (Widget* base = _base.Get()) return base->ScreenRect().Center();
    if (_dragging) return _origin;
    Widget* handle = _handle.Get();
    if (!handle) return _origin;
    // The handle may still be displaced by the last steering, so it goes home before its centre is
    // read; otherwise each frame of held keys would push it further out.
    handle->SetPosition(_handleHome);
    return handle->ScreenRect().Center();
}

void Joystick::ResetHandle() {
    if (Widget* handle = _handle.Get()) handle->MoveCenterTo(RestPixel());
}

void Joystick::EndInput(bool raise) {
    bool had = _dragging || _keySteering;
    // Cleared before ResetHandle, since without a base RestPixel would otherwise return the press
    // origin. OnRelease comes last, so its listeners already read a zero direction.
    _dragging = false;
    _keySteering = false;
    _input = {0.0f, 0.0f};
    ResetHandle();
    if (raise && had) OnRelease.Invoke();
}

}  // namespace lootvale::platform
