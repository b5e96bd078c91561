#pragma once
// A tappable widget. The pointer reaches a button through a raycast target (an image) on its
// object or below it; UiEvents sends it the press, the release and the click (down and up over
// the same button). A click only happens while the button is active, enabled and clickable.
//
// Click handlers live as long as their owner: once the owner is destroyed they are skipped and
// dropped, so a screen that subscribes never has to remember to unsubscribe.

#include <functional>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/Component.h"
#include "platform/Event.h"

namespace lootvale::platform {

class Image;
class UiEvents;

class Button : public Component {
public:
    Event<> OnClick;
    Event<> OnPointerDown;  // a press began on this button (only while it can be clicked)
    Event<> OnPointerUp;    // that press ended, over the button or not, or turned into a scroll

    bool Clickable() const { return _clickable; }
    void SetClickable(bool clickable);
    // Active, enabled and clickable.
    bool CanClick() const;
    // Held down by the pointer right now.
    bool Pressed() const { return _pressed; }

    // Adds a click handler that lives as long as `owner` (null: as long as the button).
    void AddClickHandler(const Trackable* owner, std::function<void()> handler);
    void RemoveClickHandlers(const Trackable* owner);

    // Raises the click as if tapped (tests, automation). False, and nothing raised, unless the
    // button can be clicked.
    bool Click();

    // The image that shows the button's state: `_targetImage`, else the image on this object.
    Image* TargetImage() const;
    // Multiplier for the target image's colour: white normally, grey while pressed, grey and
    // half transparent while not clickable.
    glm::vec4 Tint() const;

    void OnCreate() override;
    void OnDisable() override;

private:
    friend class UiEvents;
    friend void RegisterUiTypes();
    void PointerDown();
    void PointerUp();

    bool _clickable = true;
    Ref<Image> _targetImage;
    bool _pressed = false;
    std::vector<std::pair<HandleId, uint64_t>> _handlers;  // owner, id in OnClick
};

}  // namespace lootvale::platform
