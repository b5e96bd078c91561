/*
 * Checks a pointer that turns level towards its target and shows an arrow picture while it has
 * one. Each test loads a small scene, sets or removes the target, steps whole frames and reads the
 * pointer's forward direction and the picture's active flag. Stepping matters, because turning,
 * showing and hiding happen in the frame and not in SetTarget. The target can go away by being
 * cleared or by being destroyed, and both must hide the picture.
 */
#include "tutorial/Pointer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "platform/World.h"
#include "support/TestWorld.h"
#include "tutorial/PointerTarget.h"

namespace lootvale::core::pointer {
namespace {

using lootvale::testing::TestWorld;

std::string Vec(glm::vec3 v) {
    return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
}

// The pointer at (0, 1, 0) with its arrow picture (shown at first) and one target.
struct PointerScene {
    explicit PointerScene(glm::vec3 target = {0, 0, 5}) {
        w.LoadJson(R"({"objects": [
            {"name": "Pointer", "position": [0, 1, 0], "components": [{"type": "Pointer"}],
             "children": [{"name": "Arrow"}, {"name": "Second", "active": false}]},
            {"name": "Target", "position": )" + Vec(target) + R"(, "components": [{"type": "PointerTarget"}]}]})");
    }
    Pointer& Ptr() { return *w.Find("Pointer").GetComponent<Pointer>(); }
    platform::Ref<interfaces::IPointerTarget> Target() {
        // Goes through the raw pointer to turn a reference to the component into a reference to
        // the interface it implements.
        return platform::Ref<interfaces::IPointerTarget>(w.Find("Target").GetComponent<PointerTarget>().Get());
    }
    bool ArrowShown() { return w.Find("Pointer/Arrow").ActiveSelf(); }
    glm::vec3 Forward() { return w.Find("Pointer").GetTransform().Forward(); }

    TestWorld w;
};

TEST(PointerTest, WithoutATargetTheArrowHidesAfterTheFrameAndThePointerItselfStaysOn) {
    PointerScene s;
    EXPECT_EQ(Pointer::Instance.Get(), &s.Ptr());
    // The picture starts active, so finding it hidden one step later proves that the pointer hid
    // it.
    ASSERT_TRUE(s.ArrowShown());
    s.w.Step();
    EXPECT_FALSE(s.ArrowShown());
    EXPECT_TRUE(s.w.Find("Pointer").ActiveSelf());
    EXPECT_FALSE(s.w.Find("Pointer/Second").ActiveSelf());  // only the first child is the arrow
}

TEST(PointerTest, TurnsByTheTargetsHorizontalDirectionOnlyAndNeverTilts) {
    struct Case {
        const char* name;
        glm::vec3 target;
    } cases[] = {
        {"level ahead", {0, 1, 5}},
        {"far above", {3, 40, 3}},
        {"far below", {-4, -25, 1}},
        {"behind and higher", {-1, 6, -7}},
        {"close and lower", {0.2f, 0.9f, -0.1f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointerScene s(c.target);
        s.Ptr().SetTarget(s.Target());
        s.w.Step();
        EXPECT_TRUE(s.ArrowShown());
        // The pointer stands at x = 0, z = 0, so the target's x and z are already the direction to
        // it. For (3, 40, 3) this normalizes (3, 0, 3) to about (0.707, 0, 0.707); the height of
        // 40 plays no part.
        const glm::vec3 expected = glm::normalize(glm::vec3(c.target.x, 0, c.target.z));
        const glm::vec3 forward = s.Forward();
        EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
        EXPECT_NEAR(forward.x, expected.x, 1e-4f);
        EXPECT_NEAR(forward.z, expected.z, 1e-4f);
        EXPECT_NEAR(s.w.Find("Pointer").GetTransform().Up().y, 1.0f, 1e-5f);
    }
}

TEST(PointerTest, FollowsAMovingTargetEveryFrame) {
    PointerScene s({5, 0, 0});
    s.Ptr().SetTarget(s.Target());
    s.w.Step();
    EXPECT_NEAR(s.Forward().x, 1.0f, 1e-4f);
    // Moves from the +x side to the -z side and changes height too, so forward must swing from x =
    // 1 to z = -1 without a new SetTarget.
    s.w.Find("Target").GetTransform().SetPosition({0, 3, -5});
    s.w.Step();
    EXPECT_NEAR(s.Forward().z, -1.0f, 1e-4f);
    // Setting the same target again changes nothing.
    s.Ptr().SetTarget(s.Target());
    s.w.Step();
    EXPECT_NEAR(s.Forward().z, -1.0f, 1e-4f);
    EXPECT_TRUE(s.ArrowShown());
}

// Clears the pointer's target in its per-frame step, as the tutorial does from its own steps.
class TargetClearer : public platform::Component {
public:
    void OnUpdate() override {
        if (armed) Pointer::Instance->SetTarget({});
    }
    bool armed = false;
};

TEST(PointerTest, ClearingTheTargetDuringAFrameHidesTheArrowInThatFramesAfterStep) {
    PointerScene s;
    auto& clearer = s.w.Find("Target").AddComponent<TargetClearer>();
    s.Ptr().SetTarget(s.Target());
    s.w.Step();
    ASSERT_TRUE(s.ArrowShown());
    clearer.armed = true;
    // One step covers both halves: the target is cleared in the update, and the after-step of the
    // same frame hides the picture.
    s.w.Step();
    EXPECT_FALSE(s.ArrowShown());
    EXPECT_FALSE(s.Ptr().Target());
}

TEST(PointerTest, ADestroyedTargetHidesTheArrow) {
    PointerScene s;
    s.Ptr().SetTarget(s.Target());
    s.w.Step();
    ASSERT_TRUE(s.ArrowShown());
    s.w->Destroy(s.w.Find("Target"));
    // The pointer can still see the target during this frame, so the arrow is checked only after a
    // second one, which starts with the target gone.
    s.w.Step();  // destruction happens at the end of this frame
    s.w.Step();
    EXPECT_FALSE(s.ArrowShown());
}

}  // namespace
}  // namespace lootvale::core::pointer
