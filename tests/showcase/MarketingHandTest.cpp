#include "showcase/MarketingHand.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "platform/Widget.h"
#include "platform/World.h"
#include "support/TestWorld.h"

namespace lootvale {
namespace {

using lootvale::testing::TestWorld;

constexpr glm::vec3 kStartScale{2, 3, 1};

// The hand picture on a 1080x1920 screen, with a widget so the drawn rectangle follows it.
struct HandScene {
    HandScene() {
        w.LoadJson(R"({"objects": [{"name": "Hand", "position": [10, 20, 0], "scale": [2, 3, 1],
            "components": [{"type": "Widget", "_size": [80, 80]}, {"type": "MarketingHand"}]}]})");
    }
    MarketingHand& Hand() { return *w.Find("Hand").GetComponent<MarketingHand>(); }
    platform::Transform& T() { return w.Find("Hand").GetTransform(); }
    void Press(glm::vec2 at) { w->GetInput().SetPointer(true, at); }
    void Release() { w->GetInput().SetPointer(false, w->GetInput().PointerPosition()); }
    // The tilt about z in degrees, in -180..180.
    float Tilt() { return glm::degrees(glm::roll(T().LocalRotation())); }

    TestWorld w;
};

void ExpectVec(glm::vec3 actual, glm::vec3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(MarketingHandTest, BeforeAnyTouchItRestsPastTheRightEdgeInTheRaisedLook) {
    HandScene s;
    s.w.Step();
    ExpectVec(s.T().Position(), {1080 + 200, -100, 0}, 1e-3f);  // put there at the first frame
    s.w.StepSeconds(3);
    ExpectVec(s.T().Position(), {1280, -100, 0}, 1e-3f);
    ExpectVec(s.T().LocalScale(), kStartScale * 1.1f, 1e-4f);
    EXPECT_FALSE(s.Hand().CanScale());
    const glm::vec2 centre = s.w.Find("Hand").GetComponent<platform::Widget>()->ScreenRect().Center();
    EXPECT_NEAR(centre.x, 1280, 1e-2f);
    EXPECT_NEAR(centre.y, -100, 1e-2f);
}

TEST(MarketingHandTest, TiltsTowardThirtyFiveDegreesAtTheBottomLeftAndMinusFifteenAtTheTopRight) {
    struct Case {
        glm::vec2 touch;
        float tilt;
    } cases[] = {{{0, 0}, 35}, {{1080, 1920}, -15}, {{540, 960}, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.touch.x << "," << c.touch.y);
        HandScene s;
        s.w.Step();
        s.Press(c.touch);
        s.w.StepSeconds(2);
        ExpectVec(s.T().Position(), {c.touch.x, c.touch.y, 0}, 1e-2f);
        EXPECT_NEAR(s.Tilt(), c.tilt, 0.05f);
    }
}

TEST(MarketingHandTest, ATouchTakesThePressedLookAndReleaseRestoresTheRaisedOne) {
    HandScene s;
    s.w.StepSeconds(1);
    s.Press({300, 400});
    s.w.Step();
    EXPECT_EQ(s.Hand().Speed(), MarketingHand::kTouchSpeed);
    EXPECT_EQ(s.Hand().DefaultPos().y, 400);  // the resting height jumps to the touch
    EXPECT_FALSE(s.Hand().CanScale());        // the press-look routine checks from the next frame
    s.w.Step();
    EXPECT_TRUE(s.Hand().CanScale());
    s.w.StepSeconds(1);
    ExpectVec(s.T().LocalScale(), kStartScale, 1e-4f);

    s.Release();
    s.w.Step();
    EXPECT_FALSE(s.Hand().CanScale());
    s.w.StepSeconds(1);
    ExpectVec(s.T().LocalScale(), kStartScale * 1.1f, 1e-4f);
    // The release shifts the resting height by -199..200 pixels, a whole number.
    const float shift = s.Hand().DefaultPos().y - 400;
    EXPECT_GE(shift, -199);
    EXPECT_LE(shift, 200);
    EXPECT_EQ(shift, std::round(shift));
}

TEST(MarketingHandTest, AHeldTouchNeverReturnsToRestAndTwoSecondsAfterReleaseItGlidesBack) {
    HandScene s;
    s.w.Step();
    s.Press({200, 300});
    for (int frame = 0; frame < 240; ++frame) {  // four seconds held, the finger drifting
        s.w->GetInput().SetPointer(true, {200.0f + frame, 300});
        s.w.Step();
        ASSERT_LE(s.Hand().CurrentDelay(), lootvale::testing::kStep * 1.0001f) << "frame " << frame;
        ASSERT_EQ(s.Hand().Target().x, 200.0f + frame);
    }
    s.Release();
    s.w.Step();
    const glm::vec3 rest = s.Hand().DefaultPos();
    EXPECT_EQ(rest.x, 1280);
    s.w.StepSeconds(1.9f);
    EXPECT_EQ(s.Hand().Speed(), MarketingHand::kTouchSpeed);  // still where the finger lifted
    s.w.StepSeconds(0.15f);
    EXPECT_EQ(s.Hand().Speed(), MarketingHand::kReturnSpeed);
    ExpectVec(s.Hand().Target(), rest, 0);
    const float before = s.T().Position().x;
    s.w.Step();
    EXPECT_GT(s.T().Position().x, before);  // on its way back to the right

    // A new touch during the glide goes straight to the new point at full speed.
    s.Press({700, 900});
    s.w.Step();
    EXPECT_EQ(s.Hand().Speed(), MarketingHand::kTouchSpeed);
    ExpectVec(s.Hand().Target(), {700, 900, 0}, 0);
    s.w.StepSeconds(0.5f);
    ExpectVec(s.T().Position(), {700, 900, 0}, 0.5f);
}

TEST(MarketingHandTest, RunsOnUnscaledTimeAndALongFrameAppliesTheWholeScaleChange) {
    HandScene s;
    s.w.Step();
    s.w->SetTimeScale(0);  // paused: the hand still moves
    s.Press({100, 100});
    s.w.Step();
    const glm::vec3 p1 = s.T().Position();
    EXPECT_LT(p1.x, 1280);
    // 0.1 s frames: the scale factor 2 and the move factor 3 are clamped to 1, so each frame
    // lands exactly on its goal: the raised look first (the press look is taken after that
    // frame's step), then the pressed one.
    s.w->Step(0.1f);
    ExpectVec(s.T().LocalScale(), kStartScale * 1.1f, 1e-5f);
    ExpectVec(s.T().Position(), {100, 100, 0}, 1e-4f);
    EXPECT_TRUE(s.Hand().CanScale());
    s.w->Step(0.1f);
    ExpectVec(s.T().LocalScale(), kStartScale, 1e-5f);
}

}  // namespace
}  // namespace lootvale
