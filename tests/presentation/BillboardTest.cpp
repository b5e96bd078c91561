/*
 * Runs each test against two components that turn an object to the camera's forward, so that both
 * are held to one behaviour. The fixture makes a camera and labels inside a test world. A test
 * then steps the world and compares a label's forward with the camera's. Whether a label turns
 * once or on every frame is set before its first step. Later tests move, reparent or remove the
 * camera and look at what the next frame makes of it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/Camera.h"
#include "platform/Reflection.h"
#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "presentation/Billboard.h"
#include "presentation/ToCameraRotator.h"
#include "support/TestWorld.h"

namespace lootvale {
namespace {

using lootvale::testing::TestWorld;

// Each axis is compared on its own within 1e-4, since the forwards come out of rotation
// arithmetic. The text names the failing case, which matters in the table loop below.
void ExpectNear(glm::vec3 a, glm::vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Billboard and ToCameraRotator follow the same rule; each test runs for both.
template <class T>
class Facing : public ::testing::Test {
protected:
    void SetUp() override {
        camera = &w->CreateObject("Main Camera").AddComponent<platform::Camera>();
        // Looking from (0, 10, -10) at the origin gives a forward of about (0, -0.71, 0.71), so a
        // label that was never turned cannot pass by accident.
        Aim({0, 10, -10}, {0, 0, 0});
    }
    void Aim(glm::vec3 from, glm::vec3 at) {
        camera->GetTransform().SetPosition(from);
        camera->GetTransform().LookAt(at);
    }
    T& Label(glm::vec3 position, bool updateRotation) {
        platform::SceneObject& o = w->CreateObject("Label");
        o.GetTransform().SetPosition(position);
        T& label = o.AddComponent<T>();
        platform::LoadContext ctx;
        // The flag is set by its field name, before the caller steps the world, so the label's
        // first frame already sees it.
        platform::TypeRegistry::SetField(label, "_updateRotation", updateRotation, ctx);
        return label;
    }

    TestWorld w;
    // Follows the current camera: a test that replaces the camera must assign this again before
    // calling Aim.
    platform::Camera* camera = nullptr;
};

using FacingTypes = ::testing::Types<core::custom_components::Billboard, ToCameraRotator>;
TYPED_TEST_SUITE(Facing, FacingTypes);

TYPED_TEST(Facing, TakesTheCameraForwardWhereverItStands) {
    // Far to the side the direction toward the camera differs a lot from its forward.
    auto& centre = this->Label({0, 0, 0}, false);
    // From here the direction to the camera is about (-0.68, 0.26, -0.68), nearly opposite to its
    // forward in z.
    auto& aside = this->Label({40, -5, 30}, false);
    this->w.Step();
    const glm::vec3 forward = this->camera->Forward();
    ExpectNear(centre.GetTransform().Forward(), forward, "centre");
    ExpectNear(aside.GetTransform().Forward(), forward, "aside");
}

TYPED_TEST(Facing, FollowsLaterCameraTurnsOnlyWhenAsked) {
    auto& once = this->Label({2, 0, 0}, false);
    auto& always = this->Label({-2, 0, 0}, true);
    this->w.Step();
    const glm::vec3 first = this->camera->Forward();

    this->Aim({10, 3, 0}, {0, 0, 0});
    this->w.Step();
    // Guards the two checks below: if the camera had barely moved, a label that turned once and
    // one that keeps turning would look alike.
    ASSERT_GT(glm::length(this->camera->Forward() - first), 0.5f) << "the camera really turned";
    ExpectNear(once.GetTransform().Forward(), first, "turned once only");
    ExpectNear(always.GetTransform().Forward(), this->camera->Forward(), "keeps turning");
}

TYPED_TEST(Facing, RefreshTurnsAtOnce) {
    auto& once = this->Label({0, 0, 0}, false);
    this->w.Step();
    this->Aim({-8, 2, 5}, {0, 0, 0});
    // No step runs between the new aim and the check, so the turn has to come from this call
    // itself.
    once.RefreshRotation();
    ExpectNear(once.GetTransform().Forward(), this->camera->Forward(), "refreshed");
}

// A label that turns every frame skips the turn while nothing it depends on changed; each of
// these changes must bring it back to the camera's forward on the next frame.
TYPED_TEST(Facing, TurnsAgainAfterAnythingItDependsOnChanged) {
    platform::SceneObject& holder = this->w->CreateObject("Holder");
    platform::SceneObject& rig = this->w->CreateObject("Rig");
    this->camera->GetTransform().SetParent(&rig.GetTransform(), true);
    auto& label = this->Label({1, 0, 0}, true);
    label.GetTransform().SetParent(&holder.GetTransform(), true);
    this->w.Step();

    // The changes add up in this order: turning the holder back, for one, counts as a change
    // because an earlier entry turned it.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"nothing", [] {}},
        {"the label's parent turns", [&] { holder.GetTransform().SetEulerAngles({0, 70, 0}); }},
        {"the label is turned by hand", [&] { label.GetTransform().SetEulerAngles({30, 0, 10}); }},
        {"the camera turns", [&] { this->Aim({-6, 4, 2}, {0, 0, 0}); }},
        {"the camera's parent turns", [&] { rig.GetTransform().SetEulerAngles({0, -50, 0}); }},
        {"the label's parent turns back", [&] { holder.GetTransform().SetEulerAngles({0, 0, 0}); }},
        {"another camera takes over",
         [&] {
             // The pointer is replaced in the same change, because the check after the step reads
             // the new camera through it.
             this->w->Destroy(this->camera->Object());
             this->camera = &this->w->CreateObject("Second Camera").template AddComponent<platform::Camera>();
             this->Aim({7, 1, -3}, {0, 0, 0});
         }},
    };
    for (const auto& [what, change] : changes) {
        change();
        this->w.Step();
        ExpectNear(label.GetTransform().Forward(), this->camera->Forward(), what);
    }
}

TYPED_TEST(Facing, NoCameraLeavesTheObjectAsItIs) {
    this->w->Destroy(this->camera->Object());
    // A frame passes before the label exists, so its first frame comes after the camera's removal.
    this->w.Step();
    auto& label = this->Label({0, 0, 0}, true);
    const glm::quat before = label.GetTransform().Rotation();
    this->w.Step(2);
    // Compared exactly, without a tolerance, because the rotation should not be written at all.
    EXPECT_EQ(label.GetTransform().Rotation(), before);
}

}  // namespace
}  // namespace lootvale
