/*
 * Drives the widget system through a real test world: scenes are loaded from JSON, the pointer is
 * set in screen pixels, and a step runs one frame so the UI can react. Pixel y grows upwards, so
 * the lower half of the screen has the small values. Two fixtures hold a loaded scene and collect
 * click names: UiFixture for routing a press among overlapping widgets, ScrollFixture for telling
 * a drag from a tap. The remaining tests build small worlds of their own to check handler
 * lifetime, canvas scale, widget rectangles, image and text fields. Pointer changes need a step
 * before their effect is read, while geometry and direct calls such as Click are checked without
 * one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Log.h"
#include "platform/Reflection.h"
#include "platform/Ui.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

using lootvale::testing::TestWorld;

// 1080×1920 is the reference resolution, so a pixel is a reference unit here. Centres:
// the stick covers the lower half; Play (540,360), Locked (840,360) and Hidden (240,360) lie
// over it; Off (240,960), Back+Front (540,960), Bottom+Top (840,960), Label (540,1360); the
// overlay canvas (listed first, sort order 5) covers UnderOverlay at (840,1660).
constexpr const char* kScene = R"({"objects": [
  {"name": "Overlay", "components": [{"type": "Canvas", "_sortOrder": 5}], "children": [
    {"name": "OverlayButton", "components": [{"type": "Widget", "_position": [300, 700], "_size": [200, 200]},
                                             {"type": "Image"}, {"type": "Button"}]}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "UnderOverlay", "components": [{"type": "Widget", "_position": [300, 700], "_size": [200, 200]},
                                            {"type": "Image"}, {"type": "Button"}]},
    {"name": "Stick", "components": [
        {"type": "Widget", "_anchorMin": [0, 0], "_anchorMax": [1, 0.5], "_size": [0, 0]},
        {"type": "Image", "_color": [1, 1, 1, 0]},
        {"type": "Joystick", "_base": "Base", "_handle": "Base/Handle", "_handleRange": 100}],
      "children": [{"name": "Base", "components": [{"type": "Widget", "_size": [200, 200]}, {"type": "Image"}],
                    "children": [{"name": "Handle", "components": [{"type": "Widget"}, {"type": "Image"}]}]}]},
    {"name": "Play", "components": [{"type": "Widget", "_position": [0, -600], "_size": [200, 200]},
                                    {"type": "Image"}, {"type": "Button"}]},
    {"name": "Locked", "components": [{"type": "Widget", "_position": [300, -600], "_size": [200, 200]},
                                      {"type": "Image"}, {"type": "Button", "_clickable": false}]},
    {"name": "Hidden", "active": false, "components": [{"type": "Widget", "_position": [-300, -600], "_size": [200, 200]},
                                                       {"type": "Image"}, {"type": "Button"}]},
    {"name": "Off", "components": [{"type": "Widget", "_position": [-300, 0], "_size": [200, 200]},
                                   {"type": "Image"}, {"type": "Button", "enabled": false}]},
    {"name": "Back", "components": [{"type": "Widget", "_size": [200, 200]}, {"type": "Image"}, {"type": "Button"}]},
    {"name": "Front", "components": [{"type": "Widget", "_size": [200, 200]}, {"type": "Image"}]},
    {"name": "Bottom", "components": [{"type": "Widget", "_position": [300, 0], "_size": [200, 200]},
                                      {"type": "Image"}, {"type": "Button"}]},
    {"name": "Top", "components": [{"type": "Widget", "_position": [300, 0], "_size": [200, 200]},
                                   {"type": "Image"}, {"type": "Button"}]},
    {"name": "Label", "components": [{"type": "Widget", "_position": [0, 400], "_size": [300, 120]},
                                     {"type": "Image"}, {"type": "Button"}],
      "children": [{"name": "Caption", "components": [{"type": "Text", "_text": "Go"}]},
                   {"name": "Icon", "components": [{"type": "Widget", "_size": [40, 40]}, {"type": "Image"}]}]}
  ]}
]})";

// Loads kScene and records button clicks by object name. Tests normally go through Tap, which
// plays a whole press and release, and then compare `clicks`.
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        w.LoadJson(kScene);
        w->ForEachRoot([&](SceneObject& root) {
            // Buttons are told apart by object name only, so names in the scene must stay unique
            // for `clicks` to mean anything.
            for (auto& b : root.GetComponentsInChildren<Button>(true)) {
                std::string name = b->Object().Name();
                // The null owner ties the handler to no component, so it stays until the button
                // goes. The name is captured by value because the handler outlives this loop.
                b->AddClickHandler(nullptr, [this, name] { clicks.push_back(name); });
            }
        });
        // One frame passes before any pointer event, so each test starts from a scene that has
        // already run.
        w.Step();
    }

    // What a press did, sampled while Tap runs, because the stick's state during the press can no
    // longer be read once the pointer is up.
    struct Outcome {
        bool claimedOnDown = false;
        bool claimedOnUp = false;
        bool stickDragging = false;
    };

    // Down at one pixel, moved to another, up there.
    Outcome Tap(glm::vec2 down, glm::vec2 up) {
        Outcome out;
        // Steps two frames when both points are equal and three otherwise. The pointer is left
        // released at `up`, so another Tap can follow directly.
        Input& in = w->GetInput();
        in.SetPointer(true, down);
        w.Step();
        // Both values are read after the press frame and before any move, so they tell who
        // received the press itself, not what lay under the pointer later.
        out.claimedOnDown = in.PointerClaimed();
        out.stickDragging = Stick().Dragging();
        // The move gets a frame of its own with the pointer still held, so the UI sees it leave
        // the pressed widget before the release arrives.
        if (up != down) {
            in.SetPointer(true, up);
            w.Step();
        }
        in.SetPointer(false, up);
        w.Step();
        // The claim must still stand in the frame of the release; otherwise game code could take
        // the end of a UI press for a tap on the world.
        out.claimedOnUp = in.PointerClaimed();
        return out;
    }

    // The handle is dereferenced unchecked, so the scene must still contain the stick with its
    // Joystick.
    Joystick& Stick() { return *w.Find("Canvas/Stick").GetComponent<Joystick>(); }
    // Looks the button up by its path from the root, such as "Canvas/Play". Object and Button must
    // both exist, since the result is dereferenced at once.
    Button& ButtonAt(std::string_view path) { return *w.Find(path).GetComponent<Button>(); }

    TestWorld w;
    // Object names in click order. Tap does not clear the list, so a second Tap in the same test
    // adds to it.
    std::vector<std::string> clicks;
};

// One row of the routing table: where the pointer goes down and up, and what must come of it.
// `claimed` is expected both after the press and after the release, while `stickDragging`
// describes the press frame only.
struct RouteCase {
    const char* name;
    glm::vec2 down, up;
    std::vector<std::string> clicks;
    bool claimed;
    bool stickDragging;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct. It must stay in the same namespace as RouteCase for that.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }


// UiFixture already supplies the test base class, so only the parameter interface is added to give
// access to GetParam.
class UiRouting : public UiFixture, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(UiRouting, PressGoesToTheTopMostTarget) {
    const RouteCase& c = GetParam();
    Outcome out = Tap(c.down, c.up);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(out.claimedOnDown, c.claimed);
    EXPECT_EQ(out.claimedOnUp, c.claimed);
    EXPECT_EQ(out.stickDragging, c.stickDragging);
    // Whoever got the press, the stick must read as centred once the pointer is up. This matters
    // most in the row where it was dragging, as a leftover direction would keep steering.
    EXPECT_EQ(Stick().Direction(), glm::vec2(0, 0));
}

// Each row presses one spot of kScene. For example, Play spans y 260 to 460, so a release at (540,
// 600) is off the button; that point lies over the stick, yet the stick stays idle because the
// press began on Play. The last row is the reverse: a press that began on nothing stays unclaimed
// even though it ends on Play. The lambda at the end turns the case name into the test name, so
// names must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, UiRouting,
    ::testing::Values(
        RouteCase{"ButtonOverJoystick", {540, 360}, {540, 360}, {"Play"}, true, false},
        RouteCase{"NonClickableButtonSwallowsThePress", {840, 360}, {840, 360}, {}, true, false},
        RouteCase{"HiddenWidgetLetsThePressThrough", {240, 360}, {240, 360}, {}, true, true},
        RouteCase{"DisabledButtonComponentSwallowsThePress", {240, 960}, {240, 960}, {}, true, false},
        RouteCase{"PlainImageOverAButtonBlocksIt", {540, 960}, {540, 960}, {}, true, false},
        RouteCase{"LaterSiblingIsOnTop", {840, 960}, {840, 960}, {"Top"}, true, false},
        RouteCase{"HigherCanvasSortOrderFirst", {840, 1660}, {840, 1660}, {"OverlayButton"}, true, false},
        RouteCase{"ImageInsideAButtonPressesIt", {540, 1360}, {540, 1360}, {"Label"}, true, false},
        RouteCase{"NothingThereIsLeftToTheWorld", {100, 1800}, {100, 1800}, {}, false, false},
        RouteCase{"ReleasedOffTheButtonIsNoClick", {540, 360}, {540, 600}, {}, true, false},
        RouteCase{"ReleasedOnAnotherButtonIsNoClick", {840, 960}, {540, 1360}, {}, true, false},
        RouteCase{"PressFromTheWorldEndingOnAButton", {100, 1800}, {540, 360}, {}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiFixture, HitAndPointerOverUiFollowTheSameRule) {
    // Icon is 40 units wide and centred on Label, covering 520..560 by 1340..1380. It is the
    // top-most image at this point, so Hit returns the icon itself and not the button that a press
    // there would click.
    EXPECT_EQ(w->Service<UiEvents>().Hit({540, 1360}).Get(), w.Find("Canvas/Label/Icon").GetComponent<Widget>().Get());
    // A label is no raycast target: its button's image is hit through it.
    EXPECT_EQ(w->Service<UiEvents>().Hit({560, 1390}).Get(), w.Find("Canvas/Label").GetComponent<Widget>().Get());
    EXPECT_FALSE(w->Service<UiEvents>().Hit({240, 360}));  // hidden button, then the stick's own image
    // The pointer is up here: merely resting over a widget counts as being over the UI, with no
    // press needed.
    w->GetInput().SetPointer(false, {840, 1660});
    w.Step();
    EXPECT_TRUE(w->Service<UiEvents>().PointerOverUi());
    w->GetInput().SetPointer(false, {100, 1800});
    w.Step();
    EXPECT_FALSE(w->Service<UiEvents>().PointerOverUi());
}

// Drawing and hit testing must agree, or a press would go to something other than what is seen on
// top. Later entries are painted over earlier ones: siblings in listed order, children after their
// parent, and canvases by sort order before listing order.
TEST_F(UiFixture, DrawOrderIsTheHitOrderBottomFirst) {
    std::vector<std::string> names;
    for (auto& widget : w->Service<UiEvents>().DrawOrder()) names.push_back(widget->Object().Path());
    // Gives the position in the draw order, or names.size() for a path that is not drawn. The
    // Hidden check at the end relies on that.
    auto at = [&](const char* path) { return std::find(names.begin(), names.end(), path) - names.begin(); };
    EXPECT_LT(at("Canvas/Back"), at("Canvas/Front"));
    EXPECT_LT(at("Canvas/Label"), at("Canvas/Label/Icon"));
    EXPECT_LT(at("Canvas/Label/Caption"), at("Canvas/Label/Icon"));
    EXPECT_LT(at("Canvas/Label/Icon"), at("Overlay/OverlayButton"));  // listed first, sorted later
    EXPECT_EQ(at("Canvas/Hidden"), static_cast<long>(names.size()));
}

// Being clickable at the press is not enough. The flag is cleared between press and release, and
// the release must then do nothing.
TEST_F(UiFixture, ButtonThatTurnsNonClickableDuringThePressIsNotClicked) {
    Input& in = w->GetInput();
    in.SetPointer(true, {540, 360});
    w.Step();
    EXPECT_TRUE(ButtonAt("Canvas/Play").Pressed());
    ButtonAt("Canvas/Play").SetClickable(false);
    in.SetPointer(false, {540, 360});
    w.Step();
    EXPECT_TRUE(clicks.empty());
}

// The pressed button vanishes while the pointer is held. The release must cope with the missing
// target and run no handler, but the pointer stays claimed, so the rest of the gesture does not
// fall through to the world.
TEST_F(UiFixture, ButtonDestroyedDuringThePressIsNotClicked) {
    Input& in = w->GetInput();
    in.SetPointer(true, {540, 360});
    w.Step();
    w->Destroy(w.Find("Canvas/Play"));
    in.SetPointer(false, {540, 360});
    w.Step();
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(in.PointerClaimed());
}

TEST_F(UiFixture, ClickHandlerMayHideItsButton) {
    Button& play = ButtonAt("Canvas/Play");
    // Added after the fixture's handler, so "Play" is recorded before the button hides itself from
    // inside its own click. The button is its own owner here, which makes the captured reference
    // valid for as long as the handler exists.
    play.AddClickHandler(&play, [&] { play.Object().SetActive(false); });
    Tap({540, 360}, {540, 360});
    EXPECT_EQ(clicks, std::vector<std::string>{"Play"});
    Tap({540, 360}, {540, 360});  // hidden now: the stick gets it
    EXPECT_EQ(clicks, std::vector<std::string>{"Play"});
}

// The three conditions for a click from code, and whether the click should go through.
struct ClickCase {
    const char* name;
    bool active, enabled, clickable;
    bool clicked;
};

// Click is called directly, with no pointer and no frame in between, so changes to the three flags
// must count at once. Clearing any one of them is enough to refuse the click.
TEST_F(UiFixture, ClickForAutomationNeedsActiveEnabledAndClickable) {
    const ClickCase cases[] = {
        {"AllSet", true, true, true, true},
        {"Inactive", false, true, true, false},
        {"Disabled", true, false, true, false},
        {"NotClickable", true, true, false, false},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        Button& b = ButtonAt("Canvas/Play");
        b.SetEnabled(c.enabled);
        b.SetClickable(c.clickable);
        b.Object().SetActive(c.active);
        clicks.clear();
        // The return value has to agree with what happened: true with exactly one handler run, or
        // false with none.
        EXPECT_EQ(b.Click(), c.clicked);
        EXPECT_EQ(clicks.size(), c.clicked ? 1u : 0u);
        b.Object().SetActive(true);
        b.SetEnabled(true);
        b.SetClickable(true);
    }
}

// An empty component that serves only as a handler owner whose lifetime the test controls.
class Owner : public Component {};

// Handlers run in the order they were added, and each goes away with the component given as its
// owner. The test removes them in three ways: by destroying the owner's object, by
// RemoveClickHandlers, and by destroying the owner component alone. The handler with a null owner
// outlasts all three.
TEST(ButtonTest, ClickHandlersLiveAsLongAsTheirOwner) {
    TestWorld w;
    SceneObject& canvas = w->CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    SceneObject& o = w->CreateObject("Button", &canvas.GetTransform());
    Button& button = o.AddComponent<Button>();
    EXPECT_TRUE(o.GetComponent<Widget>());  // a button brings its rectangle

    SceneObject& screenA = w->CreateObject("ScreenA");
    SceneObject& screenB = w->CreateObject("ScreenB");
    Owner& a = screenA.AddComponent<Owner>();
    Owner& b = screenB.AddComponent<Owner>();
    std::vector<std::string> log;
    button.AddClickHandler(&a, [&] { log.push_back("a"); });
    button.AddClickHandler(&b, [&] { log.push_back("b1"); });
    button.AddClickHandler(&b, [&] { log.push_back("b2"); });
    button.AddClickHandler(nullptr, [&] { log.push_back("free"); });

    // No step follows the destruction, so handler "a" must already be silent on the very next
    // click.
    w->Destroy(screenA);
    button.Click();
    EXPECT_EQ(log, (std::vector<std::string>{"b1", "b2", "free"}));
    // Four handlers were added and one owner is gone, so three are left: the dead handler is
    // dropped from the list and not just skipped.
    EXPECT_EQ(button.OnClick.Count(), 3u);

    // Removal goes by owner, so both "b1" and "b2" disappear in one call.
    button.RemoveClickHandlers(&b);
    log.clear();
    button.Click();
    EXPECT_EQ(log, std::vector<std::string>{"free"});

    // A handler owned by a component goes when only that component is destroyed.
    Owner& c = screenB.AddComponent<Owner>();
    button.AddClickHandler(&c, [&] { log.push_back("c"); });
    // ScreenB itself lives on, which shows that the lifetime follows the component and not the
    // object carrying it.
    w->Destroy(c);
    log.clear();
    button.Click();
    EXPECT_EQ(log, std::vector<std::string>{"free"});
}

// ---------------------------------------------------------------- layout

struct ScaleCase {
    int width, height;
    // Expected pixels per reference unit.
    float scale;
};

// Halfway means the geometric mean of the width and height ratios, not their average. At 1080×1080
// the ratios are 1 and 0.5625, so the scale is sqrt(0.5625) = 0.75, where an average would give
// about 0.78.
TEST(CanvasTest, ScaleMatchesWidthAndHeightHalfway) {
    const ScaleCase cases[] = {
        {1080, 1920, 1.0f},
        {720, 1280, 2.0f / 3.0f},
        {2160, 3840, 2.0f},
        {1200, 1920, std::sqrt(1200.0f / 1080.0f)},
        {1080, 1080, std::sqrt(1080.0f / 1920.0f)},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_NEAR(Canvas::ScaleFor({c.width, c.height}, Canvas::kReferenceResolution, 0.5f), c.scale, 1e-5f);
    }
    // The last argument picks the side to match: 0 follows the width alone (720/1080), 1 the
    // height alone (1920/1920).
    EXPECT_NEAR(Canvas::ScaleFor({720, 1920}, Canvas::kReferenceResolution, 0.0f), 720.0f / 1080.0f, 1e-5f);
    EXPECT_NEAR(Canvas::ScaleFor({720, 1920}, Canvas::kReferenceResolution, 1.0f), 1.0f, 1e-5f);
    // A minimised window must not produce a zero or a NaN that later divides.
    float s = Canvas::ScaleFor({0, 0}, Canvas::kReferenceResolution, 0.5f);
    EXPECT_TRUE(std::isfinite(s) && s > 0);
    // A reference size of zero or below and a NaN match value must not reach the result; on a
    // 1080×1920 screen the scale is still 1.
    s = Canvas::ScaleFor({1080, 1920}, {0, -5}, std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR(s, 1.0f, 1e-5f);
}

// One widget layout. `expected` is written in canvas units, which the test multiplies by the scale
// to get pixels.
struct RectCase {
    const char* name;
    const char* widget;  // fields of the child widget
    UiRect expected;     // in pixels, on a 720×1280 screen (scale 2/3)
};

// The anchors pick a point or a span of the parent, `_position` shifts the pivot from there, and
// `_size` is added to the span. In PivotAtTheCorner the parent's centre is (400, 350), so the
// lower-left corner lands at (410, 370). In StretchedWithMargins the span is 600×300, so a size of
// (-20, -40) leaves 580×260, centred at (110, 220).
TEST(WidgetTest, ScreenRectFollowsAnchorsPivotAndParent) {
    // Parent: 600×300 units with its lower-left corner at (100, 200) units.
    const RectCase cases[] = {
        {"CentredByDefault", R"("_size": [100, 50])", {{350, 325}, {100, 50}}},
        {"PivotAtTheCorner", R"("_pivot": [0, 0], "_position": [10, 20], "_size": [100, 50])", {{410, 370}, {100, 50}}},
        {"AnchoredTopRight", R"("_anchorMin": [1, 1], "_anchorMax": [1, 1], "_pivot": [1, 1], "_position": [-5, -5], "_size": [50, 50])",
         {{645, 445}, {50, 50}}},
        {"StretchedWithMargins", R"("_anchorMin": [0, 0], "_anchorMax": [1, 1], "_size": [-20, -40])", {{110, 220}, {580, 260}}},
        {"StretchedAcrossTheBottom", R"("_anchorMin": [0, 0], "_anchorMax": [1, 0], "_pivot": [0.5, 0], "_size": [0, 80])",
         {{100, 200}, {600, 80}}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        w->GetInput().SetScreenSize(720, 1280);
        // Plain has no Widget, so W must be laid out against P, its nearest ancestor that has one.
        // The case's fields are spliced into W's Widget component, so they must be valid JSON
        // members without a trailing comma.
        w.LoadJson(std::string(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
            {"name": "P", "components": [{"type": "Widget", "_anchorMin": [0, 0], "_anchorMax": [0, 0], "_pivot": [0, 0],
                                          "_position": [100, 200], "_size": [600, 300]}],
             "children": [{"name": "Plain", "children": [{"name": "W", "components": [{"type": "Widget", )") +
                   c.widget + "}]}]}]}]}]}");
        Widget& widget = *w.Find("C/P/Plain/W").GetComponent<Widget>();
        const float s = 2.0f / 3.0f;
        UiRect r = widget.ScreenRect();
        EXPECT_NEAR(r.min.x, c.expected.min.x * s, 1e-3f);
        EXPECT_NEAR(r.min.y, c.expected.min.y * s, 1e-3f);
        EXPECT_NEAR(r.size.x, c.expected.size.x * s, 1e-3f);
        EXPECT_NEAR(r.size.y, c.expected.size.y * s, 1e-3f);
        EXPECT_TRUE(widget.Contains(r.Center()));
        // One pixel beyond the lower-left corner is already outside.
        EXPECT_FALSE(widget.Contains(r.min - glm::vec2(1, 1)));
    }
}

// A root canvas takes the whole screen whatever its own Widget says, so the size of 5×5 in the
// scene must have no effect.
TEST(WidgetTest, RootCanvasFillsTheScreenAndMoveCenterToLandsOnThePixel) {
    TestWorld w;
    w->GetInput().SetScreenSize(540, 960);
    w.LoadJson(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}, {"type": "Widget", "_size": [5, 5]}],
        "children": [{"name": "W", "components": [{"type": "Widget"}]}]}]})");
    UiRect canvas = w.Find("C").GetComponent<Widget>()->ScreenRect();
    EXPECT_EQ(canvas.min, glm::vec2(0, 0));
    EXPECT_EQ(canvas.size, glm::vec2(540, 960));
    Widget& child = *w.Find("C/W").GetComponent<Widget>();
    EXPECT_EQ(child.ScreenRect().size, glm::vec2(50, 50));  // 100 units at half scale
    // The target is in screen pixels while positions are stored in canvas units, so the call has
    // to undo the canvas scale of 0.5.
    child.MoveCenterTo({100, 700});
    EXPECT_NEAR(child.ScreenRect().Center().x, 100, 1e-3f);
    EXPECT_NEAR(child.ScreenRect().Center().y, 700, 1e-3f);
    // The scale follows the screen as soon as it changes, also after it was asked for.
    w->GetInput().SetScreenSize(1080, 1920);
    // Read without a step after the resize: rectangles must be worked out from the current screen
    // size, not from one remembered by the earlier calls.
    EXPECT_EQ(w.Find("C").GetComponent<Widget>()->ScreenRect().size, glm::vec2(1080, 1920));
    EXPECT_EQ(child.ScreenRect().size, glm::vec2(100, 100));
    child.MoveCenterTo({300, 400});
    EXPECT_NEAR(child.ScreenRect().Center().x, 300, 1e-3f);
    EXPECT_NEAR(child.ScreenRect().Center().y, 400, 1e-3f);
}

// The button sits at the centre of the screen and is hit there while the canvas is enabled.
// Disabling only the Canvas component, with the objects still active, must hide the widgets below
// it and take them out of hit testing at once.
TEST(WidgetTest, DisabledCanvasHidesItsWidgets) {
    TestWorld w;
    w.LoadJson(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
        {"name": "B", "components": [{"type": "Image"}, {"type": "Button"}]}]}]})");
    w.Step();
    EXPECT_TRUE(w->Service<UiEvents>().Hit({540, 960}));
    w.Find("C").GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_FALSE(w.Find("C/B").GetComponent<Widget>()->Shown());
    EXPECT_FALSE(w->Service<UiEvents>().Hit({540, 960}));
}

// ---------------------------------------------------------------- image and text

TEST(ImageTest, FillAmountStaysWithinZeroAndOne) {
    TestWorld w;
    Image& image = w->CreateObject("I").AddComponent<Image>();
    // Pairs of the value set and the value read back. NaN needs its own row because it fails every
    // ordinary comparison, so a plain range check may let it through; it has to become 0.
    const std::pair<float, float> cases[] = {
        {0.25f, 0.25f}, {-1.0f, 0.0f}, {2.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (auto [set, read] : cases) {
        image.SetFillAmount(set);
        EXPECT_EQ(image.FillAmount(), read) << set;
    }
}

TEST(ImageTest, NativeSizeComesFromTheSpriteTable) {
    TestWorld w;
    Image& image = w->CreateObject("I").AddComponent<Image>();
    image.SetSprite("Coin");
    image.SetNativeSize();
    // With no provider set, even a named sprite gets the default size.
    EXPECT_EQ(image.GetWidget().Size(), Image::kDefaultSpriteSize);
    Image::SetSpriteSizeProvider([](const std::string& sprite) -> std::optional<glm::vec2> {
        if (sprite == "Coin") return glm::vec2(64, 48);
        return std::nullopt;
    });
    image.SetNativeSize();
    EXPECT_EQ(image.GetWidget().Size(), glm::vec2(64, 48));
    // The provider answers nullopt for this name, which must bring the default back and not keep
    // the 64×48 from before.
    image.SetSprite("Unknown");
    image.SetNativeSize();
    EXPECT_EQ(image.GetWidget().Size(), Image::kDefaultSpriteSize);
    // The provider is static and so shared by every Image in the process. Clearing it keeps this
    // table from leaking into tests that run later.
    Image::SetSpriteSizeProvider({});
}

TEST(UiContentTest, FieldsReadFromContent) {
    TestWorld w;
    w.LoadJson(R"({"objects": [{"name": "C", "components": [{"type": "Canvas", "_sortOrder": 3}], "children": [
        {"name": "I", "components": [{"type": "Image", "_sprite": "Sword", "_color": "#ff0000", "_fillAmount": 4,
                                      "_raycastTarget": false}]},
        {"name": "T", "components": [{"type": "Text", "_text": "Hello", "_fontSize": 60, "_alignment": "Right"}]}]}]})");
    Image& image = *w.Find("C/I").GetComponent<Image>();
    EXPECT_EQ(image.Sprite(), "Sword");
    // A six-digit colour carries no alpha and is read as fully opaque.
    EXPECT_EQ(image.Color(), glm::vec4(1, 0, 0, 1));
    // The content says 4: values loaded from content are held to the 0..1 range just like those
    // passed to SetFillAmount.
    EXPECT_EQ(image.FillAmount(), 1.0f);
    EXPECT_FALSE(image.RaycastTarget());
    Text& text = *w.Find("C/T").GetComponent<Text>();
    EXPECT_EQ(text.GetText(), "Hello");
    EXPECT_EQ(text.Alignment(), TextAlignment::Right);
    EXPECT_EQ(text.FontSize(), 60.0f);
    // The scene gives T no Widget, so the Text must have brought its own.
    EXPECT_TRUE(w.Find("C/T").GetComponent<Widget>());
    EXPECT_EQ(TypeRegistry::GetField(*w.Find("C").GetComponent<Canvas>(), "_sortOrder"), 3);

    // A name outside the alignment values is an error at load time and not a silent fall back to a
    // default.
    EXPECT_THROW(w.LoadJson(R"({"objects": [{"name": "T", "components": [{"type": "Text", "_alignment": "Middle"}]}]})"),
                 ContentError);
}

// ---------------------------------------------------------------- scroll content

// A 400×400 viewport centred on the screen (340..740 × 760..1160); rows of 100 units from
// the top of a 1000-unit content, each a button.
constexpr const char* kScrollScene = R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
  {"name": "View", "components": [{"type": "Widget", "_size": [400, 400]}, {"type": "Image"}], "children": [
    {"name": "Content", "components": [{"type": "ScrollContent", "_anchorMin": [0, 1], "_anchorMax": [1, 1],
                                        "_pivot": [0.5, 1], "_size": [0, 100]}], "children": [
      {"name": "Row0", "components": [{"type": "Widget", "_anchorMin": [0, 1], "_anchorMax": [1, 1], "_pivot": [0.5, 1],
                                       "_position": [0, 0], "_size": [0, 100]}, {"type": "Image"}, {"type": "Button"}]},
      {"name": "Row5", "components": [{"type": "Widget", "_anchorMin": [0, 1], "_anchorMax": [1, 1], "_pivot": [0.5, 1],
                                       "_position": [0, -500], "_size": [0, 100]}, {"type": "Image"}, {"type": "Button"}]}]}]}]}]})";

// Loads kScrollScene on a screen where one pixel is one unit, so drag distances in pixels can be
// compared directly with scroll offsets.
class ScrollFixture : public ::testing::Test {
protected:
    void SetUp() override {
        w.LoadJson(kScrollScene);
        content = w.Find("C/View/Content").GetComponent<ScrollContent>().Get();
        // The scene gives the content a height of only 100. Set to 1000 against a viewport of 400,
        // it leaves 600 units to scroll.
        content->SetHeight(1000);
        for (const char* row : {"Row0", "Row5"}) {
            std::string name = row;
            w.Find(std::string("C/View/Content/") + row).GetComponent<Button>()->AddClickHandler(nullptr, [this, name] {
                clicks.push_back(name);
            });
        }
        w.Step();
    }
    // Holds the pointer at each point for one frame, then releases it at the last one. A path of a
    // single point is therefore a plain tap. The path must not be empty, since its last point is
    // read for the release.
    void Drag(std::vector<glm::vec2> path) {
        for (auto p : path) {
            w->GetInput().SetPointer(true, p);
            w.Step();
        }
        w->GetInput().SetPointer(false, path.back());
        w.Step();
    }
    TestWorld w;
    ScrollContent* content = nullptr;
    std::vector<std::string> clicks;
};

// The offset runs from 0 to the content height minus the viewport height, here 1000 - 400 = 600.
// Values outside are clamped, and a change of height clamps the current offset again: at height
// 300 it drops from 600 to 0.
TEST_F(ScrollFixture, HeightIsSetAndTheOffsetStaysInRange) {
    EXPECT_EQ(content->Height(), 1000.0f);
    EXPECT_EQ(content->MaxScrollOffset(), 600.0f);
    content->SetScrollOffset(-50);
    EXPECT_EQ(content->ScrollOffset(), 0.0f);
    content->SetScrollOffset(5000);
    EXPECT_EQ(content->ScrollOffset(), 600.0f);
    content->SetHeight(300);  // shorter than the viewport: nothing to scroll
    EXPECT_EQ(content->ScrollOffset(), 0.0f);
}

TEST_F(ScrollFixture, DragScrollsAndCancelsTheTapOnTheRow) {
    // Row0 sits at 1060..1160; drag it up by 300 pixels.
    Drag({{540, 1100}, {540, 1105}, {540, 1250}, {540, 1400}});
    // The full distance from 1100 to 1400 counts, including the first 5 pixels, which alone might
    // still have been a tap.
    EXPECT_NEAR(content->ScrollOffset(), 300.0f, 1e-3f);
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(w.Find("C/View/Content/Row0").GetComponent<Button>()->Pressed());
    // A drag past the end stops at the end.
    Drag({{540, 900}, {540, 2000}});
    // The drag covers 1100 pixels from an offset of 300, which would reach 1400 without the limit.
    EXPECT_EQ(content->ScrollOffset(), 600.0f);
}

// A row keeps its rectangle when it is scrolled out of view, so the tap at 610 is inside Row5 but
// below the viewport's lower edge at 760. The viewport has to cut off hits as well; the same row
// is clicked once it has moved up by 400.
TEST_F(ScrollFixture, RowsOutsideTheViewportCannotBeTapped) {
    // Row5 lies at 560..660 below the viewport until scrolled into it.
    Drag({{540, 610}});
    EXPECT_TRUE(clicks.empty());
    content->SetScrollOffset(400);  // Row5 now at 960..1060
    Drag({{540, 1000}});
    EXPECT_EQ(clicks, std::vector<std::string>{"Row5"});
}

// A finger rarely holds still, so a move of 5 pixels across and 4 up must count as a tap: the row
// is clicked and the content does not shift at all.
TEST_F(ScrollFixture, SmallWobbleStillClicks) {
    Drag({{540, 1100}, {545, 1104}});
    EXPECT_EQ(clicks, std::vector<std::string>{"Row0"});
    EXPECT_EQ(content->ScrollOffset(), 0.0f);
}

}  // namespace
}  // namespace lootvale::platform
