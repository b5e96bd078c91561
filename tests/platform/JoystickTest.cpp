/*
 * A scene with an on-screen stick is loaded from JSON and driven by pointer and key input, one
 * frame per change. A press inside the stick's area moves the base to the finger, and later frames
 * turn the finger's offset from there into a direction of length at most 1. Tests read the
 * direction, the widget positions, whether the pointer is claimed, and a count of release events.
 * They also fix which input wins: other UI over the stick, a drag over keys, and a lock over both.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/Ui.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

using lootvale::testing::TestWorld;

// The stick's area is the lower half of the screen; the base starts at (540, 400) units.
std::string StickScene(float deadZone) {
    // The leading std::string lets the literals and the number be joined with +. The dead zone
    // goes in as plain decimal text, such as 0.200000, which is valid JSON.
    return std::string(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
      {"name": "Stick", "components": [
          {"type": "Widget", "_anchorMin": [0, 0], "_anchorMax": [1, 0.5], "_size": [0, 0]},
          {"type": "Image", "_color": [1, 1, 1, 0]},
          {"type": "Joystick", "_base": "Base", "_handle": "Base/Handle", "_handleRange": 100, "_deadZone": )") +
           std::to_string(deadZone) + R"(}],
        "children": [{"name": "Base", "components": [{"type": "Widget", "_anchorMin": [0, 0], "_anchorMax": [0, 0],
                                                      "_position": [540, 400], "_size": [200, 200]}, {"type": "Image"}],
                      "children": [{"name": "Handle", "components": [{"type": "Widget", "_size": [80, 80]}, {"type": "Image"}]}]}]}]}]})";
}

class StickFixture : public ::testing::Test {
protected:
    // The screen size is set before the scene is loaded, and one frame runs before the test sends
    // any input. Release events are counted from here on.
    void Load(float deadZone = 0.0f, glm::ivec2 screen = {1080, 1920}) {
        w->GetInput().SetScreenSize(screen.x, screen.y);
        w.LoadJson(StickScene(deadZone));
        stick = w.Find("C/Stick").GetComponent<Joystick>().Get();
        stick->OnRelease.Add([this] { ++releases; });
        w.Step();
    }
    // Input has no effect until a frame runs, so setting the pointer and stepping belong together.
    // A second call without Up in between is a drag and not a new press.
    void Hold(glm::vec2 p) {
        w->GetInput().SetPointer(true, p);
        w.Step();
    }
    void Up(glm::vec2 p) {
        w->GetInput().SetPointer(false, p);
        w.Step();
    }
    // Screen pixels, the same space as the pointer positions.
    glm::vec2 Center(const char* path) { return w.Find(path).GetComponent<Widget>()->ScreenRect().Center(); }
    bool Claimed() { return w->GetInput().PointerClaimed(); }

    TestWorld w;
    Joystick* stick = nullptr;
    int releases = 0;
};

void ExpectNear(glm::vec2 a, glm::vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
}

struct DragCase {
    const char* name;
    glm::ivec2 screen;
    float deadZone;
    glm::vec2 press, offset;  // pixels
    glm::vec2 direction;
};
// The test framework finds this by overload and prints the name of a case in place of its raw
// bytes.
void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }


class JoystickDrag : public StickFixture, public ::testing::WithParamInterface<DragCase> {};

TEST_P(JoystickDrag, DirectionFollowsTheHandle) {
    const DragCase& c = GetParam();
    Load(c.deadZone, c.screen);
    Hold(c.press);
    EXPECT_TRUE(stick->Dragging());
    // With the base under the finger the first frame of a press has no offset, so the direction
    // depends only on later movement.
    ExpectNear(Center("C/Stick/Base"), c.press);  // the base jumps to the touch
    Hold(c.press + c.offset);
    ExpectNear(stick->Direction(), c.direction);
    EXPECT_LE(glm::length(stick->Direction()), 1.0f + 1e-5f);
    // The handle shows the clamped offset, dead zone or not.
    float scale = static_cast<float>(c.screen.x) / 1080.0f;
    // The handle range is in units of a 1080 wide reference screen. At 540 pixels the scale is
    // 0.5, so 25 pixels are 50 units, half the range of 100.
    glm::vec2 units = c.offset / scale;
    // Clamping keeps the direction: (300, 400) has length 500 and is scaled by 0.2 to (60, 80),
    // which gives (0.6, 0.8).
    if (glm::length(units) > 100.0f) units *= 100.0f / glm::length(units);
    ExpectNear(Center("C/Stick/Base/Handle"), c.press + units * scale);
}

// The dead zone is a fraction of the range. An offset of (10, 10) is about 0.14 long, below 0.2,
// and gives zero, while 30 units give the full 0.3: past the threshold the value is neither
// reduced nor stretched.
INSTANTIATE_TEST_SUITE_P(
    Table, JoystickDrag,
    ::testing::Values(DragCase{"HalfRight", {1080, 1920}, 0, {300, 300}, {50, 0}, {0.5f, 0}},
                      DragCase{"FullDown", {1080, 1920}, 0, {300, 300}, {0, -100}, {0, -1}},
                      DragCase{"Diagonal", {1080, 1920}, 0, {700, 500}, {30, 40}, {0.3f, 0.4f}},
                      DragCase{"BeyondTheRangeIsClamped", {1080, 1920}, 0, {300, 300}, {300, 400}, {0.6f, 0.8f}},
                      DragCase{"RangeIsInReferenceUnits", {540, 960}, 0, {150, 150}, {25, 0}, {0.5f, 0}},
                      DragCase{"InsideTheDeadZone", {1080, 1920}, 0.2f, {300, 300}, {10, 10}, {0, 0}},
                      DragCase{"PastTheDeadZoneUnscaled", {1080, 1920}, 0.2f, {300, 300}, {30, 0}, {0.3f, 0}},
                      DragCase{"StillPressIsZero", {1080, 1920}, 0, {300, 300}, {0, 0}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a press begins decides who owns it until the finger lifts; later movement across the edge
// of the area changes nothing.
TEST_F(StickFixture, ClaimsEveryFrameOfItsPressOnly) {
    Load();
    Hold({100, 1500});  // above the area: the world's
    EXPECT_FALSE(Claimed());
    EXPECT_FALSE(stick->Dragging());
    Hold({100, 300});  // dragged into the area: still the world's press
    EXPECT_FALSE(Claimed());
    EXPECT_EQ(stick->Direction(), glm::vec2(0, 0));
    Up({100, 300});

    Hold({300, 300});
    EXPECT_TRUE(Claimed());
    Hold({300, 1500});  // a drag that leaves the area keeps steering
    EXPECT_TRUE(Claimed());
    // The finger is 1200 pixels above the base, far past the range, so the direction is clamped to
    // length 1.
    ExpectNear(stick->Direction(), {0, 1});
    Up({300, 1500});
    // The frame of the lift is still claimed, otherwise the world would see the end of a press it
    // never received.
    EXPECT_TRUE(Claimed());

    stick->SetEnabled(false);
    Hold({300, 300});
    EXPECT_FALSE(Claimed());
    EXPECT_FALSE(stick->Dragging());
}

TEST_F(StickFixture, PointerUpReleases) {
    Load();
    Hold({300, 300});
    Hold({350, 300});
    Up({350, 300});
    EXPECT_EQ(stick->Direction(), glm::vec2(0, 0));
    EXPECT_EQ(releases, 1);
    EXPECT_FALSE(stick->Dragging());
    ExpectNear(Center("C/Stick/Base/Handle"), Center("C/Stick/Base"));
}

TEST_F(StickFixture, ForcedReleaseEndsTheDragOnce) {
    Load();
    Hold({300, 300});
    Hold({400, 300});
    // Release works at once: the event and the zero direction are checked without another frame.
    stick->Release();
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(stick->Direction(), glm::vec2(0, 0));
    Hold({300, 400});  // the rest of the press steers nothing
    EXPECT_EQ(stick->Direction(), glm::vec2(0, 0));
    // The finger still belongs to the stick although it no longer steers, so the world does not
    // pick up the rest of the press.
    EXPECT_TRUE(Claimed());
    Up({300, 400});
    // The real lift raises no second event, because the drag had already ended.
    EXPECT_EQ(releases, 1);
    stick->Release();  // nothing left to release
    EXPECT_EQ(releases, 1);
}

TEST_F(StickFixture, LockZeroesAndIgnoresInputUntilLifted) {
    Load();
    Hold({300, 300});
    Hold({400, 300});
    ExpectNear(stick->Direction(), {1, 0});
    // The lock zeroes the direction and centres the handle immediately, with no frame in between.
    stick->SetLock(true);
    EXPECT_TRUE(stick->Lock());
    EXPECT_EQ(stick->Direction(), glm::vec2(0, 0));
    ExpectNear(Center("C/Stick/Base/Handle"), Center("C/Stick/Base"));
    Hold({300, 400});
    EXPECT_EQ(stick->Direction(), glm::vec2(0, 0));
    w->GetInput().SetKey(KeyCode::W, true);
    w.Step();
    EXPECT_EQ(stick->Direction(), glm::vec2(0, 0));
    // Let go before the lock is lifted, so that only the finger can steer afterwards.
    w->GetInput().SetKey(KeyCode::W, false);

    // Lifting the lock brings back no stale input; the held finger steers from its next frame.
    stick->SetLock(false);
    EXPECT_EQ(stick->Direction(), glm::vec2(0, 0));
    // The base is still at (300, 300) from the original press, so 50 units up give 0.5: the lock
    // pauses the drag and does not end it.
    Hold({300, 350});
    ExpectNear(stick->Direction(), {0, 0.5f});
    Up({300, 350});
    // Locking, unlocking and lifting the finger raise the event once between them.
    EXPECT_EQ(releases, 1);
}

struct KeyCase {
    const char* name;
    std::vector<int> keys;
    glm::vec2 direction;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }


class JoystickKeys : public StickFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(JoystickKeys, HeldKeysSteer) {
    Load(0.1f);
    for (int k : GetParam().keys) w->GetInput().SetKey(k, true);
    w.Step();
    ExpectNear(stick->Direction(), GetParam().direction);
    for (int k : GetParam().keys) w->GetInput().SetKey(k, false);
    w.Step();
    EXPECT_EQ(stick->Direction(), glm::vec2(0, 0));
    // Only steering that has begun can be released. A and D together never move the stick, so
    // letting go of them raises nothing.
    bool steered = GetParam().direction != glm::vec2(0, 0);
    EXPECT_EQ(releases, steered ? 1 : 0);
}

// One over the square root of two, so that two keys at right angles steer with length 1 and not
// 1.41.
const float kDiagonal = 0.70710678f;
// A letter and its matching arrow count as one direction: A with Left gives -1, not -2.
INSTANTIATE_TEST_SUITE_P(
    Table, JoystickKeys,
    ::testing::Values(KeyCase{"W", {KeyCode::W}, {0, 1}}, KeyCase{"S", {KeyCode::S}, {0, -1}},
                      KeyCase{"LeftArrow", {KeyCode::Left}, {-1, 0}}, KeyCase{"RightArrow", {KeyCode::Right}, {1, 0}},
                      KeyCase{"WAndDIsAUnitDiagonal", {KeyCode::W, KeyCode::D}, {kDiagonal, kDiagonal}},
                      KeyCase{"DownAndLeftArrows", {KeyCode::Down, KeyCode::Left}, {-kDiagonal, -kDiagonal}},
                      KeyCase{"OppositesCancel", {KeyCode::A, KeyCode::D}, {0, 0}},
                      KeyCase{"LetterAndArrowTogether", {KeyCode::A, KeyCode::Left}, {-1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StickFixture, DragWinsOverKeys) {
    Load();
    w->GetInput().SetKey(KeyCode::D, true);
    w.Step();
    ExpectNear(stick->Direction(), {1, 0});
    Hold({300, 300});  // a press takes over from the keys
    Hold({300, 250});
    ExpectNear(stick->Direction(), {0, -0.5f});
    Up({300, 250});
    // Keys still held after the drag steer again.
    w.Step();
    // The D key was never let go, so it takes over again without a new key press.
    ExpectNear(stick->Direction(), {1, 0});
}

TEST_F(StickFixture, UiOverTheStickTakesThePressFirst) {
    // The button lies inside the stick's area. Anchored to the bottom right corner of a 1080 wide
    // screen, its centre is at 1080 - 150 = 930 across and 150 up. This stick names no base or
    // handle and must still accept a drag.
    w.LoadJson(R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
      {"name": "Stick", "components": [{"type": "Widget", "_anchorMin": [0, 0], "_anchorMax": [1, 0.5], "_size": [0, 0]},
                                       {"type": "Joystick"}]},
      {"name": "Attack", "components": [{"type": "Widget", "_anchorMin": [1, 0], "_anchorMax": [1, 0], "_position": [-150, 150],
                                         "_size": [200, 200]}, {"type": "Image"}, {"type": "Button"}]}]}]})");
    stick = w.Find("C/Stick").GetComponent<Joystick>().Get();
    int attacks = 0;
    w.Find("C/Attack").GetComponent<Button>()->AddClickHandler(nullptr, [&] { ++attacks; });
    w.Step();
    Hold({930, 150});
    EXPECT_FALSE(stick->Dragging());
    Up({930, 150});
    // The click counts once the pointer is lifted over the button, so it is checked after Up.
    EXPECT_EQ(attacks, 1);
    // This point is in the same area but clear of the button, which shows that the stick was able
    // to take a press all along.
    Hold({300, 150});
    EXPECT_TRUE(stick->Dragging());
}

}  // namespace
}  // namespace lootvale::platform
