/*
 * Turns raw key and pointer changes into one steady snapshot per frame. The setters record raw
 * state, and BeginFrame compares the new held set with the last one to find what went down or up.
 * Pointer position and screen size skip that step and read as changed at once.
 */
#include "platform/Input.h"

#include <algorithm>

namespace lootvale::platform {

bool Input::Has(const std::vector<int>& v, int code) { return std::find(v.begin(), v.end(), code) != v.end(); }

void Input::SetKey(int code, bool held) {
    auto it = std::find(_raw.begin(), _raw.end(), code);
    if (held && it == _raw.end()) _raw.push_back(code);
    if (!held && it != _raw.end()) _raw.erase(it);
}

void Input::PressKey(int code) {
    if (!Has(_pulse, code)) _pulse.push_back(code);
}

void Input::SetPointer(bool held, glm::vec2 pixels) {
    _rawPointer = held;
    _pointerPos = pixels;
}

void Input::SetPointerPosition(glm::vec2 pixels) { _pointerPos = pixels; }

void Input::SetScreenSize(int width, int height) {
    _screenW = width;
    _screenH = height;
}

// Keys and a pointer held in this frame still read as held until the next BeginFrame, which
// reports them as up.
void Input::ReleaseAll() {
    _raw.clear();
    _pulse.clear();
    _rawPointer = false;
}

void Input::BeginFrame() {
    // The swap keeps the last frame's keys for the comparison below; assign then overwrites the
    // older list.
    std::swap(_prevHeld, _held);
    _held.assign(_raw.begin(), _raw.end());
    for (int code : _pulse)
        if (!Has(_held, code)) _held.push_back(code);
    _down.clear();
    _up.clear();
    for (int code : _held)
        if (!Has(_prevHeld, code)) _down.push_back(code);
    for (int code : _prevHeld)
        if (!Has(_held, code)) _up.push_back(code);
    _pulse.clear();

    bool wasHeld = _pointerHeld;
    _pointerHeld = _rawPointer;
    _pointerDown = _pointerHeld && !wasHeld;
    _pointerUp = !_pointerHeld && wasHeld;
    _pointerClaimed = false;
}

bool Input::GetKeyDown(int code) const { return Has(_down, code); }
bool Input::GetKey(int code) const { return Has(_held, code); }
bool Input::GetKeyUp(int code) const { return Has(_up, code); }

}  // namespace lootvale::platform
