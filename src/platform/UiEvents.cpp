/*
 * Decides each frame who owns the pointer press and passes its down, held and up stages on. Step
 * drops dead references, then BeginPress picks the UI, a joystick or the world as owner, and
 * HoldPress and EndPress act on that choice until release. Hit and DrawOrder rank widgets by the
 * same key, canvas sort order and then hierarchy path, so what is drawn on top is also what gets
 * pressed. Handlers called on the way may destroy or unregister things, so references are copied
 * and resolved again around those calls.
 */
#include "platform/UiEvents.h"

#include <algorithm>
#include <tuple>

#include <glm/geometric.hpp>

#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/Image.h"
#include "platform/Joystick.h"
#include "platform/ScrollContent.h"
#include "platform/Text.h"
#include "platform/World.h"

namespace lootvale::platform {

namespace {
// Draw order within the loaded scenes: scene, root index, then child indices. A parent's path
// is a prefix of its children's, so it sorts (and draws) first.
std::vector<size_t> OrderPath(const SceneObject& object, World& world) {
    // Collected from the object up to its root and reversed at the end. The third child of the
    // second root in an ordinary scene pushes 2, 1, 0 and yields {0, 1, 2}.
    std::vector<size_t> path;
    const SceneObject* o = &object;
    for (; o->Parent(); o = o->Parent()) {
        const auto& siblings = o->Parent()->Children();
        size_t i = 0;
        while (i < siblings.size() && siblings[i].get() != o) ++i;
        path.push_back(i);
    }
    Scene* scene = o->GetScene();
    size_t root = 0;
    if (scene) {
        const auto& roots = scene->Roots();
        while (root < roots.size() && roots[root].get() != o) ++root;
    }
    path.push_back(root);
    // Objects of the kept scene get a leading 1, so at equal sort order they come after, and thus
    // above, those of other scenes.
    path.push_back(scene == &world.KeptScene() ? 1 : 0);
    std::reverse(path.begin(), path.end());
    return path;
}

// A widget without a root canvas ranks as sort order 0.
int SortOrderOf(const Widget& widget) {
    const Canvas* root = widget.RootCanvas();
    return root ? root->SortOrder() : 0;
}

template <class T>
void Prune(std::vector<Ref<T>>& list) {
    std::erase_if(list, [](const Ref<T>& r) { return !r; });
}
}  // namespace

UiEvents::UiEvents(World& world) : _world(world) {
    // The callback captures this object, which therefore has to live as long as the world may run
    // the system.
    world.AddSystem(FramePhase::Input, [this](World&) { Step(); });
}

void UiEvents::Register(Widget& widget) {
    Ref<Widget> ref(&widget);
    // Registering twice keeps one entry, so a widget is not drawn or tested twice.
    if (std::find(_widgets.begin(), _widgets.end(), ref) == _widgets.end()) _widgets.push_back(ref);
}

// Compares handle ids and clears out dead references in the same pass; a widget that isn't listed
// is no error.
void UiEvents::Unregister(const Widget& widget) {
    HandleId id = widget.Handle();
    std::erase_if(_widgets, [&](const Ref<Widget>& r) { return r.Id() == id || !r; });
}

void UiEvents::Register(Joystick& joystick) {
    Ref<Joystick> ref(&joystick);
    if (std::find(_joysticks.begin(), _joysticks.end(), ref) == _joysticks.end()) _joysticks.push_back(ref);
}

void UiEvents::Unregister(const Joystick& joystick) {
    HandleId id = joystick.Handle();
    std::erase_if(_joysticks, [&](const Ref<Joystick>& r) { return r.Id() == id || !r; });
}

bool UiEvents::IsRaycastTarget(const Widget& widget) const {
    // A press asks this of every widget of every loaded scene: what the object itself holds
    // first, the walks up its parents only for the few that pass.
    const SceneObject& o = widget.Object();
    // An enabled image or an enabled text is enough: an image that is disabled or not a target
    // still leaves the text to be asked.
    auto takesPresses = [&o] {
        if (auto image = o.GetComponent<Image>(); image && image->Enabled() && image->RaycastTarget())
            return true;
        auto text = o.GetComponent<Text>();
        return text && text->Enabled() && text->RaycastTarget();
    };
    if (!o.ActiveInHierarchy() || !takesPresses() || !widget.Shown()) return false;
    // The stick's own pictures belong to it, enabled or not: the UI never takes a press on them.
    for (const SceneObject* p = &o; p; p = p->Parent())
        if (p->GetComponent<Joystick>()) return false;
    // Registered sticks are asked as well, since the parent walk finds only a Joystick component
    // on the object or above it.
    for (auto& j : _joysticks)
        if (Joystick* stick = j.Get(); stick && stick->Owns(o)) return false;
    return true;
}

// Each ScrollContent from the widget upwards must have the pixel inside its viewport, so with
// nested ones a single miss hides the widget.
bool UiEvents::ClippedAway(const Widget& widget, glm::vec2 pixel) const {
    for (const SceneObject* o = &widget.Object(); o; o = o->Parent()) {
        auto scroll = o->GetComponent<ScrollContent>();
        if (scroll && !scroll->ViewportScreenRect().Contains(pixel)) return true;
    }
    return false;
}

Ref<Widget> UiEvents::Hit(glm::vec2 pixel) const {
    Ref<Widget> best;
    int bestOrder = 0;
    std::vector<size_t> bestPath;
    for (size_t i = 0; i < _widgets.size(); ++i) {
        Widget* w = _widgets[i].Get();
        // The path is built only for widgets that pass all these tests, as it searches the sibling
        // list at each level.
        if (!w || !IsRaycastTarget(*w) || !w->Contains(pixel) || ClippedAway(*w, pixel)) continue;
        int order = SortOrderOf(*w);
        std::vector<size_t> path = OrderPath(w->Object(), _world);
        // Sort order is compared before the path: order 1 with path {0, 0} beats order 0 with {0,
        // 5, 2}. At equal order {0, 1, 0} beats {0, 1}, so a child wins over its parent.
        if (!best || std::tie(order, path) > std::tie(bestOrder, bestPath)) {
            best = _widgets[i];
            bestOrder = order;
            bestPath = std::move(path);
        }
    }
    return best;
}

std::vector<Ref<Widget>> UiEvents::DrawOrder() const {
    struct Keyed {
        int order;
        std::vector<size_t> path;
        Ref<Widget> widget;
    };
    // Keys are computed once per widget up front, so the sort doesn't walk the hierarchy in each
    // comparison.
    std::vector<Keyed> keyed;
    for (auto& r : _widgets)
        if (Widget* w = r.Get(); w && w->Shown()) keyed.push_back({SortOrderOf(*w), OrderPath(w->Object(), _world), r});
    std::sort(keyed.begin(), keyed.end(),
              [](const Keyed& a, const Keyed& b) { return std::tie(a.order, a.path) < std::tie(b.order, b.path); });
    std::vector<Ref<Widget>> out;
    out.reserve(keyed.size());
    for (auto& k : keyed) out.push_back(k.widget);
    return out;
}

bool UiEvents::PointerOverUi() const {
    // A press the UI owns counts even after the pointer has slid off the widget it began on.
    if (_owner == Owner::Ui) return true;
    return static_cast<bool>(Hit(_world.GetInput().PointerPosition()));
}

// Disabled buttons are passed over in favour of one higher up, but a button that merely can't be
// clicked is still returned; BeginPress checks CanClick itself.
Ref<Button> UiEvents::ButtonFor(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->Parent())
        for (auto& b : o->GetComponents<Button>())
            if (b->IsActiveAndEnabled()) return b;
    return {};
}

// Ancestors are tried before children, and only direct children are looked at.
Ref<ScrollContent> UiEvents::ScrollFor(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (auto s = o->GetComponent<ScrollContent>(); s && s->IsActiveAndEnabled()) return s;
    // A press on the viewport's own image scrolls the content inside it.
    for (auto& child : object.Children())
        if (auto s = child->GetComponent<ScrollContent>(); s && s->IsActiveAndEnabled()) return s;
    return {};
}

void UiEvents::Step() {
    // Pruned before the input is handled, so the lists don't keep entries for objects that are
    // gone.
    Prune(_widgets);
    Prune(_joysticks);
    Input& in = _world.GetInput();
    glm::vec2 pixel = in.PointerPosition();
    if (in.PointerDown())
        BeginPress(pixel);
    else if (in.PointerHeld())
        HoldPress(pixel);
    // Tested apart from the down and held branches, so a press and release reported in one frame
    // still runs both BeginPress and EndPress.
    if (in.PointerUp()) EndPress(pixel);

    // Copied: a release handler may enable or disable joysticks.
    auto sticks = _joysticks;
    for (auto& j : sticks)
        if (Joystick* stick = j.Get()) stick->SteerWithKeys(in);
}

void UiEvents::BeginPress(glm::vec2 pixel) {
    // A press whose release we never saw (the service came late, a lost window focus) is dropped.
    if (Button* b = _pressButton.Get()) b->PointerUp();
    _pressButton.Reset();
    _pressScroll.Reset();
    _pressJoystick.Reset();
    _scrolling = false;
    // Both start at the press point: _pressPixel stays there to measure the drag threshold, while
    // _lastPixel follows the pointer.
    _pressPixel = _lastPixel = pixel;

    Input& in = _world.GetInput();
    if (Ref<Widget> hit = Hit(pixel)) {
        _owner = Owner::Ui;
        in.ClaimPointer();
        _pressScroll = ScrollFor(hit->Object());
        Ref<Button> button = ButtonFor(hit->Object());
        // Without a clickable button _pressButton stays empty, yet the UI keeps the press and it
        // can still turn into a scroll.
        if (button && button->CanClick()) {
            _pressButton = button;
            button->PointerDown();
        }
        return;
    }
    // Walks a copy, so the loop stays valid if TryBeginPress leads to a joystick being registered
    // or removed.
    auto sticks = _joysticks;
    for (auto& j : sticks) {
        Joystick* stick = j.Get();
        if (stick && stick->TryBeginPress(pixel)) {
            _owner = Owner::Joystick;
            _pressJoystick = j;
            in.ClaimPointer();
            return;
        }
    }
    // The pointer is left unclaimed, and HoldPress and EndPress do nothing further for this owner.
    _owner = Owner::World;
}

void UiEvents::HoldPress(glm::vec2 pixel) {
    Input& in = _world.GetInput();
    if (_owner == Owner::Joystick) {
        // The claim is made again on each held frame, even if the joystick has since been
        // destroyed.
        in.ClaimPointer();
        if (Joystick* stick = _pressJoystick.Get()) stick->PressMoved(pixel);
        return;
    }
    if (_owner != Owner::Ui) return;
    in.ClaimPointer();
    ScrollContent* scroll = _pressScroll.Get();
    if (!scroll) return;
    float scale = scroll->CanvasScale();
    // The threshold is in reference units, so at canvas scale 2 the pointer must travel more than
    // 20 pixels, in any direction.
    if (!_scrolling && glm::length(pixel - _pressPixel) > kDragThreshold * scale) {
        _scrolling = true;
        // Going back to the press point lets the first scroll include the distance spent reaching
        // the threshold: 30 pixels down at scale 2 scrolls by 15 units, not just by the last
        // frame's share.
        _lastPixel = _pressPixel;
        // The drag is a scroll now, not a tap on the row under the finger.
        Ref<Button> cancelled = _pressButton;
        // Cleared before PointerUp runs, so a handler asking PressedButton no longer sees it, and
        // EndPress will find nothing to click.
        _pressButton.Reset();
        if (Button* b = cancelled.Get()) b->PointerUp();
        // The button's handlers may have destroyed the scroll content, so the earlier pointer
        // can't be reused.
        scroll = _pressScroll.Get();
        if (!scroll) return;
    }
    if (_scrolling) scroll->ScrollBy((pixel.y - _lastPixel.y) / scale);
    _lastPixel = pixel;
}

void UiEvents::EndPress(glm::vec2 pixel) {
    Owner owner = _owner;
    // The press state is reset before any handler runs, so code called from one sees the press as
    // already over.
    _owner = Owner::None;
    Input& in = _world.GetInput();
    if (owner == Owner::Joystick) {
        in.ClaimPointer();
        Ref<Joystick> stick = _pressJoystick;
        _pressJoystick.Reset();
        if (Joystick* s = stick.Get()) s->PressEnded();
        return;
    }
    if (owner != Owner::Ui) return;
    in.ClaimPointer();
    Ref<Button> button = _pressButton;
    _pressButton.Reset();
    _pressScroll.Reset();
    _scrolling = false;
    Button* b = button.Get();
    if (!b) return;
    // Both the pressed state and the hit are read before PointerUp, which ends the press and may
    // run handlers that change the layout.
    bool wasPressed = b->Pressed();
    Ref<Widget> hit = Hit(pixel);
    // Buttons are compared rather than widgets, so pressing on one picture of a button and
    // releasing on another still counts.
    bool over = hit && ButtonFor(hit->Object()) == button;
    b->PointerUp();
    // The release handlers may have destroyed or disabled it: look again.
    if (wasPressed && over && button) button->Click();
}

}  // namespace lootvale::platform
