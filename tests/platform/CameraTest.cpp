/*
 * Tests the camera code by building a small scene, stepping it frame by frame and reading back
 * positions, angles, fields of view or screen points. Tests that run the brain first make a
 * camera, then give it virtual cameras to choose among, and read the outcome after a Step.
 * Projection and sight tests place the camera and call its methods directly, with no Step. The
 * parameterised suites share the same fixture, and gtest builds it anew for each case, so no
 * camera carries over from one to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <map>

#include "platform/Camera.h"
#include "platform/CameraBrain.h"
#include "platform/CameraShake.h"
#include "platform/Collider.h"
#include "platform/VirtualCamera.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

using lootvale::testing::TestWorld;

// The tolerance applies to each axis on its own, not to the distance between the points. EXPECT
// rather than ASSERT lets one failure report all the axes that are off.
void ExpectNear(glm::vec3 a, glm::vec3 b, float tolerance, const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

class CameraTest : public ::testing::Test {
protected:
    // Has to run before camera, brain or ActiveName are used, as it fills the two pointers. The
    // blend time is in seconds; a second call would leave the pointers on the newer camera.
    Camera& MakeCamera(float blendTime = 1) {
        SceneObject& o = w->CreateObject("Main Camera");
        camera = &o.AddComponent<Camera>();
        brain = &o.AddComponent<CameraBrain>();
        brain->_blendTime = blendTime;
        return *camera;
    }
    // Priority and field of view are set after the component is added, so they must be in place
    // before the next Step for the brain to act on them.
    VirtualCamera& MakeVirtual(std::string name, glm::vec3 position, int priority, float fov = 60) {
        SceneObject& o = w->CreateObject(std::move(name));
        o.GetTransform().SetPosition(position);
        auto& v = o.AddComponent<VirtualCamera>();
        v._priority = priority;
        v._fieldOfView = fov;
        return v;
    }
    // Dereferences brain, so MakeCamera must have run. No active virtual camera gives an empty
    // name, which is what the choice table uses for "none".
    std::string ActiveName() const {
        VirtualCamera* v = brain->ActiveVirtualCamera().Get();
        return v ? v->Object().Name() : "";
    }

    TestWorld w;
    // Not owned: both point at components of an object in w and stay null in a test that skips
    // MakeCamera.
    Camera* camera = nullptr;
    CameraBrain* brain = nullptr;
};

// ---------------------------------------------------------------- choosing

struct Candidate {
    const char* name;
    int priority;
    bool enabled = true;
    bool active = true;
};

struct ChoiceCase {
    const char* name;
    std::vector<Candidate> candidates;  // enabled in this order
    std::vector<const char*> reenable;  // then switched off and on again, in this order
    const char* expected;               // "" for none
};

class CameraBrainChoice : public CameraTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(CameraBrainChoice, FollowsTheVirtualCameraInCharge) {
    MakeCamera();
    // Keyed by std::string so that lookup compares the text; const char* keys would compare
    // addresses. Names must be unique within a case, or a later candidate replaces the earlier
    // entry.
    std::map<std::string, VirtualCamera*> made;
    for (const auto& c : GetParam().candidates) {
        auto& v = MakeVirtual(c.name, {0, 0, 0}, c.priority);
        v.SetEnabled(c.enabled);
        v.Object().SetActive(c.active);
        made[c.name] = &v;
    }
    // Runs after all candidates exist, so a name listed here becomes the most recently enabled.
    // With A and B both at 10, B leads at first, and toggling A puts A in charge.
    for (const char* name : GetParam().reenable) {
        made[name]->SetEnabled(false);
        made[name]->SetEnabled(true);
    }
    w.Step();
    EXPECT_EQ(ActiveName(), GetParam().expected);
}

// The lambda turns each row's name into the test's suffix, so names must be unique and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, CameraBrainChoice,
    ::testing::Values(ChoiceCase{"HighestPriority", {{"A", 10}, {"B", 20}, {"C", 15}}, {}, "B"},
                      ChoiceCase{"TieGoesToTheLatestEnabled", {{"A", 10}, {"B", 10}}, {}, "B"},
                      ChoiceCase{"ReenablingMakesLatest", {{"A", 10}, {"B", 10}}, {"A"}, "A"},
                      ChoiceCase{"ReenablingDoesNotBeatPriority", {{"A", 10}, {"B", 20}}, {"A"}, "B"},
                      ChoiceCase{"DisabledIgnored", {{"A", 30, false}, {"B", 5}}, {}, "B"},
                      ChoiceCase{"InactiveIgnored", {{"A", 30, true, false}, {"B", 5}}, {}, "B"},
                      ChoiceCase{"NoneEnabled", {{"A", 30, false}}, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- blending

TEST_F(CameraTest, FirstVirtualCameraIsCutTo) {
    MakeCamera();
    MakeVirtual("A", {4, 5, 6}, 10, 45);
    w.Step();
    ExpectNear(camera->Position(), {4, 5, 6}, 1e-5f);
    EXPECT_FLOAT_EQ(camera->FieldOfView(), 45);
    EXPECT_FALSE(brain->IsBlending());
}

TEST_F(CameraTest, BlendEasesInAndOutToTheNewCamera) {
    MakeCamera(1);
    MakeVirtual("A", {0, 0, 0}, 10, 60);
    w.Step();
    auto& b = MakeVirtual("B", {10, 0, 0}, 20, 40);
    b.GetTransform().SetEulerAngles({0, 90, 0});

    // A frame is 1/60 second and the blend lasts one second, so 15 frames are t = 0.25 and 3t² -
    // 2t³ = 0.1875 - 0.03125 = 0.15625. Position, field of view and yaw must all follow this one
    // factor: at 0.5 they are 5, 50 and 45.
    struct Expect {
        int frames;      // since B came on, the frame it did included
        float progress;  // smoothstep of the elapsed fraction
        bool blending;
    };
    int done = 0;
    for (auto [frames, k, blending] : {Expect{15, 0.15625f, true}, Expect{30, 0.5f, true},
                                       Expect{45, 0.84375f, true}, Expect{61, 1, false}}) {
        // The frame counts in the table are totals, so only the difference from the previous row
        // is stepped.
        w.Step(frames - done);
        done = frames;
        const std::string at = "after " + std::to_string(frames) + " frames";
        EXPECT_EQ(ActiveName(), "B") << at;
        EXPECT_EQ(brain->IsBlending(), blending) << at;
        EXPECT_NEAR(camera->Position().x, 10 * k, 1e-3f) << at;
        EXPECT_NEAR(camera->FieldOfView(), 60 - 20 * k, 1e-3f) << at;
        EXPECT_NEAR(camera->GetTransform().EulerAngles().y, 90 * k, 0.05f) << at;
    }
}

TEST_F(CameraTest, SwitchingBackBlendsFromWhereTheCameraIs) {
    MakeCamera(1);
    auto& a = MakeVirtual("A", {0, 0, 0}, 10);
    w.Step();
    // Equal priority is enough for B to take over, being enabled later, and disabling it hands
    // control back to A.
    auto& b = MakeVirtual("B", {10, 0, 0}, 10);
    w.Step(30);
    const glm::vec3 midway = camera->Position();
    ASSERT_NEAR(midway.x, 5, 1e-3f);
    b.SetEnabled(false);  // as a building hands the view back
    w.Step();
    EXPECT_EQ(ActiveName(), "A");
    EXPECT_TRUE(brain->IsBlending());
    // The new blend starts at the midway pose with its clock at zero. After one frame the eased
    // factor is about 0.0008, which moves the camera some 0.004 of the 5 units back to A. Starting
    // from B's own pose would jump by 5.
    EXPECT_LT(glm::length(camera->Position() - midway), 0.01f) << "no jump";
    w.Step(60);
    ExpectNear(camera->Position(), a.Pose().position, 1e-4f);
}

TEST_F(CameraTest, VirtualCameraFollowsAndLooksAt) {
    MakeCamera();
    SceneObject& player = w->CreateObject("Player");
    player.GetTransform().SetPosition({3, 0, 5});
    auto& v = MakeVirtual("Follow", {0, 0, 0}, 10);
    v._follow = Ref<Transform>(&player.GetTransform());
    v._lookAt = Ref<Transform>(&player.GetTransform());
    v._offset = {0, 10, -10};
    w.Step();
    // The offset is added to the followed position: {3, 0, 5} + {0, 10, -10} = {3, 10, -5}. The
    // view direction is then the offset reversed.
    ExpectNear(camera->Position(), {3, 10, -5}, 1e-4f);
    ExpectNear(camera->Forward(), glm::normalize(glm::vec3(0, -10, 10)), 1e-4f);

    // Blending belongs to a change of virtual camera. A moving target keeps the same one active,
    // so the camera arrives in full on the next frame.
    player.GetTransform().SetPosition({-2, 0, 1});
    w.Step();
    ExpectNear(camera->Position(), {-2, 10, -9}, 1e-4f, "same camera: no blend");
}

TEST_F(CameraTest, ImpulseShakesAndSettles) {
    MakeCamera();
    MakeVirtual("A", {1, 2, 3}, 10);
    w.Step();
    auto& source = w->CreateObject("Enemy").AddComponent<ImpulseSource>();
    source._duration = 0.5f;
    source.GenerateImpulse(1);
    w.Step();
    const float shake = glm::length(camera->Position() - glm::vec3(1, 2, 3));
    EXPECT_GT(shake, 0.1f);
    EXPECT_LE(shake, 1.0f);
    // With the earlier step this makes 31 frames, just past the half second of the impulse. The
    // exact return shows that the shake is added to the pose and not accumulated in it.
    w.Step(30);
    ExpectNear(camera->Position(), {1, 2, 3}, 1e-5f, "the shake leaves nothing behind");
}

TEST_F(CameraTest, WithoutVirtualCamerasTheCameraStays) {
    MakeCamera();
    camera->GetTransform().SetPosition({7, 8, 9});
    w.Step(5);
    ExpectNear(camera->Position(), {7, 8, 9}, 1e-6f);
    EXPECT_FALSE(brain->ActiveVirtualCamera());
}

// ---------------------------------------------------------------- camera

TEST_F(CameraTest, MainIsTheMarkedOneOrTheFirstEnabled) {
    // No Step is needed between these checks: adding, marking, deactivating and disabling a camera
    // each show in the very next call. A marked camera that is inactive gives way to the first
    // enabled one.
    EXPECT_FALSE(Camera::Main(w.World()));
    auto& first = w->CreateObject("First").AddComponent<Camera>();
    auto& marked = w->CreateObject("Marked").AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(w.World()).Get(), &first);
    marked._isMain = true;
    EXPECT_EQ(Camera::Main(w.World()).Get(), &marked);
    marked.Object().SetActive(false);
    EXPECT_EQ(Camera::Main(w.World()).Get(), &first);
    first.SetEnabled(false);
    EXPECT_FALSE(Camera::Main(w.World()));
}

class CameraProjection : public CameraTest, public ::testing::WithParamInterface<glm::vec2> {};

TEST_P(CameraProjection, ScreenPointToRayAndBackAgree) {
    Camera& cam = MakeCamera();
    cam.GetTransform().SetPosition({1, 2, 3});
    cam.GetTransform().SetEulerAngles({20, 30, 0});
    const glm::vec2 pixel = GetParam();
    const Ray ray = cam.ScreenPointToRay(pixel);
    EXPECT_NEAR(glm::length(ray.direction), 1, 1e-5f);
    EXPECT_NEAR(glm::dot(ray.origin - cam.Position(), cam.Forward()), cam.NearClip(), 1e-4f)
        << "starts on the near plane";
    // Distance 0 is the near-plane point itself. As the direction has length 1, the others are
    // world units along the ray, and each must project back to the pixel it came from.
    for (float distance : {0.0f, 1.0f, 7.0f, 300.0f}) {
        const glm::vec3 p = ray.origin + ray.direction * distance;
        const glm::vec3 screen = cam.WorldToScreenPoint(p);
        EXPECT_NEAR(screen.x, pixel.x, 0.05f) << distance;
        EXPECT_NEAR(screen.y, pixel.y, 0.05f) << distance;
        EXPECT_GT(screen.z, 0);
        // The matrices the renderer uses put the point on the same pixel.
        glm::vec4 clip = cam.ProjectionMatrix() * cam.ViewMatrix() * glm::vec4(p, 1);
        // Dividing by w gives -1 to 1 across the view, so 0 maps to 540 and 960. The literal size
        // has to match the test world's screen.
        glm::vec2 ndc = glm::vec2(clip) / clip.w;
        EXPECT_NEAR((ndc.x + 1) * 0.5f * 1080, pixel.x, 0.05f);
        EXPECT_NEAR((ndc.y + 1) * 0.5f * 1920, pixel.y, 0.05f);
    }
}

// The centre, three corners and two inner pixels, one of them fractional. Since y grows upwards,
// {0, 1920} is the top left.
INSTANTIATE_TEST_SUITE_P(Pixels, CameraProjection,
                         ::testing::Values(glm::vec2(540, 960), glm::vec2(0, 0), glm::vec2(1080, 1920),
                                           glm::vec2(0, 1920), glm::vec2(100, 1800),
                                           glm::vec2(777.5f, 12.25f)));

TEST_F(CameraTest, ScreenGeometryOfAKnownCamera) {
    Camera& cam = MakeCamera();
    cam._fieldOfView = 90;
    // The target's size sets both the aspect ratio and the pixel scale. Square and at 90 degrees,
    // the view is as wide to each side as it is deep, so {1, 0, 1} lands at 50 + 50 * 1 / 1 = 100.
    cam.SetRenderTarget(std::make_shared<RenderTarget>(RenderTarget{100, 100, "shot"}));
    EXPECT_EQ(cam.PixelSize(), glm::ivec2(100, 100));
    ExpectNear(cam.WorldToScreenPoint({0, 0, 5}), {50, 50, 5}, 1e-4f);
    ExpectNear(cam.WorldToScreenPoint({1, 0, 1}), {100, 50, 1}, 1e-4f, "right edge");
    ExpectNear(cam.WorldToScreenPoint({0, -2, 2}), {50, 0, 2}, 1e-4f, "bottom edge: origin bottom left");
    // The third component is signed depth along the view direction, which is how a caller tells a
    // point behind the camera from one in front.
    EXPECT_LT(cam.WorldToScreenPoint({0, 0, -1}).z, 0) << "behind";
    ExpectNear(cam.ScreenPointToRay({50, 50}).direction, {0, 0, 1}, 1e-6f);
    ExpectNear(cam.ScreenPointToRay({100, 100}).direction, glm::normalize(glm::vec3(1, 1, 1)), 1e-5f);

    cam.SetRenderTarget(nullptr);
    EXPECT_EQ(cam.PixelSize(), glm::ivec2(w->GetInput().ScreenWidth(), w->GetInput().ScreenHeight()));
    cam.SetDepthTexture(true);
    EXPECT_TRUE(cam.DepthTexture());
}

struct SightCase {
    const char* name;
    glm::vec3 center;
    float radius;
    bool seen;
};

class CameraSight : public CameraTest, public ::testing::WithParamInterface<SightCase> {};

// A square view of 90 degrees from the origin: the side planes are x = +-z and y = +-z, a point
// (6, 0, 5) lies 1 / sqrt(2) outside the right one.
TEST_P(CameraSight, SeesWhatReachesIntoTheView) {
    Camera& cam = MakeCamera();
    cam._fieldOfView = 90;
    cam.SetRenderTarget(std::make_shared<RenderTarget>(RenderTarget{100, 100, "shot"}));
    const SightCase& c = GetParam();
    EXPECT_EQ(cam.CurrentView().MaySee(c.center, c.radius), c.seen);
    // Turned round and moved, with the sphere turned and moved the same way.
    cam.GetTransform().SetPosition({3, 1, -2});
    // A half turn about y negates x and z, so {6, 0, 5} becomes {-3, 1, -7} once the camera's
    // position is added. The answer must not change, which fails if the planes ignore the camera's
    // transform.
    cam.GetTransform().SetEulerAngles({0, 180, 0});
    EXPECT_EQ(cam.CurrentView().MaySee(glm::vec3(3, 1, -2) + glm::vec3(-c.center.x, c.center.y, -c.center.z),
                                       c.radius),
              c.seen);
}

// The side rows bracket the distance of about 0.707: radius 0.6 falls short, 0.8 reaches in. The
// last two rows hold only while the far plane lies between 999 and 1000.5.
INSTANTIATE_TEST_SUITE_P(Table, CameraSight,
                         ::testing::Values(SightCase{"Ahead", {0, 0, 5}, 0, true},
                                           SightCase{"RightOutside", {6, 0, 5}, 0.6f, false},
                                           SightCase{"RightReachesIn", {6, 0, 5}, 0.8f, true},
                                           SightCase{"LeftOutside", {-6, 0, 5}, 0.6f, false},
                                           SightCase{"BelowOutside", {0, -6, 5}, 0.6f, false},
                                           SightCase{"BelowReachesIn", {0, -6, 5}, 0.8f, true},
                                           SightCase{"AboveOutside", {0, 6, 5}, 0.6f, false},
                                           SightCase{"Behind", {0, 0, -1}, 0.5f, false},
                                           SightCase{"BehindReachingTheNearPlane", {0, 0, -1}, 1.5f, true},
                                           SightCase{"PastTheFarPlane", {0, 0, 1001}, 0.5f, false},
                                           SightCase{"ReachingBackPastTheFarPlane", {0, 0, 1001}, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sits on the same object as the collider, so a press that hits the collider is counted here.
class PressSpy : public Component {
public:
    int presses = 0;
    void OnPointerPress() override { ++presses; }
};

TEST_F(CameraTest, PointerPressesWhatTheMainCameraSees) {
    Camera& cam = MakeCamera();
    cam.GetTransform().SetPosition({0, 10, -10});
    cam.GetTransform().LookAt({0, 0, 0});
    SceneObject& target = w->CreateObject("Button");
    target.AddComponent<SphereCollider>();
    auto& spy = target.AddComponent<PressSpy>();
    const glm::vec3 onScreen = cam.WorldToScreenPoint({0, 0, 0});

    w->GetInput().SetPointer(true, {onScreen.x, onScreen.y});
    w.Step();
    // The release must add no press of its own, and it makes the next pointer-down a new press.
    // Were the pointer still held, a count of 1 would not show that the later press missed.
    w->GetInput().SetPointer(false, {onScreen.x, onScreen.y});
    w.Step();
    EXPECT_EQ(spy.presses, 1);

    // The camera looks straight at the button, so the button is at the screen's centre, and 400
    // pixels to the right is still on screen but off the sphere.
    w->GetInput().SetPointer(true, {onScreen.x + 400, onScreen.y});
    w.Step();
    EXPECT_EQ(spy.presses, 1) << "beside it";
}

}  // namespace
}  // namespace lootvale::platform
