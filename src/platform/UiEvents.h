#pragma once
// Routes the pointer to the UI, once per frame in the input phase, before anything else sees it.
//
// Hit rule: the raycast targets are shown, enabled images (and texts) with `_raycastTarget`
// set, outside of any joystick. Among those under the pointer the top-most wins: the higher
// root-canvas sort order, then the later in hierarchy order (children draw over their parent,
// later siblings over earlier ones). Below a ScrollContent a target is only hit inside the
// viewport.
//
// Whatever is hit takes the whole press (down, held, up): the pointer is claimed, so the
// joystick and the world see nothing of it, whether or not anything answers. The press goes to
// the nearest enabled Button at or above the hit; a non-clickable button, a disabled Button
// component or a plain image still swallow the press. A click is down and up over the same
// button that could be clicked both times. A press that moves more than kDragThreshold over a
// ScrollContent (at or above the hit, or the content inside a hit viewport) scrolls it instead,
// and the button's press is cancelled without a click.
//
// A press that the UI does not take goes to the first joystick whose area holds it; a press
// neither takes is left to the world.

#include <vector>

#include <glm/vec2.hpp>

#include "platform/Handle.h"

namespace lootvale::platform {

class Button;
class Joystick;
class ScrollContent;
class SceneObject;
class Widget;
class World;

class UiEvents {
public:
    static constexpr float kDragThreshold = 10.0f;  // reference units

    explicit UiEvents(World& world);
    UiEvents(const UiEvents&) = delete;
    UiEvents& operator=(const UiEvents&) = delete;

    // The top-most raycast target under a screen pixel; empty when there is none.
    Ref<Widget> Hit(glm::vec2 pixel) const;
    // Every shown widget, bottom first: the order the renderer draws in and the hit rule uses.
    std::vector<Ref<Widget>> DrawOrder() const;
    // The pointer is over a raycast target now, or a press the UI took is still held.
    bool PointerOverUi() const;
    // The nearest enabled Button at or above an object (what a hit on it presses).
    static Ref<Button> ButtonFor(const SceneObject& object);
    Ref<Button> PressedButton() const { return _pressButton; }

    // Widgets and joysticks register while they are enabled.
    void Register(Widget& widget);
    void Unregister(const Widget& widget);
    void Register(Joystick& joystick);
    void Unregister(const Joystick& joystick);

private:
    enum class Owner { None, Ui, Joystick, World };

    void Step();
    void BeginPress(glm::vec2 pixel);
    void HoldPress(glm::vec2 pixel);
    void EndPress(glm::vec2 pixel);
    bool IsRaycastTarget(const Widget& widget) const;
    bool ClippedAway(const Widget& widget, glm::vec2 pixel) const;
    static Ref<ScrollContent> ScrollFor(const SceneObject& object);

    World& _world;
    std::vector<Ref<Widget>> _widgets;
    std::vector<Ref<Joystick>> _joysticks;

    Owner _owner = Owner::None;
    Ref<Button> _pressButton;
    Ref<ScrollContent> _pressScroll;
    Ref<Joystick> _pressJoystick;
    glm::vec2 _pressPixel{0.0f, 0.0f};
    glm::vec2 _lastPixel{0.0f, 0.0f};
    bool _scrolling = false;
};

}  // namespace lootvale::platform
