#pragma once
// The rectangle of a UI object. Anchors are fractions of the parent rectangle; the pivot is the
// point of this rectangle that `_position` places, measured from the point the anchors give
// (lerp of the anchor corners by the pivot); `_size` is added to the anchors' span, so with
// equal anchors it is the size itself. Positions and sizes are in the canvas's reference units.
//
// The parent rectangle is the nearest object above with a Widget, or the whole screen for the
// outermost canvas. Objects in between that have neither are skipped. A widget outside of any
// canvas lays out against the screen as a default canvas would.
//
// A widget is shown while its object is active in the hierarchy and every canvas above it is
// enabled.

#include <glm/vec2.hpp>

#include "platform/Component.h"

namespace lootvale::platform {

class Canvas;
class SceneObject;

// A rectangle: lower-left corner and size.
struct UiRect {
    glm::vec2 min{0.0f, 0.0f};
    glm::vec2 size{0.0f, 0.0f};
    glm::vec2 Max() const { return min + size; }
    glm::vec2 Center() const { return min + size * 0.5f; }
    bool Contains(glm::vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
};

class Widget : public Component {
public:
    // In screen pixels, origin at the bottom left.
    UiRect ScreenRect() const;
    // In reference units, origin at the bottom left of the screen.
    UiRect LayoutRect() const;
    bool Contains(glm::vec2 pixel) const { return ScreenRect().Contains(pixel); }
    bool Shown() const;

    // Screen pixels per reference unit of the canvas this widget sits on.
    float CanvasScale() const;
    // The outermost canvas above (or on) this object; null outside of any canvas.
    const Canvas* RootCanvas() const;

    glm::vec2 Position() const { return _position; }
    void SetPosition(glm::vec2 position) { _position = position; }
    glm::vec2 Size() const { return _size; }
    void SetSize(glm::vec2 size) { _size = size; }
    glm::vec2 AnchorMin() const { return _anchorMin; }
    glm::vec2 AnchorMax() const { return _anchorMax; }
    void SetAnchors(glm::vec2 min, glm::vec2 max) {
        _anchorMin = min;
        _anchorMax = max;
    }
    glm::vec2 Pivot() const { return _pivot; }
    void SetPivot(glm::vec2 pivot) { _pivot = pivot; }

    // Moves the widget (by its position) so that its centre lands on a screen pixel.
    void MoveCenterTo(glm::vec2 pixel);

    void OnEnable() override;
    void OnDisable() override;

protected:
    // Added to the position at layout (a scroll offset).
    virtual glm::vec2 LayoutOffset() const { return {0.0f, 0.0f}; }
    // The rectangle this widget is laid out in, in reference units.
    UiRect ParentRect() const;

private:
    friend void RegisterUiTypes();
    glm::vec2 _anchorMin{0.5f, 0.5f};
    glm::vec2 _anchorMax{0.5f, 0.5f};
    glm::vec2 _pivot{0.5f, 0.5f};
    glm::vec2 _position{0.0f, 0.0f};
    glm::vec2 _size{100.0f, 100.0f};
};

// The layout rectangle of any object, in reference units: its widget's, the screen for an
// outermost canvas, else its parent's.
UiRect LayoutRectOf(const SceneObject& object);
// The outermost canvas at or above an object; null when there is none.
const Canvas* RootCanvasOf(const SceneObject& object);
// Screen pixels per reference unit for an object (its root canvas, or a default one).
float CanvasScaleOf(const SceneObject& object);
// The Widget on a component's object, added when there is none (images, texts, buttons and
// joysticks need one).
Widget& RequireWidget(Component& component);

}  // namespace lootvale::platform
