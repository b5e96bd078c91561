/*
 * Checks where AimManager places a separate aim object: ahead of the model without a target, at
 * the target's ground position with one, and ahead again once the target is destroyed. Each test
 * steps a frame before reading the position.
 */
#include <gtest/gtest.h>

#include "characters/AimManager.h"
#include "platform/Transform.h"
#include "platform/World.h"
#include "support/TestWorld.h"

namespace lootvale {
namespace {

using lootvale::testing::TestWorld;

class AimManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The model faces +X; the aim point is a separate object.
        w.LoadJson(R"({"objects": [
            {"name": "Actor", "position": [2, 1, 3], "components": [{"type": "AimManager", "_aimPoint": "/Aim"}],
             "children": [{"name": "Model", "rotation": [0, 90, 0]}]},
            {"name": "Aim"},
            {"name": "Target", "position": [4, 2, 5]}]})");
        // The world owns the component; this pointer is valid only while the actor exists.
        aim = w.Find("Actor").GetComponent<AimManager>().Get();
    }
    glm::vec3 AimPoint() { return w.Find("Aim").GetTransform().Position(); }
    static void ExpectNear(glm::vec3 a, glm::vec3 b) {
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }

    TestWorld w;
    AimManager* aim = nullptr;
};

TEST_F(AimManagerTest, WithoutTargetAimsThreeUnitsAheadOfTheModel) {
    w.Step();
    // The actor is at (2, 1, 3) and the model faces +X, so x is 2 + 3 = 5, z stays 3, and 1.8 is
    // 0.8 above the actor.
    ExpectNear(AimPoint(), {5.0f, 1.8f, 3.0f});
}

TEST_F(AimManagerTest, TargetIsAimedAtTheFixedHeight) {
    aim->SetCurrentTarget(platform::Ref<platform::Transform>(&w.Find("Target").GetTransform()));
    w.Step();
    // x and z come from the target at (4, 2, 5), but its height of 2 is ignored.
    ExpectNear(AimPoint(), {4.0f, 0.8f, 5.0f});
}

TEST_F(AimManagerTest, GoneTargetFallsBackToAhead) {
    aim->SetCurrentTarget(platform::Ref<platform::Transform>(&w.Find("Target").GetTransform()));
    w.Step();
    w->Destroy(w.Find("Target"));
    w.Step();
    ExpectNear(AimPoint(), {5.0f, 1.8f, 3.0f});
}

}  // namespace
}  // namespace lootvale
