/*
 * Keeps a button's press state and its click handlers, grouped by owner. Press and release arrive
 * through PointerDown and PointerUp, and Click raises OnClick only if CanClick holds at that
 * moment. Tint is worked out from the same state on each call, so changing a flag needs no further
 * notice.
 */
#include "platform/Button.h"

#include <algorithm>

#include "platform/Image.h"
#include "platform/SceneObject.h"
#include "platform/Widget.h"

namespace lootvale::platform {

void Button::SetClickable(bool clickable) {
    _clickable = clickable;
    if (!clickable) _pressed = false;
}

bool Button::CanClick() const { return _clickable && IsActiveAndEnabled(); }

void Button::AddClickHandler(const Trackable* owner, std::function<void()> handler) {
    // Entries whose owner is gone were dropped by the event; keep the bookkeeping as short.
    std::erase_if(_handlers, [](const auto& h) { return h.first.index != 0 && !HandleTable::Alive(h.first); });
    uint64_t id = OnClick.Add(std::move(handler), owner);
    _handlers.emplace_back(owner ? owner->Handle() : HandleId{}, id);
}

// A null owner maps to the default handle, so passing null removes the handlers that were added
// without an owner.
void Button::RemoveClickHandlers(const Trackable* owner) {
    HandleId key = owner ? owner->Handle() : HandleId{};
    std::erase_if(_handlers, [&](const auto& h) {
        if (h.first != key) return false;
        OnClick.Remove(h.second);
        return true;
    });
}

bool Button::Click() {
    if (!CanClick()) return false;
    OnClick.Invoke();
    return true;
}

Image* Button::TargetImage() const {
    if (Image* image = _targetImage.Get()) return image;
    return GetComponent<Image>().Get();
}

glm::vec4 Button::Tint() const {
    if (!CanClick()) return {0.78f, 0.78f, 0.78f, 0.5f};
    if (_pressed) return {0.78f, 0.78f, 0.78f, 1.0f};
    return {1.0f, 1.0f, 1.0f, 1.0f};
}

void Button::OnCreate() { RequireWidget(*this); }

void Button::OnDisable() { _pressed = false; }

void Button::PointerDown() {
    _pressed = true;
    OnPointerDown.Invoke();
}

void Button::PointerUp() {
    // A press already dropped by OnDisable or SetClickable(false) ends without raising
    // OnPointerUp.
    if (!_pressed) return;
    _pressed = false;
    OnPointerUp.Invoke();
}

}  // namespace lootvale::platform
