/*
 * Computes UI rectangles on demand by climbing the object tree, storing no result, so a changed
 * anchor, position or parent shows in the next query. Layout runs in reference units: a widget
 * asks for its parent's rectangle, which may ask for the one above, until an outermost canvas or
 * the top of the tree answers with the screen. Pixels appear only at the end, when the result is
 * multiplied by the canvas scale.
 */
#include "platform/Widget.h"

#include <algorithm>

#include "platform/Canvas.h"
#include "platform/UiEvents.h"
#include "platform/World.h"

namespace lootvale::platform {

namespace {
glm::vec2 ScreenSize(const World& world) {
    const Input& in = const_cast<World&>(world).GetInput();
    // At least one pixel each way, so a zero-sized screen cannot give an empty rectangle.
    return {std::max(1, in.ScreenWidth()), std::max(1, in.ScreenHeight())};
}

float DefaultScale(const World& world) {
    return Canvas::ScaleFor(ScreenSize(world), Canvas::kReferenceResolution, Canvas::kDefaultMatch);
}

UiRect ScreenInUnits(const SceneObject& object) {
    if (const Canvas* root = RootCanvasOf(object)) return {{0.0f, 0.0f}, root->SizeInUnits()};
    return {{0.0f, 0.0f}, ScreenSize(object.GetWorld()) / DefaultScale(object.GetWorld())};
}

UiRect Scaled(const UiRect& r, float scale) { return {r.min * scale, r.size * scale}; }

bool IsRootCanvasObject(const SceneObject& object) {
    auto canvas = object.GetComponent<Canvas>();
    return canvas && canvas->IsRoot();
}
}  // namespace

const Canvas* RootCanvasOf(const SceneObject& object) {
    const Canvas* root = nullptr;
    // Does not stop at the first canvas: each one higher up overwrites the last, so nested
    // canvases yield the outermost.
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (auto c = o->GetComponent<Canvas>()) root = c.Get();
    return root;
}

float CanvasScaleOf(const SceneObject& object) {
    if (const Canvas* root = RootCanvasOf(object)) return root->Scale();
    return DefaultScale(object.GetWorld());
}

UiRect LayoutRectOf(const SceneObject& object) {
    if (IsRootCanvasObject(object)) return ScreenInUnits(object);
    if (auto w = object.GetComponent<Widget>()) return w->LayoutRect();
    if (object.Parent()) return LayoutRectOf(*object.Parent());
    return ScreenInUnits(object);
}

Widget& RequireWidget(Component& component) {
    if (auto w = component.GetComponent<Widget>()) return *w;
    return component.Object().AddComponent<Widget>();
}

UiRect Widget::ParentRect() const {
    const SceneObject* parent = Object().Parent();
    return parent ? LayoutRectOf(*parent) : ScreenInUnits(Object());
}

UiRect Widget::LayoutRect() const {
    // The outermost canvas's own widget is driven by the screen.
    if (IsRootCanvasObject(Object())) return ScreenInUnits(Object());
    UiRect parent = ParentRect();
    // For example, parent x from 0 to 400, anchors 0 and 1, size -20, pivot 0.5, no position or
    // offset: the width is 380, the pivot lands at 200 and the left edge at 10.
    glm::vec2 lo = parent.min + _anchorMin * parent.size;
    glm::vec2 hi = parent.min + _anchorMax * parent.size;
    UiRect r;
    r.size = (hi - lo) + _size;
    glm::vec2 pivotAt = lo + (hi - lo) * _pivot + _position + LayoutOffset();
    r.min = pivotAt - _pivot * r.size;
    return r;
}

UiRect Widget::ScreenRect() const { return Scaled(LayoutRect(), CanvasScale()); }

bool Widget::Shown() const {
    if (!Object().ActiveInHierarchy()) return false;
    for (const SceneObject* o = &Object(); o; o = o->Parent())
        if (auto c = o->GetComponent<Canvas>(); c && !c->Enabled()) return false;
    return true;
}

float Widget::CanvasScale() const { return CanvasScaleOf(Object()); }

const Canvas* Widget::RootCanvas() const { return RootCanvasOf(Object()); }

void Widget::MoveCenterTo(glm::vec2 pixel) {
    // The scale once, for the rectangle and the step.
    const float s = CanvasScale();
    // Position shifts the rectangle one for one, so the pixel gap only needs converting to units:
    // at scale 2, a gap of 60 pixels moves it by 30.
    _position += (pixel - Scaled(LayoutRect(), s).Center()) / s;
}

void Widget::OnEnable() { GetWorld().Service<UiEvents>().Register(*this); }

void Widget::OnDisable() {
    // With no event service present there is nothing to leave.
    if (auto* events = GetWorld().FindService<UiEvents>()) events->Unregister(*this);
}

}  // namespace lootvale::platform
