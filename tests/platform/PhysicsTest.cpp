#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/CharacterBody.h"
#include "platform/Collider.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Reflection.h"
#include "platform/TriggerSubscription.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

using lootvale::testing::TempDir;
using lootvale::testing::TestWorld;

// Shared by the callbacks and the test bodies. It lives for the whole process, so SetUp empties
// it, and so does a test that builds several worlds in a loop.
std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// Writes every contact and pointer callback of its object to the journal.
class ContactSpy : public Component {
public:
    // A line reads receiver first, then the other object: "Zone.enter(Hero)" means Zone was told
    // about Hero. One contact can therefore give two lines, one from each side that has a spy.
    void OnTriggerEnter(Collider& other) override {
        Journal().push_back(Object().Name() + ".enter(" + other.Object().Name() + ")");
    }
    void OnTriggerExit(Collider& other) override {
        Journal().push_back(Object().Name() + ".exit(" + other.Object().Name() + ")");
    }
    void OnPointerPress() override { Journal().push_back(Object().Name() + ".press"); }
    void OnPointerRelease() override { Journal().push_back(Object().Name() + ".release"); }
};

// Writes only the exits; entries reach the base step.
class ExitSpy : public Component {
public:
    void OnTriggerExit(Collider& other) override {
        Journal().push_back(Object().Name() + ".left(" + other.Object().Name() + ")");
    }
};

// Moves the body on its object by `step` every frame.
class Walker : public Component {
public:
    // World units per frame, not per second: a step of 0.2 is 12 units per second at 60 frames per
    // second.
    glm::vec3 step{0, 0, 0};
    void OnUpdate() override {
        // Without an enabled or present body to fetch, the step does nothing.
        if (auto body = GetComponent<CharacterBody>()) body->Move(step);
    }
};

// Reacts to an entry by disabling the other collider, or by destroying its object.
class Spoiler : public Component {
public:
    // Picks between the two ways to spoil a contact. Disabling works at once, while destruction
    // waits for the end of the frame, so the two leave different journals.
    bool destroy = false;
    void OnTriggerEnter(Collider& other) override {
        if (destroy)
            GetWorld().Destroy(other.Object());
        else
            other.SetEnabled(false);
    }
};

// Registers the component types that the scenes name and supplies the layer list. Derived fixtures
// add only a table row.
class PhysicsTest : public ::testing::Test {
protected:
    // Types and layers have to be in place before MakeWorld, because loading a scene looks both of
    // them up by name.
    void SetUp() override {
        TypeRegistry::Component<ContactSpy>("ContactSpy");
        TypeRegistry::Component<ExitSpy>("ExitSpy");
        TypeRegistry::Component<Walker>("Walker").Field("step", &Walker::step);
        TypeRegistry::Component<Spoiler>("Spoiler").Field("destroy", &Spoiler::destroy);
        Journal().clear();
        // Scenes refer to these names in "layer" and "_collisionMask", and Mask turns them into
        // bits.
        _content.Write("layers.json", R"({"layers": ["Default", "Player", "Enemy"]})");
    }

    // Takes the text of a JSON array and wraps it into a scene. The result points to a TestWorld,
    // so w->World() and (*w)-> both reach the world inside it.
    std::unique_ptr<TestWorld> MakeWorld(const std::string& objects) {
        auto w = std::make_unique<TestWorld>(testing::TestWorldOptions{.contentDir = _content.Path()});
        w->LoadJson(R"({"objects": )" + objects + "}");
        return w;
    }

    // Keeps the order of the query, so a comparison checks order as well as content. A reference
    // whose collider is gone becomes "<gone>" and shows up as a readable mismatch.
    static std::vector<std::string> Names(const std::vector<Ref<Collider>>& found) {
        std::vector<std::string> names;
        for (auto& c : found) names.push_back(c ? c->Object().Name() : "<gone>");
        return names;
    }

    // A still move of `body`: 1 when it was answered without a test, 0 when tested.
    static uint64_t StillMove(Physics& physics, CharacterBody& body) {
        // The counter is reset first so that it holds this one move.
        physics.ResetStats();
        body.Move({0, 0, 0});
        return physics.GetStats().restingMoves;
    }

    // Combines the bits of the named layers. An empty list stands for every layer here, so a table
    // row can leave it blank; without that case it would give a mask with no bits set.
    static LayerMask Mask(World& world, const std::vector<std::string>& layers) {
        if (layers.empty()) return kAllLayers;
        LayerMask m;
        for (auto& l : layers) m.bits |= Physics::MaskOf(world, {l}).bits;
        return m;
    }

    // Belongs to the fixture, so the folder outlives the worlds that test bodies create from it.
    TempDir _content;
};

// ---------------------------------------------------------------- overlap

constexpr const char* kOverlapScene = R"([
    {"name": "A", "components": [{"type": "SphereCollider", "_radius": 0.5}]},
    {"name": "EnemyBox", "layer": "Enemy", "position": [1.5, 0, 0], "components": [{"type": "BoxCollider"}]},
    {"name": "Zone", "position": [0, 0, 1.2], "components": [{"type": "SphereCollider", "_radius": 0.5, "_isTrigger": true}]},
    {"name": "Off", "components": [{"type": "SphereCollider", "enabled": false}]},
    {"name": "Asleep", "active": false, "components": [{"type": "SphereCollider"}]},
    {"name": "Parent", "active": false, "children": [{"name": "Child", "components": [{"type": "SphereCollider"}]}]},
    {"name": "Big", "position": [0, 0, -3], "scale": 4, "components": [{"type": "SphereCollider", "_radius": 0.5}]},
    {"name": "Hero", "layer": "Player", "position": [-1.5, 0, 0], "components": [{"type": "CharacterBody"}]},
    {"name": "Lying", "position": [5, 0, 0], "rotation": [0, 0, 90],
     "components": [{"type": "CapsuleCollider", "_radius": 0.5, "_height": 4}]},
    {"name": "Turned", "position": [0, 0, 10], "rotation": [0, 45, 0], "components": [{"type": "BoxCollider", "_size": [2, 2, 2]}]}
])";

// One sphere query against the shared scene, with the names it should return in order.
struct OverlapCase {
    const char* name;
    glm::vec3 center;
    float radius;
    // Given by name, since the masks can be built only once the world has loaded its layers.
    std::vector<std::string> layers;  // empty: all
    QueryTriggers triggers;
    std::vector<std::string> expected;
};

class PhysicsOverlap : public PhysicsTest, public ::testing::WithParamInterface<OverlapCase> {};

// Asks the same question right after loading and again after a frame. The first answer depends on
// the query bringing the colliders up to date itself, the second on what the frame left behind.
TEST_P(PhysicsOverlap, FindsTouchingCollidersInRegistrationOrder) {
    auto w = MakeWorld(kOverlapScene);
    const OverlapCase& c = GetParam();
    auto found =
        Physics::OverlapSphere(w->World(), c.center, c.radius, Mask(w->World(), c.layers), c.triggers);
    EXPECT_EQ(Names(found), c.expected);
    // Same answer inside a frame, after the physics phase synced placements.
    w->Step();
    found = Physics::OverlapSphere(w->World(), c.center, c.radius, Mask(w->World(), c.layers), c.triggers);
    EXPECT_EQ(Names(found), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsOverlap,
    ::testing::Values(
        OverlapCase{"AllLayersDisabledAndInactiveLeftOut",
                    {0, 0, 0},
                    1.1f,
                    {},
                    QueryTriggers::Include,
                    {"A", "EnemyBox", "Zone", "Big", "Hero"}},
        OverlapCase{"MaskLeavesOutOtherLayers",
                    {0, 0, 0},
                    1.1f,
                    {"Default"},
                    QueryTriggers::Include,
                    {"A", "Zone", "Big"}},
        OverlapCase{"TwoLayerMask",
                    {0, 0, 0},
                    1.1f,
                    {"Enemy", "Player"},
                    QueryTriggers::Include,
                    {"EnemyBox", "Hero"}},
        OverlapCase{"TriggersLeftOutOnRequest",
                    {0, 0, 0},
                    1.1f,
                    {},
                    QueryTriggers::Ignore,
                    {"A", "EnemyBox", "Big", "Hero"}},
        OverlapCase{"ScaleGrowsTheSphere", {0, 0, -5.5f}, 0.6f, {}, QueryTriggers::Include, {"Big"}},
        OverlapCase{"RotatedCapsuleLiesAlongX", {2.7f, 0, 0}, 0.4f, {}, QueryTriggers::Include, {"Lying"}},
        OverlapCase{"RotatedBoxCornerReaches", {0, 0, 11.3f}, 0.05f, {}, QueryTriggers::Include, {"Turned"}},
        OverlapCase{"JustBeyondTheCorner", {0, 0, 11.5f}, 0.05f, {}, QueryTriggers::Include, {}},
        OverlapCase{"NegativeRadiusFindsNothing", {0, 0, 0}, -1.0f, {}, QueryTriggers::Include, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Switching A off and on registers it anew, so it moves from the front of the results to the back.
// The query overload that fills a list replaces the earlier content instead of adding to it.
TEST_F(PhysicsTest, OverlapOrderFollowsRegistrationAndReusesTheList) {
    auto w = MakeWorld(kOverlapScene);
    SceneObject& a = w->Find("A");
    a.GetComponent<SphereCollider>()->SetEnabled(false);
    a.GetComponent<SphereCollider>()->SetEnabled(true);
    std::vector<Ref<Collider>> out;
    // Room for more than the five hits, so a changed data pointer could only mean that the query
    // gave up the caller's storage.
    out.reserve(16);
    const auto* storage = out.data();
    Physics::OverlapSphere(w->World(), {0, 0, 0}, 1.1f, kAllLayers, out);
    EXPECT_EQ(Names(out), (std::vector<std::string>{"EnemyBox", "Zone", "Big", "Hero", "A"}));
    // Zone's surface begins 0.7 from the origin, so this small sphere touches A alone.
    Physics::OverlapSphere(w->World(), {0, 0, 0}, 0.2f, kAllLayers, out);
    EXPECT_EQ(Names(out), (std::vector<std::string>{"A"}));
    EXPECT_EQ(out.data(), storage);
}

// No frame runs between the changes and the queries: a query outside a frame has to notice both
// the new position and the deactivation by itself.
TEST_F(PhysicsTest, OverlapSeesObjectsMovedByTransform) {
    auto w = MakeWorld(kOverlapScene);
    w->Find("A").GetTransform().SetPosition({50, 0, 0});
    EXPECT_EQ(Names(Physics::OverlapSphere(w->World(), {50, 0, 0}, 0.1f, kAllLayers)),
              (std::vector<std::string>{"A"}));
    w->Find("A").SetActive(false);
    EXPECT_TRUE(Physics::OverlapSphere(w->World(), {50, 0, 0}, 0.1f, kAllLayers).empty());
}

// Colliders coming and going where others stand (loot, bolts) leave the grid as it is; a level
// that goes leaves its cells behind, and once they far outnumber those in use the grid is built
// again from what is left.
TEST_F(PhysicsTest, ManyCollidersComeAndGo) {
    auto w = MakeWorld("[]");
    Physics& physics = w->World().Service<Physics>();
    auto at = [](int i) { return glm::vec3((i % 20) * 10.0f, 0, (i / 20) * 10.0f); };  // a cell each
    std::vector<SceneObject*> objects;
    for (int i = 0; i < 400; ++i) {
        SceneObject& o = w->World().CreateObject("S" + std::to_string(i));
        o.GetTransform().SetPosition(at(i));
        o.AddComponent<SphereCollider>().SetRadius(0.5f);
        objects.push_back(&o);
    }
    w->Step();
    physics.ResetStats();
    for (int i = 0; i < 1000; ++i) objects[0]->SetActive(i % 2 == 1);
    w->Step();
    EXPECT_EQ(physics.GetStats().gridRebuilds, 0u) << "comings and goings alone";

    for (int i = 20; i < 400; ++i) w->World().Destroy(*objects[i]);
    w->Step();
    EXPECT_EQ(physics.GetStats().gridRebuilds, 1u) << "the cells of 380 gone, 20 in use";
    for (int i = 0; i < 400; ++i) {
        auto found = Physics::OverlapSphere(w->World(), at(i), 0.1f, kAllLayers);
        if (i < 20)
            EXPECT_EQ(Names(found), (std::vector<std::string>{"S" + std::to_string(i)}));
        else
            EXPECT_TRUE(found.empty()) << i;
    }
    SceneObject& late = w->World().CreateObject("Late");
    late.GetTransform().SetPosition(at(399));
    late.AddComponent<SphereCollider>().SetRadius(0.5f);
    w->Step();
    EXPECT_EQ(Names(Physics::OverlapSphere(w->World(), at(399), 0.1f, kAllLayers)),
              (std::vector<std::string>{"Late"}));
    EXPECT_EQ(physics.GetStats().gridRebuilds, 1u);
}

TEST_F(PhysicsTest, BadShapeFieldsAreNamedAndClamped) {
    // Opened before the world is made, because the message is logged while the scene loads.
    LogCapture log;
    auto w = MakeWorld(R"([{"name": "Bad", "components": [{"type": "SphereCollider", "_radius": -2}]}])");
    EXPECT_TRUE(log.ContainsSubstring("Bad:SphereCollider._radius: must be a finite number of at least 0"));
    EXPECT_EQ(w->Find("Bad").GetComponent<SphereCollider>()->Radius(), 0.0f);
    // A radius clamped to zero leaves a point, which a query around it still finds. The collider
    // stays registered in spite of its bad field.
    EXPECT_EQ(Names(Physics::OverlapSphere(w->World(), {0, 0, 0}, 0.1f, kAllLayers)),
              (std::vector<std::string>{"Bad"}));
}

// ---------------------------------------------------------------- raycast

struct RayCase {
    // One ray against four colliders in the scene below, three of them along the x axis.
    const char* name;
    glm::vec3 origin, direction;
    float maxDistance;
    std::vector<std::string> layers;
    QueryTriggers triggers;
    std::string expected;  // empty: no hit
    // Measured in world units from the origin of the ray, whatever the length of the direction.
    float distance;
};

class PhysicsRaycast : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {};

// Checks which collider is hit first, how far away it is, and that the reported point lies at that
// same distance from the origin.
TEST_P(PhysicsRaycast, HitsTheNearestMatchingCollider) {
    auto w = MakeWorld(R"([
        {"name": "Zone", "position": [2, 0, 0], "components": [{"type": "SphereCollider", "_radius": 0.5, "_isTrigger": true}]},
        {"name": "Wall", "position": [5, 0, 0], "components": [{"type": "BoxCollider"}]},
        {"name": "Enemy", "layer": "Enemy", "position": [8, 0, 0], "components": [{"type": "BoxCollider"}]},
        {"name": "Far", "position": [40, 0, 40], "components": [{"type": "BoxCollider"}]}
    ])");
    const RayCase& c = GetParam();
    auto hit = Physics::Raycast(w->World(), c.origin, c.direction, c.maxDistance, Mask(w->World(), c.layers),
                                c.triggers);
    // An empty name means a miss. The early return matters, since the checks below read the hit.
    if (c.expected.empty()) {
        EXPECT_FALSE(hit.has_value());
        return;
    }
    ASSERT_TRUE(hit.has_value());
    ASSERT_TRUE(hit->collider);
    EXPECT_EQ(hit->collider->Object().Name(), c.expected);
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    EXPECT_NEAR(glm::length(hit->point - c.origin), c.distance, 1e-3f);
}

// The shapes reach 0.5 from their centres, so Zone is met at 1.5, Wall at 4.5 and Enemy at 7.5. A
// ray starting inside Zone passes out of it and meets Wall 2.5 further on. The diagonal ray meets
// Far's face at z = 39.5, where x is 39.7 and so within the box; its length is 39.5 times the
// square root of 2. The backward ray enters through the face at x = 40.5 after 9.5 units along
// each axis.
INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsRaycast,
    ::testing::Values(
        RayCase{"TriggerFirst", {0, 0, 0}, {1, 0, 0}, 100, {}, QueryTriggers::Include, "Zone", 1.5f},
        RayCase{"TriggersIgnored", {0, 0, 0}, {1, 0, 0}, 100, {}, QueryTriggers::Ignore, "Wall", 4.5f},
        RayCase{
            "MaskSkipsToEnemy", {0, 0, 0}, {1, 0, 0}, 100, {"Enemy"}, QueryTriggers::Include, "Enemy", 7.5f},
        RayCase{
            "DirectionNeedNotBeUnit", {0, 0, 0}, {10, 0, 0}, 100, {}, QueryTriggers::Ignore, "Wall", 4.5f},
        RayCase{"StartingInsideDoesNotHitIt",
                {2, 0, 0},
                {1, 0, 0},
                100,
                {},
                QueryTriggers::Include,
                "Wall",
                2.5f},
        RayCase{"DiagonalAcrossTheField",
                {0.2f, 0, 0},
                {1, 0, 1},
                100,
                {},
                QueryTriggers::Include,
                "Far",
                39.5f * 1.41421356f},
        RayCase{"BackwardsAcrossTheField",
                {50, 0, 49.8f},
                {-1, 0, -1},
                100,
                {},
                QueryTriggers::Include,
                "Far",
                9.5f * 1.41421356f},
        RayCase{"StraightDown", {5, 10, 0}, {0, -1, 0}, 100, {}, QueryTriggers::Include, "Wall", 9.5f},
        RayCase{"TooShort", {0, 0, 0}, {1, 0, 0}, 1.0f, {}, QueryTriggers::Include, "", 0},
        RayCase{"ZeroDirection", {0, 0, 0}, {0, 0, 0}, 100, {}, QueryTriggers::Include, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- character bodies

TEST_F(PhysicsTest, BodySlidesAlongWallAndReportsItsVelocity) {
    // Wall face at x = 2; the body walks diagonally into it.
    auto w = MakeWorld(R"([
        {"name": "Wall", "position": [2.5, 0, 0], "components": [{"type": "BoxCollider", "_size": [1, 4, 40]}]},
        {"name": "Hero", "components": [{"type": "CharacterBody", "_radius": 0.5, "_height": 2, "_skinWidth": 0.02},
                                        {"type": "Walker", "step": [0.2, 0, 0.2]}]}
    ])");
    // The body is half a unit wide on each side, so with the wall's face at x = 2 its centre can
    // get no further than 1.5.
    auto body = w->Find("Hero").GetComponent<CharacterBody>();
    w->Step();
    EXPECT_NEAR(body->Velocity().x, 12.0f, 1e-3f);  // 0.2 per 1/60 s, unobstructed
    EXPECT_NEAR(body->Velocity().z, 12.0f, 1e-3f);
    // Thirty frames in total. The blocked x stays near 1.48, a skin of 0.02 short of contact,
    // while z adds up to 30 * 0.2 = 6.
    w->Step(29);
    glm::vec3 p = w->Find("Hero").GetTransform().Position();
    EXPECT_GT(p.x, 1.45f);
    EXPECT_LE(p.x, 1.5f);           // radius 0.5 from the wall, never through it
    EXPECT_NEAR(p.z, 6.0f, 1e-3f);  // the sideways part of every step survives the slide
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    // Velocity reports the distance really covered in the last frame and not the step asked for:
    // against the wall x drops to about zero and z keeps its 12 units per second.
    EXPECT_NEAR(body->Velocity().x, 0.0f, 0.05f);
    EXPECT_NEAR(body->Velocity().z, 12.0f, 1e-2f);
    // Touching an upright wall does not count as standing on something.
    EXPECT_FALSE(body->IsGrounded());
}

TEST_F(PhysicsTest, BodyVelocityIsZeroWhenTheFrameHadNoTime) {
    auto w = MakeWorld(
        R"([{"name": "Hero", "components": [{"type": "CharacterBody"}, {"type": "Walker", "step": [0, 0, 0.5]}]}])");
    // With no time in the frame, displacement divided by time has no value, so velocity must come
    // out as zero. Move takes a distance and still shifts the body by 0.5.
    w->World().SetTimeScale(0);
    w->Step();
    EXPECT_NEAR(w->Find("Hero").GetTransform().Position().z, 0.5f, 1e-5f);
    EXPECT_EQ(w->Find("Hero").GetComponent<CharacterBody>()->Velocity(), glm::vec3(0));
}

// One obstacle in the walker's path and whether it should hold the walker up.
struct BlockCase {
    const char* name;
    const char* blocker;  // object spec, placed with its face at x = 2.5
    bool stops;
};

class PhysicsBodyBlocking : public PhysicsTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(PhysicsBodyBlocking, OnlySolidCollidersOnTheMaskStopTheBody) {
    // Left without its closing brace on purpose: the code below either closes it or first adds a
    // "children" list holding the blocker.
    std::string hero =
        R"({"name": "Hero", "components": [{"type": "CharacterBody", "_collisionMask": ["Default", "Player"]},
                                                          {"type": "Walker", "step": [0.25, 0, 0]}])";
    std::string blocker = GetParam().blocker;
    std::string scene = std::string("[") + blocker + "," + hero;
    // The blocker's name decides the layout, so a row meant to ride on the hero has to call its
    // object "Child".
    if (blocker.find("\"Child\"") != std::string::npos)  // a blocker that rides on the hero itself
        scene = std::string("[") + hero + R"(, "children": [)" + blocker + "]}";
    else
        scene += "}";
    auto w = MakeWorld(scene + "]");
    // Twenty frames of 0.25. A body that is stopped rests at 2.5 - 0.5 = 2, give or take the skin;
    // one that passes reaches 5.
    w->Step(20);  // 5 units unobstructed
    float x = w->Find("Hero").GetTransform().Position().x;
    if (GetParam().stops)
        EXPECT_NEAR(x, 2.0f, 0.03f);
    else
        EXPECT_NEAR(x, 5.0f, 1e-3f);
}

// The first two rows block with a plain box and with another body's capsule. The others fail one
// condition each: a trigger, a layer missing from the hero's mask, a disabled collider, and a
// collider on the hero's own child.
INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsBodyBlocking,
    ::testing::Values(
        BlockCase{"SolidBox",
                  R"({"name": "Wall", "position": [3, 0, 0], "components": [{"type": "BoxCollider"}]})",
                  true},
        BlockCase{"OtherBody",
                  R"({"name": "Other", "position": [3, 0, 0], "components": [{"type": "CharacterBody"}]})",
                  true},
        BlockCase{
            "Trigger",
            R"({"name": "Wall", "position": [3, 0, 0], "components": [{"type": "BoxCollider", "_isTrigger": true}]})",
            false},
        BlockCase{
            "LayerOffTheMask",
            R"({"name": "Wall", "layer": "Enemy", "position": [3, 0, 0], "components": [{"type": "BoxCollider"}]})",
            false},
        BlockCase{
            "DisabledBox",
            R"({"name": "Wall", "position": [3, 0, 0], "components": [{"type": "BoxCollider", "enabled": false}]})",
            false},
        BlockCase{"OwnChild",
                  R"({"name": "Child", "position": [3, 0, 0], "components": [{"type": "BoxCollider"}]})",
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// At x = 2.3 with radius 0.5 the body reaches 2.8, which is 0.3 inside the wall's face at 2.5. A
// move of zero length is enough to resolve that and sets it back to 2.
TEST_F(PhysicsTest, BodyStartingInsideIsPushedOut) {
    auto w = MakeWorld(R"([
        {"name": "Wall", "position": [3, 0, 0], "components": [{"type": "BoxCollider"}]},
        {"name": "Hero", "position": [2.3, 0, 0], "components": [{"type": "CharacterBody"}]}
    ])");
    w->Find("Hero").GetComponent<CharacterBody>()->Move({0, 0, 0});
    EXPECT_NEAR(w->Find("Hero").GetTransform().Position().x, 2.0f, 0.01f);
}

TEST_F(PhysicsTest, BodyIsGroundedWhenItLands) {
    auto w = MakeWorld(R"([
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "_size": [60, 1, 60]}]},
        {"name": "Hero", "position": [0, 1.05, 0], "components": [{"type": "CharacterBody", "_skinWidth": 0.01}]}
    ])");
    auto body = w->Find("Hero").GetComponent<CharacterBody>();
    // The floor's top is at y = 0 and the body's centre stands 1 above its foot, so the fall of
    // 0.3 is cut short at about 1.01, the skin included. The sideways 0.1 of the same move must
    // survive the landing.
    body->Move({0.1f, -0.3f, 0});
    EXPECT_TRUE(body->IsGrounded());
    EXPECT_NEAR(w->Find("Hero").GetTransform().Position().y, 1.01f, 0.01f);
    EXPECT_NEAR(w->Find("Hero").GetTransform().Position().x, 0.1f, 1e-3f);
    // The flag describes the latest move: going up clears it again.
    body->Move({0.1f, 0.5f, 0});
    EXPECT_FALSE(body->IsGrounded());
}

// ---------------------------------------------------------------- triggers

constexpr const char* kZoneScene = R"([
    {"name": "Zone", "position": [5, 0, 0],
     "components": [{"type": "SphereCollider", "_radius": 1, "_isTrigger": true}, {"type": "ContactSpy"}]},
    {"name": "Rock", "position": [5, 0, 0.5], "components": [{"type": "SphereCollider", "_radius": 0.2}, {"type": "ContactSpy"}]},
    {"name": "Hero", "components": [{"type": "CharacterBody"}, {"type": "ContactSpy"}]}
])";

// Follows a single contact from entry to exit. Movement inside the trigger must not repeat the
// entry, and frames spent outside must not repeat the exit. Zone is registered before Hero, so its
// side is told first both times.
TEST_F(PhysicsTest, TriggerEntryAndExitReportedOnceEach) {
    auto w = MakeWorld(kZoneScene);
    w->Step(2);
    EXPECT_TRUE(Journal().empty());  // a static collider in a trigger is no contact
    // One unit from the centre of Zone, closer than the two radii together, 1 + 0.5.
    w->Find("Hero").GetTransform().SetPosition({5, 0, -1});
    w->Step();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Zone.enter(Hero)", "Hero.enter(Zone)"}));
    w->Find("Hero").GetTransform().SetPosition({5, 0, -0.5f});
    w->Step(3);
    EXPECT_EQ(Journal().size(), 2u);
    Journal().clear();
    w->Find("Hero").GetTransform().SetPosition({0, 0, 0});
    w->Step(3);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Zone.exit(Hero)", "Hero.exit(Zone)"}));
}

// Contacts stop asking a type whose base step ran, for that edge only.
TEST_F(PhysicsTest, ATypeWithOnlyAnExitStepGetsEveryExit) {
    // ExitSpy leaves the entry step to its base class, so the first entry is the moment at which
    // entries stop being asked for. Exits have to go on being delivered to the same type.
    auto w = MakeWorld(R"([
        {"name": "Zone", "position": [5, 0, 0],
         "components": [{"type": "SphereCollider", "_radius": 1, "_isTrigger": true}, {"type": "ExitSpy"}]},
        {"name": "Hero", "components": [{"type": "CharacterBody"}, {"type": "ExitSpy"}]}
    ])");
    // The second visit is the one that counts: a type dropped for both edges after the first would
    // miss the later exits.
    for (int visit = 0; visit < 2; ++visit) {
        w->Find("Hero").GetTransform().SetPosition({5, 0, -1});
        w->Step(2);
        w->Find("Hero").GetTransform().SetPosition({0, 0, 0});
        w->Step(2);
    }
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Zone.left(Hero)", "Hero.left(Zone)", "Zone.left(Hero)",
                                                   "Hero.left(Zone)"}));
}

// One way of ending a contact other than moving apart.
struct LeaveCase {
    const char* name;
    // A plain function pointer, which the table's lambdas convert to because they capture nothing.
    void (*leave)(TestWorld& w);
};

class PhysicsSilentLeave : public PhysicsTest, public ::testing::WithParamInterface<LeaveCase> {};

// A contact that ends because one side is switched off or destroyed is forgotten without a
// callback. Moving the hero out afterwards must not bring a late exit either.
TEST_P(PhysicsSilentLeave, NoExitIsReported) {
    auto w = MakeWorld(kZoneScene);
    w->Find("Hero").GetTransform().SetPosition({5, 0, -1});
    w->Step();
    // Makes sure the contact existed, on both sides, before it is broken. Otherwise the empty
    // journal at the end would prove nothing.
    ASSERT_EQ(Journal().size(), 2u);
    Journal().clear();
    GetParam().leave(*w);
    w->Step(2);
    // In the destroyed case there is no hero left to move.
    if (SceneObject* hero = w->World().FindObject("Hero")) hero->GetTransform().SetPosition({0, 0, 0});
    w->Step(2);
    // The message is built only when the check fails, so front() is not called on an empty
    // journal.
    EXPECT_TRUE(Journal().empty()) << Journal().front();
}

// Covers both sides of the contact and three ways to leave: a disabled component, a deactivated
// object, and destruction. In the last row the hero's object stays alive and only its body goes,
// so the later move still happens without a collider.
INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsSilentLeave,
    ::testing::Values(
        LeaveCase{"TriggerDisabled",
                  [](TestWorld& w) { w.Find("Zone").GetComponent<SphereCollider>()->SetEnabled(false); }},
        LeaveCase{"BodyDisabled",
                  [](TestWorld& w) { w.Find("Hero").GetComponent<CharacterBody>()->SetEnabled(false); }},
        LeaveCase{"TriggerObjectDeactivated", [](TestWorld& w) { w.Find("Zone").SetActive(false); }},
        LeaveCase{"BodyObjectDeactivated", [](TestWorld& w) { w.Find("Hero").SetActive(false); }},
        LeaveCase{"BodyObjectDestroyed", [](TestWorld& w) { w->Destroy(w.Find("Hero")); }},
        LeaveCase{"BodyComponentDestroyed",
                  [](TestWorld& w) { w->Destroy(*w.Find("Hero").GetComponent<CharacterBody>()); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Disabling the trigger drops the contact without an exit, so enabling it again while the hero is
// still inside counts as a new entry.
TEST_F(PhysicsTest, ReenabledInsideEntersAgain) {
    auto w = MakeWorld(kZoneScene);
    w->Find("Hero").GetTransform().SetPosition({5, 0, -1});
    w->Step();
    Journal().clear();
    auto zone = w->Find("Zone").GetComponent<SphereCollider>();
    zone->SetEnabled(false);
    w->Step();
    zone->SetEnabled(true);
    w->Step(2);
    // Enabled again, the zone now registered after the hero: the hero's side is told first.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Hero.enter(Zone)", "Zone.enter(Hero)"}));
}

// One visitor standing inside the zone from the start, and whether the pair should be reported.
struct PairCase {
    const char* name;
    const char* visitor;  // placed inside the trigger "Zone" at (5, 0, 0)
    bool reported;
};

class PhysicsTriggerPairs : public PhysicsTest, public ::testing::WithParamInterface<PairCase> {};

// The visitor does not move in any row. What counts is whether one side is of a kind that can
// move: a body, a collider marked as moving, or a collider that shares its object with a body.
TEST_P(PhysicsTriggerPairs, ContactsNeedSomethingThatMoves) {
    auto w = MakeWorld(std::string(R"([
        {"name": "Zone", "position": [5, 0, 0],
         "components": [{"type": "SphereCollider", "_radius": 1, "_isTrigger": true}, {"type": "ContactSpy"}]},)") +
                       GetParam().visitor + "]");
    w->Step(2);
    if (GetParam().reported)
        EXPECT_EQ(Journal(), (std::vector<std::string>{"Zone.enter(Visitor)", "Visitor.enter(Zone)"}));
    else
        EXPECT_TRUE(Journal().empty());
}

// Two standing colliders are left out even when both are triggers. In the row with a collider
// beside a body, the body's own shape is lifted 20 units away, so the reported contact must come
// from the capsule next to it. The last visitor is marked as moving but stands 1.6 away, beyond
// the radii of 1 and 0.5.
INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsTriggerPairs,
    ::testing::Values(
        PairCase{
            "StaticCollider",
            R"({"name": "Visitor", "position": [5, 0, 0.5], "components": [{"type": "SphereCollider"}, {"type": "ContactSpy"}]})",
            false},
        PairCase{
            "StaticTrigger",
            R"({"name": "Visitor", "position": [5, 0, 0.5], "components": [{"type": "SphereCollider", "_isTrigger": true}, {"type": "ContactSpy"}]})",
            false},
        PairCase{
            "MovingCollider",
            R"({"name": "Visitor", "position": [5, 0, 0.5], "components": [{"type": "SphereCollider", "_moving": true}, {"type": "ContactSpy"}]})",
            true},
        PairCase{
            "MovingTrigger",
            R"({"name": "Visitor", "position": [5, 0, 0.5], "components": [{"type": "BoxCollider", "_moving": true, "_isTrigger": true}, {"type": "ContactSpy"}]})",
            true},
        PairCase{
            "CharacterBody",
            R"({"name": "Visitor", "position": [5, 0, 1.2], "components": [{"type": "CharacterBody"}, {"type": "ContactSpy"}]})",
            true},
        PairCase{
            "ColliderBesideABody",
            R"({"name": "Visitor", "position": [5, 0, 0.5], "components": [{"type": "CharacterBody", "_center": [0, 20, 0]}, {"type": "CapsuleCollider"}, {"type": "ContactSpy"}]})",
            true},
        PairCase{
            "MovingButApart",
            R"({"name": "Visitor", "position": [5, 0, 1.6], "components": [{"type": "SphereCollider", "_radius": 0.5, "_moving": true}, {"type": "ContactSpy"}]})",
            false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, BoxTriggerTellsTouchingFromNearlyTouching) {
    // Box against capsule goes through Bullet's closest points; the face is at x = 4.
    auto w = MakeWorld(R"([
        {"name": "Zone", "position": [5, 0, 0],
         "components": [{"type": "BoxCollider", "_size": [2, 2, 2], "_isTrigger": true}, {"type": "ContactSpy"}]},
        {"name": "Hero", "position": [3.45, 0, 0], "components": [{"type": "CharacterBody"}]}
    ])");
    // At 3.45 the body's surface is at 3.95, short of the face by 0.05. At 3.55 it is at 4.05,
    // inside by the same amount. A contact test with too much tolerance would report the first
    // position.
    w->Step();
    EXPECT_TRUE(Journal().empty());
    w->Find("Hero").GetTransform().SetPosition({3.55f, 0, 0});
    w->Step();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Zone.enter(Hero)"}));
    // Back to the gap of 0.05, now with some height added, which must not keep the contact alive.
    // Hero has no spy, so just the zone's lines appear.
    w->Find("Hero").GetTransform().SetPosition({3.45f, 0.5f, 0});
    w->Step();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Zone.enter(Hero)", "Zone.exit(Hero)"}));
}

// What the first zone does to the body and which contact lines that leaves.
struct SpoilCase {
    const char* name;
    bool destroy;
    std::vector<std::string> expected;
};

class PhysicsTriggerCallbacks : public PhysicsTest, public ::testing::WithParamInterface<SpoilCase> {};

// Both zones gain the hero in the same frame, and the callback of the first one interferes before
// the second has been reported.
TEST_P(PhysicsTriggerCallbacks, EntriesOfOneFrameSurviveWhatCallbacksDo) {
    auto w = MakeWorld(std::string(R"([
        {"name": "Zone1", "position": [5, 0, 0], "components": [{"type": "SphereCollider", "_radius": 1, "_isTrigger": true},
                                                              {"type": "ContactSpy"}, {"type": "Spoiler", "destroy": )") +
                       (GetParam().destroy ? "true" : "false") + R"(}]},
        {"name": "Zone2", "position": [5, 0, 1], "components": [{"type": "SphereCollider", "_radius": 1, "_isTrigger": true}, {"type": "ContactSpy"}]},
        {"name": "Hero", "components": [{"type": "CharacterBody"}, {"type": "ContactSpy"}]}
    ])");
    // Half a unit from the centre of either zone, so one placement makes both contacts.
    w->Find("Hero").GetTransform().SetPosition({5, 0, 0.5f});
    w->Step();
    EXPECT_EQ(Journal(), GetParam().expected);
    Journal().clear();
    // The hero is gone in one row and its body disabled in the other. Neither may produce an exit,
    // even for entries that were reported.
    if (SceneObject* hero = w->World().FindObject("Hero")) hero->GetTransform().SetPosition({0, 0, 0});
    w->Step(2);
    EXPECT_TRUE(Journal().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsTriggerCallbacks,
    ::testing::Values(
        // The contact being reported finishes on both sides; the disabled body's later one is dropped.
        SpoilCase{"DisablesTheBody", false, {"Zone1.enter(Hero)", "Hero.enter(Zone1)"}},
        // Destruction waits for the end of the frame, so the body still meets the second zone.
        SpoilCase{"DestroysTheBody",
                  true,
                  {"Zone1.enter(Hero)", "Hero.enter(Zone1)", "Zone2.enter(Hero)", "Hero.enter(Zone2)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- subscriptions

TEST_F(PhysicsTest, TriggerSubscriptionFiltersAndLivesWithItsOwner) {
    // Arrow is a moving collider without a body, there to show what the filter lets through.
    // Watcher owns the subscriptions and stands for their lifetime, though it takes no part in the
    // contacts.
    auto w = MakeWorld(R"([
        {"name": "Zone", "position": [5, 0, 0], "components": [{"type": "SphereCollider", "_radius": 1, "_isTrigger": true}]},
        {"name": "Hero", "components": [{"type": "CharacterBody"}]},
        {"name": "Arrow", "position": [-10, 0, 0], "components": [{"type": "SphereCollider", "_radius": 0.1, "_moving": true}]},
        {"name": "Watcher", "components": [{"type": "ContactSpy"}]}
    ])");
    auto watcher = w->Find("Watcher").GetComponent<ContactSpy>();
    SceneObject& zone = w->Find("Zone");
    // Builds a callback with its own label. The label is held as a pointer, which stays valid
    // because string literals are passed.
    auto log = [](const char* what) {
        return [what](Collider& other) {
            Journal().push_back(std::string(what) + "(" + other.Object().Name() + ")");
        };
    };
    // Dropping the handle leaves the subscription in place.
    OnTriggerEnterWhere(
        *watcher, *zone.GetComponent<SphereCollider>(),
        [](Collider& other) { return other.IsCharacterBody(); }, log("enter"));
    // A null filter accepts every collider. This handle is kept so that it can be disconnected
    // below.
    TriggerSubscription exits = OnTriggerExitWhere(*watcher, zone, nullptr, log("exit"));
    EXPECT_TRUE(exits.Connected());

    auto place = [&](const char* name, glm::vec3 p) { w->Find(name).GetTransform().SetPosition(p); };
    // Both objects enter in the same frame, but the filter on the entry subscription passes
    // character bodies alone, so Arrow leaves no line.
    place("Arrow", {5, 0, 0});
    place("Hero", {5, 0, -1});
    w->Step();
    place("Hero", {0, 0, 0});
    w->Step();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"enter(Hero)", "exit(Hero)"}));

    Journal().clear();
    exits.Disconnect();
    EXPECT_FALSE(exits.Connected());
    // Arrow leaves the zone now, which the unfiltered exit subscription would have reported had it
    // still been connected.
    place("Arrow", {-10, 0, 0});
    w->Step();
    EXPECT_TRUE(Journal().empty());

    TriggerSubscription again = OnTriggerExitWhere(*watcher, zone, nullptr, log("exit"));
    // Destroys the owning component. The step that follows carries this out, after which the
    // handle reads as disconnected and the hero's next visit is not reported.
    w->World().Destroy(*watcher);
    w->Step();
    EXPECT_FALSE(again.Connected());
    place("Hero", {5, 0, -1});
    w->Step();
    place("Hero", {0, 0, 0});
    w->Step();
    EXPECT_TRUE(Journal().empty());
}

// ---------------------------------------------------------------- pointer

struct PointerCase {
    // One press and release, with an optional event while the pointer is held.
    const char* name;
    glm::vec2 down, up;
    bool claimed;
    // Runs after the press has been handled; null when nothing happens in between.
    void (*between)(TestWorld& w);
    std::vector<std::string> expected;
};

class PhysicsPointer : public PhysicsTest, public ::testing::WithParamInterface<PointerCase> {};

// The press picks an object and the release goes back to that object, wherever the pointer is by
// then. Afterwards no pressed object may be remembered, in any row.
TEST_P(PhysicsPointer, PressAndReleaseReachTheObjectPressed) {
    auto w = MakeWorld(R"([
        {"name": "Button", "position": [1, 0, 1], "components": [{"type": "BoxCollider"}, {"type": "ContactSpy"}]},
        {"name": "Other", "position": [5, 0, 5], "components": [{"type": "BoxCollider"}, {"type": "ContactSpy"}]},
        {"name": "Ghost", "position": [8, 0, 8], "components": [{"type": "BoxCollider", "_isTrigger": true}, {"type": "ContactSpy"}]}
    ])");
    // Looking straight down: pixel (x, y) is the world point (x, 0, y).
    w->World().Service<Physics>().SetPickRay([](glm::vec2 px) {
        // The ray starts 10 above the ground and points straight down, so the objects' x and z
        // positions can be used as pixel coordinates.
        return std::optional<Ray>(Ray{{px.x, 10, px.y}, {0, -1, 0}});
    });
    const PointerCase& c = GetParam();
    bool claim = c.claimed;
    // Plays the part of a user interface that takes the pointer. It runs in the input phase, and
    // the row expecting no lines shows that a claim made there is respected by the press.
    w->World().AddSystem(FramePhase::Input, [&claim](World& world) {
        if (claim && world.GetInput().PointerDown()) world.GetInput().ClaimPointer();
    });
    Input& input = w->World().GetInput();
    input.SetPointer(true, c.down);
    w->Step();
    if (c.between) c.between(*w);
    // Lets a frame pass with the pointer held, which also completes a destruction requested just
    // above.
    w->Step();
    input.SetPointer(false, c.up);
    w->Step(2);
    EXPECT_EQ(Journal(), c.expected);
    EXPECT_FALSE(w->World().Service<Physics>().PressedObject());
}

// The first row releases over Other, yet Button gets the call. A press over empty ground must not
// turn into a release on Button. Destroying or deactivating the pressed object loses the release
// without passing it to something else.
INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsPointer,
    ::testing::Values(
        PointerCase{
            "ReleaseGoesWherePressBegan", {1, 1}, {5, 5}, false, nullptr, {"Button.press", "Button.release"}},
        PointerCase{"TriggersCanBePressed", {8, 8}, {8, 8}, false, nullptr, {"Ghost.press", "Ghost.release"}},
        PointerCase{"ClaimedByUiReachesNothing", {1, 1}, {1, 1}, true, nullptr, {}},
        PointerCase{"PressOverNothing", {20, 20}, {1, 1}, false, nullptr, {}},
        PointerCase{"PressedObjectDestroyed",
                    {1, 1},
                    {1, 1},
                    false,
                    [](TestWorld& w) { w->Destroy(w.Find("Button")); },
                    {"Button.press"}},
        PointerCase{"PressedObjectDeactivated",
                    {1, 1},
                    {1, 1},
                    false,
                    [](TestWorld& w) { w.Find("Button").SetActive(false); },
                    {"Button.press"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The physics service has no way to turn a pixel into a ray until one is set. Pressing must then
// do nothing, even with a collider at the origin.
TEST_F(PhysicsTest, NoPickRayNoPress) {
    auto w =
        MakeWorld(R"([{"name": "Button", "components": [{"type": "BoxCollider"}, {"type": "ContactSpy"}]}])");
    w->World().GetInput().SetPointer(true, {0, 0});
    w->Step();
    w->World().GetInput().SetPointer(false, {0, 0});
    w->Step();
    EXPECT_TRUE(Journal().empty());
}

}  // namespace
}  // namespace lootvale::platform

namespace lootvale::platform {
namespace {

// ---------------------------------------------------------------- cost of the collision work

// Standing triggers among walls, and one body walking through: the trigger pass looks only at
// pairs with a moving side, and still reports the body's entry into the zone it reaches.
TEST_F(PhysicsTest, StandingCollidersAreNeverLookedAtTogether) {
    // WallA overlaps ZoneA, and WallB overlaps ZoneB and ZoneC, so a pass that compared standing
    // colliders would find plenty of pairs here.
    auto w = MakeWorld(R"([
        {"name": "WallA", "position": [0, 0, 0], "components": [{"type": "BoxCollider", "_size": [4, 2, 4]}]},
        {"name": "ZoneA", "position": [1, 0, 0], "components": [{"type": "SphereCollider", "_radius": 2, "_isTrigger": true}, {"type": "ContactSpy"}]},
        {"name": "WallB", "position": [8, 0, 0], "components": [{"type": "BoxCollider", "_size": [4, 2, 4]}]},
        {"name": "ZoneB", "position": [8, 0, 1], "components": [{"type": "SphereCollider", "_radius": 2, "_isTrigger": true}, {"type": "ContactSpy"}]},
        {"name": "ZoneC", "position": [8.5, 0, 1], "components": [{"type": "SphereCollider", "_radius": 1, "_isTrigger": true}, {"type": "ContactSpy"}]},
        {"name": "Walker", "position": [4, 0, 7], "components": [{"type": "CharacterBody"}, {"type": "ContactSpy"},
            {"type": "Walker", "step": [0, 0, -0.1]}]}
    ])");
    Physics& physics = (*w)->Service<Physics>();
    physics.ResetStats();
    // Forty steps of 0.1 take the walker from z = 7 to z = 3 at x = 4, more than 4 units from the
    // centres of the nearest zones.
    w->Step(40);
    // A reference and not a copy, so the checks after the second walk read the counters as they
    // stand then, still counted from the one reset.
    const Physics::Stats& s = physics.GetStats();
    EXPECT_EQ(s.staticPairs, 0u);
    EXPECT_TRUE(Journal().empty()) << Journal().front();  // the walker passes between the zones
    (*w)->FindObject("Walker")->GetComponent<Walker>()->step = glm::vec3(0.1f, 0, 0);
    // Now along x from 4 to 8 at z = 3. ZoneB's centre is 2 away in z, so the radii of 2 and 0.5
    // meet once x passes 6.5. WallB ends at z = 2 and is not in the way.
    w->Step(40);
    EXPECT_EQ(s.staticPairs, 0u);
    EXPECT_GT(s.triggerPairs, 0u);
    EXPECT_LE(s.triggerPairs, s.frames * 3);  // at most the three zones near the walker, per frame
    EXPECT_NE(std::find(Journal().begin(), Journal().end(), "ZoneB.enter(Walker)"), Journal().end());
}

// One obstacle and the x at which the walker's centre should come to rest.
struct SweepCase {
    const char* name;
    const char* obstacle;  // an object near x = 3
    float expectedStopX;   // where the walker's centre touches it, moving along +x
};

class PhysicsSweep : public PhysicsTest, public ::testing::WithParamInterface<SweepCase> {};

// The body's capsule comes to rest against round shapes and upright boxes (solved exactly) just as
// against other boxes (Bullet's cast), whatever the step size; a capsule lying across its path
// stops it like a wall.
TEST_P(PhysicsSweep, BodyStopsAtTheSkinOfWhatIsInItsWay) {
    // The small step creeps up to the obstacle and the large one could jump deep into it. Both
    // must end at the same place.
    for (float step : {0.05f, 0.4f}) {
        auto w = MakeWorld(std::string("[") + GetParam().obstacle + R"(,
            {"name": "Walker", "position": [0, 0, 0], "components": [{"type": "CharacterBody", "_radius": 0.5,
                "_height": 2, "_center": [0, 1, 0]}, {"type": "Walker", "step": [)" +
                           std::to_string(step) + R"(, 0, 0]}]}])");
        // The small step covers 3 units in this time, enough to reach the furthest stopping point
        // in the table, 2.25.
        w->Step(60);
        const float x = (*w)->FindObject("Walker")->GetTransform().Position().x;
        // At contact, or up to the 0.02 skin short of it (as the step happens to fall).
        EXPECT_GE(x, GetParam().expectedStopX - 0.021f) << "step " << step;
        // Barely any allowance on this side: a body past the contact point would be inside the
        // obstacle.
        EXPECT_LE(x, GetParam().expectedStopX + 0.001f) << "step " << step;
    }
}

// Each value is 3 minus the obstacle's reach along x minus the walker's radius of 0.5. The
// capsules reach 0.25, which gives 2.25. The long box turned sideways shows its thin side, half of
// 1, which gives 2. The corner row puts the core corner at 0.46 times the square root of 2, about
// 0.651, then adds the 0.04 margin, so the body stops near 1.81.
INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsSweep,
    ::testing::Values(
        // Sphere radius 0.5 at x 3: contact at 3 - 0.5 - 0.5.
        SweepCase{"Sphere",
                  R"({"name": "O", "position": [3, 1, 0], "components": [{"type": "SphereCollider", "_radius": 0.5}]})",
                  2.0f},
        SweepCase{"UprightCapsule",
                  R"({"name": "O", "position": [3, 1, 0], "components": [{"type": "CapsuleCollider", "_radius": 0.25, "_height": 2}]})",
                  2.25f},
        SweepCase{"LyingCapsule",
                  R"({"name": "O", "position": [3, 1, 0], "rotation": [90, 0, 0],
                      "components": [{"type": "CapsuleCollider", "_radius": 0.25, "_height": 6}]})",
                  2.25f},
        SweepCase{"Box",
                  R"({"name": "O", "position": [3, 1, 0], "components": [{"type": "BoxCollider", "_size": [1, 2, 1]}]})",
                  2.0f},
        // Boxes turned about the vertical (as levels place them) are solved exactly, others by
        // Bullet; both see a box as Bullet does, its edges rounded by its 0.04 margin.
        SweepCase{"BoxTurnedRound",
                  R"({"name": "O", "position": [3, 1, 0], "rotation": [0, 180, 0],
                      "components": [{"type": "BoxCollider", "_size": [1, 2, 1]}]})",
                  2.0f},
        SweepCase{"BoxTurnedSideways",
                  R"({"name": "O", "position": [3, 1, 0], "rotation": [0, 90, 0],
                      "components": [{"type": "BoxCollider", "_size": [3, 2, 1]}]})",
                  2.0f},
        SweepCase{"BoxCornerFirst",
                  R"({"name": "O", "position": [3, 1, 0], "rotation": [0, 45, 0],
                      "components": [{"type": "BoxCollider", "_size": [1, 2, 1]}]})",
                  3.0f - 0.46f * 1.41421356f - 0.04f - 0.5f},
        SweepCase{"BoxTilted",
                  R"({"name": "O", "position": [3, 1, 0], "rotation": [30, 0, 0],
                      "components": [{"type": "BoxCollider", "_size": [1, 2, 1]}]})",
                  2.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// A pooled projectile's collider leaves and joins the collision world over and over; the slot,
// Bullet object and shape it leaves behind serve the next registration without stale answers.
TEST_F(PhysicsTest, ReusedSlotsAnswerForTheirNewTenant) {
    auto w = MakeWorld(R"([
        {"name": "Small", "position": [0, 0, 0], "components": [{"type": "SphereCollider", "_radius": 0.25}]},
        {"name": "Large", "position": [10, 0, 0], "components": [{"type": "SphereCollider", "_radius": 2}]}
    ])");
    SceneObject& small = *(*w)->FindObject("Small");
    SceneObject& large = *(*w)->FindObject("Large");
    std::vector<Ref<Collider>> found;
    // Small leaves first, Large is then switched, and Small comes back last, so either of them can
    // take over a place the other has just given up. The sizes differ by a factor of eight, which
    // makes a shape left from the previous owner easy to notice.
    for (int round = 0; round < 40; ++round) {
        small.SetActive(false);
        large.SetActive(round % 2 == 0);
        small.SetActive(true);
        w->Step(1);
        // 1.5 from Large's centre is inside it only while Large is active; 0.3 from Small's never.
        Physics::OverlapSphere(w->World(), {8.5f, 0, 0}, 0.1f, kAllLayers, found);
        EXPECT_EQ(Names(found), round % 2 == 0 ? std::vector<std::string>{"Large"} : std::vector<std::string>{})
            << "round " << round;
        // The probe reaches to 0.29 from Small's centre, outside its radius of 0.25 but well
        // within a leftover shape of radius 2.
        Physics::OverlapSphere(w->World(), {0.3f, 0, 0}, 0.01f, kAllLayers, found);
        EXPECT_TRUE(found.empty()) << "round " << round;
        // Small's surface is at x = -0.25, so the ray from -5 travels 4.75. With Large's radius it
        // would stop after 3.
        auto hit = Physics::Raycast(w->World(), {-5, 0, 0}, {1, 0, 0}, 20, kAllLayers);
        ASSERT_TRUE(hit) << "round " << round;
        EXPECT_EQ(hit->collider->Object().Name(), "Small");
        EXPECT_NEAR(hit->distance, 4.75f, 1e-3f);
    }
}

}  // namespace
}  // namespace lootvale::platform

namespace lootvale::platform {
namespace {

// ---------------------------------------------------------------- skipping what did not move

struct ChangeCase {
    // One way of moving or growing a collider, used to show that no route escapes notice.
    const char* name;
    // Changes the scene so that the sphere "Mark" (radius 0.5, under "Holder" at the origin) now
    // covers the point (5, 0, 0).
    void (*change)(World& world);
};

class PhysicsChangeSeen : public PhysicsTest, public ::testing::WithParamInterface<ChangeCase> {};

// Only colliders whose transform, a parent's, or shape fields changed are copied again, and each
// such change is seen by the next query, however it was made.
TEST_P(PhysicsChangeSeen, MovedCollidersAreCopiedAndStandingOnesSkipped) {
    // Wall and Rock stand still throughout: they would raise the copy counter if a change to Mark
    // caused a wider refresh. Other has no collider and serves as the new parent in one row.
    auto w = MakeWorld(R"([
        {"name": "Holder", "children": [{"name": "Mark", "components": [{"type": "SphereCollider", "_radius": 0.5}]}]},
        {"name": "Other", "position": [5, 0, 0]},
        {"name": "Wall", "position": [-5, 0, 0], "components": [{"type": "BoxCollider"}]},
        {"name": "Rock", "position": [-8, 0, 0], "components": [{"type": "SphereCollider"}]}
    ])");
    Physics& physics = (*w)->Service<Physics>();
    // Lets the initial registration settle, so the reset that follows starts from a scene at rest.
    w->Step(2);
    physics.ResetStats();
    w->Step(10);
    EXPECT_EQ(physics.GetStats().copied, 0u) << "nothing moved";
    std::vector<Ref<Collider>> found;
    Physics::OverlapSphere(w->World(), {5, 0, 0}, 0.1f, kAllLayers, found);
    // The change must be what brings Mark to this point, so nothing may cover it beforehand.
    ASSERT_TRUE(found.empty());

    GetParam().change(w->World());
    // The counters are not reset here: the ten idle frames added none, so the single copy expected
    // below comes from the change and the query after it together.
    w->Step(1);
    // Found by a query inside the next frame (after the frame's sync) and by one outside a frame.
    Physics::OverlapSphere(w->World(), {5, 0, 0}, 0.1f, kAllLayers, found);
    EXPECT_EQ(Names(found), std::vector<std::string>{"Mark"});
    EXPECT_EQ(physics.GetStats().copied, 1u) << "only Mark";
    // A change must be copied once and not again in each later frame, while the query still finds
    // Mark in its new place.
    physics.ResetStats();
    w->Step(5);
    EXPECT_EQ(physics.GetStats().copied, 0u) << "settled again";
    Physics::OverlapSphere(w->World(), {5, 0, 0}, 0.1f, kAllLayers, found);
    EXPECT_EQ(Names(found), std::vector<std::string>{"Mark"});
}

// Looks Mark up by its path below Holder, so it cannot be used after the row that reparents Mark
// has run its change. It expects the object to exist.
SceneObject& MarkOf(World& w) { return *w.FindObject("Holder/Mark"); }

// The rows cover the collider's own transform, its parent's, a new parent, scale and a shape
// field. Other stands at (5, 0, 0), so taking Mark under it without keeping the world position
// puts Mark there.
INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsChangeSeen,
    ::testing::Values(
        ChangeCase{"OwnPosition", [](World& w) { MarkOf(w).GetTransform().SetPosition({5, 0, 0}); }},
        ChangeCase{"LocalPosition", [](World& w) { MarkOf(w).GetTransform().SetLocalPosition({5, 0, 0}); }},
        ChangeCase{"ParentMoved", [](World& w) { w.FindObject("Holder")->GetTransform().SetPosition({5, 0, 0}); }},
        ChangeCase{"ParentTurned",
                   [](World& w) {
                       // Mark sits 5 along the holder's +z; a quarter turn about y brings it to +x.
                       MarkOf(w).GetTransform().SetLocalPosition({0, 0, 5});
                       w.FindObject("Holder")->GetTransform().SetLocalEulerAngles({0, 90, 0});
                   }},
        ChangeCase{"Reparented",
                   [](World& w) { MarkOf(w).GetTransform().SetParent(&w.FindObject("Other")->GetTransform(), false); }},
        ChangeCase{"Scaled",
                   [](World& w) {
                       // Radius 0.5 times 11 reaches past x = 5.
                       MarkOf(w).GetTransform().SetLocalScale(glm::vec3(11));
                   }},
        ChangeCase{"FieldWrittenDirectly",
                   [](World& w) {
                       // As the automation's "set" does: straight into the field, no setter.
                       auto* sphere = MarkOf(w).GetComponent<SphereCollider>().Get();
                       // The field setter of the registry needs a context that names the world.
                       // The radius of 5.5 reaches past x = 5 from the origin, like the scaled
                       // row.
                       LoadContext ctx;
                       ctx.world = &w;
                       TypeRegistry::SetField(*sphere, "_radius", Json(5.5), ctx);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// Standing triggers and moving colliders find each other from whichever group is smaller; both
// ways report the same contacts, and a trigger or moving flag changed later is seen at once.
TEST_F(PhysicsTest, StandingTriggersAndMoversMeetFromEitherSide) {
    // Runs one against one, one against four, four against one and four against four, so that each
    // group is the smaller one at some point.
    for (int zones : {1, 4}) {
        for (int walkers : {1, 4}) {
            // The four rounds share one test, so SetUp does not empty the journal between them.
            Journal().clear();
            std::string objects = "[";
            for (int z = 0; z < zones; ++z)
                objects += R"({"name": "Zone)" + std::to_string(z) + R"(", "position": [)" + std::to_string(3 * z) +
                           R"(, 0, 0], "components": [{"type": "SphereCollider", "_radius": 1, "_isTrigger": true}, {"type": "ContactSpy"}]},)";
            for (int k = 0; k < walkers; ++k)
                objects += R"({"name": "Walker)" + std::to_string(k) + R"(", "position": [)" + std::to_string(3 * k) +
                           R"(, 0, 5], "components": [{"type": "SphereCollider", "_radius": 0.5, "_moving": true},
                               {"type": "ContactSpy"}]},)";
            // Overwrites the comma after the last object, which closes the array. Both counts are
            // at least 1, so a comma is there.
            objects.back() = ']';
            auto w = MakeWorld(objects);
            w->Step(1);
            EXPECT_TRUE(Journal().empty());
            // Every walker steps onto the zone below it, when there is one.
            for (int k = 0; k < walkers; ++k)
                (*w)->FindObject("Walker" + std::to_string(k))->GetTransform().SetPosition({3.0f * k, 0, 0.5f});
            w->Step(1);
            std::vector<std::string> expected;
            // Walkers and zones are paired by index and stand 3 apart, more than the 1.5 at which
            // they touch. With unequal numbers the extra ones meet nobody.
            for (int k = 0; k < std::min(zones, walkers); ++k) {
                const std::string z = "Zone" + std::to_string(k), v = "Walker" + std::to_string(k);
                expected.push_back(z + ".enter(" + v + ")");
                expected.push_back(v + ".enter(" + z + ")");
            }
            // The order among pairs may depend on which group was searched, so this comparison
            // ignores it.
            std::sort(expected.begin(), expected.end());
            std::vector<std::string> got = Journal();
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected) << zones << " zones, " << walkers << " walkers";
            EXPECT_EQ((*w)->Service<Physics>().GetStats().staticPairs, 0u);

            // Walker0 becomes a moving trigger, then Zone0 a plain collider: the pair still has a
            // trigger and a mover. Then Walker0 stops moving: two standing colliders, so it exits.
            Journal().clear();
            auto* walker = (*w)->FindObject("Walker0")->GetComponent<SphereCollider>().Get();
            // Zone0 and Walker0 are both triggers for a frame, and then only Walker0 is. The
            // contact holds throughout, so neither change may give an exit followed by a new
            // entry.
            walker->SetTrigger(true);
            w->Step(1);
            (*w)->FindObject("Zone0")->GetComponent<SphereCollider>()->SetTrigger(false);
            w->Step(1);
            EXPECT_TRUE(Journal().empty()) << Journal().front();
            // Losing the last moving side ends the contact with an exit on both sides, unlike
            // disabling a collider, which ends it silently.
            walker->SetMoving(false);
            w->Step(1);
            EXPECT_EQ(Journal(), (std::vector<std::string>{"Zone0.exit(Walker0)", "Walker0.exit(Zone0)"}))
                << zones << " zones, " << walkers << " walkers";
        }
    }
}

// ---------------------------------------------------------------- layer filter

// A scan for one layer in a crowd of another looks at the wanted layer only, and still finds every
// collider on it, also after objects change layer or move between cells.
TEST_F(PhysicsTest, LayerFilterFindsEveryWantedColliderInACrowd) {
    auto w = MakeWorld("[]");
    World& world = w->World();
    // Objects take a layer by index, so the names are looked up once in the loaded content.
    const int enemy = world.GetContent()->LayerIndex("Enemy"), player = world.GetContent()->LayerIndex("Player");
    std::vector<SceneObject*> crowd;
    for (int i = 0; i < 100; ++i) {
        SceneObject& o = world.CreateObject("E" + std::to_string(i));
        o.SetLayer(enemy);
        // Ten to a row at half-unit spacing, covering 0 to 4.5 on both axes: i = 42 stands at (1,
        // 0, 2). The hero is placed in the middle of them.
        o.GetTransform().SetPosition({(i % 10) * 0.5f, 0, (i / 10) * 0.5f});
        o.AddComponent<SphereCollider>().SetRadius(0.2f);
        crowd.push_back(&o);
    }
    SceneObject& hero = world.CreateObject("Hero");
    hero.SetLayer(player);
    hero.GetTransform().SetPosition({2, 0, 2});
    hero.AddComponent<CharacterBody>();
    w->Step();

    Physics& physics = world.Service<Physics>();
    const LayerMask players = Physics::MaskOf(world, {"Player"});
    // Returns the names found and how many colliders were looked at. The radius of 6.5 around (2,
    // 0, 2) takes in the whole crowd, whose furthest member is about 3.5 away.
    auto scan = [&](LayerMask mask) {
        physics.ResetStats();
        auto found = Names(Physics::OverlapSphere(world, {2, 0, 2}, 6.5f, mask));
        return std::make_pair(found, physics.GetStats().overlapCandidates);
    };
    auto [found, looked] = scan(players);
    EXPECT_EQ(found, (std::vector<std::string>{"Hero"}));
    EXPECT_EQ(looked, 1u) << "the crowd on another layer is not looked at";
    // Without a filter the same sphere finds the hundred and the hero, so the short answer above
    // is due to the mask and not to the distance.
    EXPECT_EQ(scan(kAllLayers).first.size(), 101u);

    // Into the wanted layer: outside a frame a query catches up at once.
    crowd[42]->SetLayer(player);
    // E42 comes before Hero because it was registered earlier. Changing layer does not move a
    // collider to the end, as disabling and enabling it would.
    EXPECT_EQ(scan(players).first, (std::vector<std::string>{"E42", "Hero"}));
    // Out of it: left out at once.
    crowd[42]->SetLayer(enemy);
    // The hero leaves the layer too, so the scan for players has nothing left to find, again
    // without a frame in between.
    hero.SetLayer(enemy);
    EXPECT_TRUE(scan(players).first.empty());
    hero.SetLayer(player);
    w->Step();
    EXPECT_EQ(scan(players).first, (std::vector<std::string>{"Hero"}));

    // A changed layer travels with the collider to other cells, and the cells it leaves forget it.
    crowd[7]->SetLayer(player);
    crowd[7]->GetTransform().SetPosition({40, 0, 40});
    w->Step();
    EXPECT_EQ(Names(Physics::OverlapSphere(world, {40, 0, 40}, 1, players)), (std::vector<std::string>{"E7"}));
    // Back among the crowd with its old layer, both changed before the same frame. The far place
    // must then be empty for every layer, and the crowd must count a hundred again.
    crowd[7]->GetTransform().SetPosition({2.5f, 0, 2});
    crowd[7]->SetLayer(enemy);
    w->Step();
    EXPECT_TRUE(Physics::OverlapSphere(world, {40, 0, 40}, 1, kAllLayers).empty());
    EXPECT_EQ(scan(players).first, (std::vector<std::string>{"Hero"}));
    EXPECT_EQ(scan(Physics::MaskOf(world, {"Enemy"})).first.size(), 100u);
}

// Moves an object to another layer in the middle of a frame and asks at once, while the grid still
// holds the layers of the frame's start.
class LayerSwitcher : public Component {
public:
    SceneObject* target = nullptr;
    int to = 0;
    LayerMask mask;
    std::vector<Ref<Collider>> found;
    void OnUpdate() override {
        if (!target) return;
        target->SetLayer(to);
        found = Physics::OverlapSphere(GetWorld(), {2, 0, 2}, 6.5f, mask);
        target = nullptr;
    }
};

// The grid's layers are read again whenever an object changed layer since they were copied, on the
// crowded layers' cells and on the few-member layers' lists alike. Layers no mask can name stay out
// of a query for every layer in and out of frames.
TEST_F(PhysicsTest, AQueryInAFrameSeesTheLayerChangesMadeInIt) {
    auto w = MakeWorld("[]");
    World& world = w->World();
    const int enemy = world.GetContent()->LayerIndex("Enemy"),
              player = world.GetContent()->LayerIndex("Player");
    for (int i = 0; i < 100; ++i) {
        SceneObject& o = world.CreateObject("E" + std::to_string(i));
        o.SetLayer(enemy);
        o.GetTransform().SetPosition({(i % 10) * 0.5f, 0, (i / 10) * 0.5f});
        o.AddComponent<SphereCollider>().SetRadius(0.2f);
    }
    SceneObject& hero = world.CreateObject("Hero");
    hero.SetLayer(player);
    hero.GetTransform().SetPosition({2, 0, 2});
    hero.AddComponent<CharacterBody>();
    auto& switcher = world.CreateObject("Switcher").AddComponent<LayerSwitcher>();
    w->Step();

    struct Case {
        const char* what;
        const char* object;
        int to;
        LayerMask mask;
        size_t inFrame, nextFrame;  // found by the switcher's query, and by the same query a frame later
        bool objectFound;           // the moved object among those a frame later
    };
    const LayerMask enemies = Physics::MaskOf(world, {"Enemy"}), players = Physics::MaskOf(world, {"Player"});
    const Case cases[] = {
        {"out of a crowded layer", "E42", 0, enemies, 99, 99, false},
        {"out of a layer of few", "Hero", enemy, players, 0, 0, false},
        {"back into the layer of few: found from the next frame", "Hero", player, players, 0, 1, true},
        {"onto a layer no mask can name", "E7", 40, kAllLayers, 100, 100, false},
        {"back", "E7", enemy, enemies, 98, 99, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject& target = w->Find(c.object);
        switcher.target = &target;
        switcher.to = c.to;
        switcher.mask = c.mask;
        w->Step();
        ASSERT_EQ(switcher.target, nullptr) << "the switcher ran";
        const auto inFrame = Names(switcher.found);
        EXPECT_EQ(inFrame.size(), c.inFrame);
        // Out of the mask at once; into it only from the next frame.
        EXPECT_EQ(std::count(inFrame.begin(), inFrame.end(), c.object), 0);
        w->Step();
        const auto next = Names(Physics::OverlapSphere(world, {2, 0, 2}, 6.5f, c.mask));
        EXPECT_EQ(next.size(), c.nextFrame);
        EXPECT_EQ(std::count(next.begin(), next.end(), c.object), c.objectFound ? 1 : 0);
    }
}

// A layer with few colliders is read from a list of its own, past a few dozen through the cells.
// Its last members are found whichever way, up to the last one, and a crowd that comes later too.
TEST_F(PhysicsTest, ALayerIsFoundWholeAsItsCrowdComesAndGoes) {
    auto w = MakeWorld("[]");
    World& world = w->World();
    const int wanted = world.GetContent()->LayerIndex("Player"),
              enemy = world.GetContent()->LayerIndex("Enemy");
    auto add = [&](const std::string& name, int layer, glm::vec3 at) -> SceneObject& {
        SceneObject& o = world.CreateObject(name);
        o.SetLayer(layer);
        o.GetTransform().SetPosition(at);
        o.AddComponent<SphereCollider>().SetRadius(0.2f);
        return o;
    };
    for (int i = 0; i < 30; ++i) add("E" + std::to_string(i), enemy, {i * 0.3f, 0, 1});
    std::vector<SceneObject*> loot;
    for (int i = 0; i < 40; ++i) loot.push_back(&add("L" + std::to_string(i), wanted, {i * 0.3f, 0, 0}));
    w->Step();
    const LayerMask mask = Physics::MaskOf(world, {"Player"});
    auto scan = [&] { return Names(Physics::OverlapSphere(world, {6, 0, 0}, 20, mask)); };
    ASSERT_EQ(scan().size(), 40u);

    loot[3]->SetLayer(enemy);
    loot[3]->SetLayer(wanted);
    for (int i = 0; i < 40; ++i)
        if (i != 3) world.Destroy(*loot[i]);
    w->Step();
    EXPECT_EQ(scan(), (std::vector<std::string>{"L3"})) << "the last of the crowd";
    loot[3]->SetActive(false);
    EXPECT_TRUE(scan().empty());
    add("M0", wanted, {1, 0, 0});
    add("M1", wanted, {2, 0, 0});
    loot[3]->SetActive(true);
    EXPECT_EQ(scan(), (std::vector<std::string>{"M0", "M1", "L3"}));
    EXPECT_EQ(Names(Physics::OverlapSphere(world, {6, 0, 1}, 20, Physics::MaskOf(world, {"Enemy"}))).size(),
              30u);
}

// Loot of one layer leaves a cell a piece at a time: the rest of it stays found, and so does the
// other layer in the cell, until the last of each has gone.
TEST_F(PhysicsTest, ACellFindsEveryLayerLeftInItAsItsCollidersLeave) {
    auto w = MakeWorld("[]");
    World& world = w->World();
    // More of each layer than its own list holds, so both are read from the cell.
    std::vector<SceneObject*> of[2];
    const char* layers[2] = {"Enemy", "Player"};
    for (int l = 0; l < 2; ++l)
        for (int i = 0; i < 20; ++i) {
            SceneObject& o = world.CreateObject(std::string(layers[l]) + std::to_string(i));
            o.SetLayer(world.GetContent()->LayerIndex(layers[l]));
            o.GetTransform().SetPosition({1 + i * 0.1f, 0, 1.0f + l});
            o.AddComponent<SphereCollider>().SetRadius(0.2f);
            of[l].push_back(&o);
        }
    w->Step();
    auto count = [&](int l) {
        return Physics::OverlapSphere(world, {2, 0, 1.5f}, 3, Physics::MaskOf(world, {layers[l]})).size();
    };
    for (int l = 0; l < 2; ++l)
        for (size_t left = of[l].size(); left-- > 0;) {
            of[l][left]->SetActive(false);
            ASSERT_EQ(count(l), left) << layers[l];
            ASSERT_EQ(count(1 - l), l == 0 ? of[1].size() : 0u)
                << layers[1 - l] << " as " << layers[l] << " leaves";
        }
}

// Colliders of one kind and size share Bullet's shape. One that is resized pushes bodies out at its
// new size, and the one that shared its old shape keeps the old size.
TEST_F(PhysicsTest, AResizedColliderLeavesTheShapeItSharedAsItWas) {
    auto w = MakeWorld(R"([
        {"name": "Hero", "components": [{"type": "CharacterBody", "_radius": 0.5, "_height": 2}]},
        {"name": "A", "position": [2, 0, 0], "components": [{"type": "BoxCollider", "_size": [1, 2, 4]}]},
        {"name": "B", "position": [2, 0, 20], "components": [{"type": "BoxCollider", "_size": [1, 2, 4]}]}
    ])");
    w->Step();
    w->Find("A").GetComponent<BoxCollider>()->SetSize({3, 2, 4});
    w->Step();
    SceneObject& hero = w->Find("Hero");
    auto& body = *hero.GetComponent<CharacterBody>();
    // 0.2 inside A at its new size (its face at x = 0.5), well clear of it at the old one.
    hero.GetTransform().SetPosition({0.2f, 0, 0});
    body.Move({0, 0, 0});
    EXPECT_LE(hero.GetTransform().Position().x, 0.01f) << "pushed out of A as it is now";
    // 0.2 inside B (its face at x = 1.5); at A's new size it would be deep inside, nearer the far face.
    hero.GetTransform().SetPosition({1.2f, 0, 20});
    body.Move({0, 0, 0});
    EXPECT_NEAR(hero.GetTransform().Position().x, 1.0f, 0.02f) << "pushed out of B at the size it had";
}

// A body's collision mask filters what can stop it before any shape test, and a collider that
// changes layer starts or stops blocking.
TEST_F(PhysicsTest, BodyMaskFollowsLayerChanges) {
    // The wall's near face is at x = 0.9, so a body of radius 0.3 is stopped at 0.6 or a skin
    // short of it.
    auto w = MakeWorld(R"([
        {"name": "Wall", "layer": "Enemy", "position": [1, 0, 0], "components": [{"type": "BoxCollider", "_size": [0.2, 4, 4]}]},
        {"name": "Hero", "layer": "Player", "components": [{"type": "CharacterBody", "_radius": 0.3, "_height": 2,
                                                             "_collisionMask": ["Default"]}]}
    ])");
    World& world = w->World();
    auto& body = *w->Find("Hero").GetComponent<CharacterBody>();
    body.Move({2, 0, 0});
    EXPECT_NEAR(w->Find("Hero").GetTransform().Position().x, 2, 1e-4) << "a wall on another layer lets it pass";
    w->Find("Hero").GetTransform().SetPosition({0, 0, 0});
    // The same wall moves onto a layer in the hero's mask. The hero was put back first, so the two
    // moves start from the same place.
    w->Find("Wall").SetLayer(world.GetContent()->LayerIndex("Default"));
    w->Step();
    body.Move({2, 0, 0});
    EXPECT_LT(w->Find("Hero").GetTransform().Position().x, 0.61f) << "the same wall on the mask stops it";
}


// A body that stands still where nothing pushes it is not tested again until something near it
// changes; then it is pushed out as before.
TEST_F(PhysicsTest, StillBodyIsTestedAgainOnlyWhenSomethingNearChanges) {
    auto w = MakeWorld(R"([
        {"name": "Hero", "components": [{"type": "CharacterBody", "_radius": 0.5, "_height": 2}]},
        {"name": "Crate", "position": [5, 0, 0], "components": [{"type": "BoxCollider", "_size": [1, 2, 1]}]},
        {"name": "Far", "position": [60, 0, 0], "components": [{"type": "SphereCollider", "_radius": 0.5}]},
        {"name": "Late", "active": false, "position": [0, 0, 0.6], "components": [{"type": "SphereCollider", "_radius": 0.5}]}
    ])");
    Physics& physics = w->World().Service<Physics>();
    auto& body = *w->Find("Hero").GetComponent<CharacterBody>();
    Transform& hero = w->Find("Hero").GetTransform();
    // Gives 1 when the move was answered without a test and 0 when the surroundings were examined.
    auto still = [&] {
        physics.ResetStats();
        body.Move({0, 0, 0});
        return physics.GetStats().restingMoves;
    };
    w->Step();
    // The first still move has nothing to rely on and is tested. It finds the body undisturbed,
    // which lets the second one skip the work.
    EXPECT_EQ(still(), 0u);
    EXPECT_EQ(still(), 1u) << "nothing changed";
    w->Find("Far").GetTransform().SetPosition({61, 0, 0});
    w->Step();
    EXPECT_EQ(still(), 1u) << "a change far away does not count";

    // Something moved into it: pushed out along x.
    w->Find("Crate").GetTransform().SetPosition({0.9f, 0, 0});
    // The crate's face is now at x = 0.4 and the body reaches 0.5, an overlap of 0.1 along x.
    w->Step();
    EXPECT_EQ(still(), 0u);
    EXPECT_LT(hero.Position().x, -0.05f);
    const glm::vec3 after = hero.Position();
    // After a push the body stands somewhere new, so it is tested once there before it can rest.
    // The second move is answered without a test and must leave the position exactly as it was.
    still();
    EXPECT_EQ(still(), 1u);
    EXPECT_EQ(hero.Position(), after);

    // Something new appears inside it: pushed out along z.
    w->Find("Late").SetActive(true);
    // No frame has run since the sphere was activated, so the move itself has to notice the
    // newcomer. The sphere reaches down to z = 0.1 and the body up to 0.5, which pushes it towards
    // negative z.
    EXPECT_EQ(still(), 0u);
    EXPECT_LT(hero.Position().z, -0.05f);
    // A moving body is always tested.
    physics.ResetStats();
    body.Move({0.01f, 0, 0});
    EXPECT_EQ(physics.GetStats().restingMoves, 0u);
}

// A body pressed into another asks the same move again each frame; it is answered without a test
// until something solid near it moves, however that move went (the one ahead walking off freely,
// which leaves resting bodies alone, included).
TEST_F(PhysicsTest, BlockedBodyAskingAgainIsTestedOnlyWhenSomethingNearMoves) {
    auto w = MakeWorld(R"([
        {"name": "Hero", "components": [{"type": "CharacterBody", "_radius": 0.5, "_height": 2}]},
        {"name": "Ahead", "position": [1.05, 0, 0], "components": [{"type": "CharacterBody", "_radius": 0.5, "_height": 2}]},
        {"name": "Far", "position": [60, 0, 0], "components": [{"type": "CharacterBody", "_radius": 0.5, "_height": 2}]}
    ])");
    Physics& physics = w->World().Service<Physics>();
    auto& hero = *w->Find("Hero").GetComponent<CharacterBody>();
    Transform& at = w->Find("Hero").GetTransform();
    const glm::vec3 push{0.1f, 0, 0};
    auto move = [&](CharacterBody& body, glm::vec3 d) {
        physics.ResetStats();
        body.Move(d);
        return physics.GetStats().blockedMoves;
    };
    w->Step();
    EXPECT_EQ(move(hero, push), 0u);
    const glm::vec3 stopped = at.Position();
    EXPECT_GT(stopped.x, 0.0f) << "up to a skin short of the one ahead";
    EXPECT_EQ(move(hero, push), 0u) << "blocked: the first time it is tested";
    EXPECT_EQ(at.Position(), stopped);
    EXPECT_EQ(move(hero, push), 1u) << "the same move again";
    EXPECT_EQ(move(hero, {0.2f, 0, 0}), 0u) << "another move is tested";
    EXPECT_EQ(move(hero, push), 0u);
    EXPECT_EQ(move(hero, push), 1u);
    move(*w->Find("Far").GetComponent<CharacterBody>(), {0.5f, 0, 0});
    EXPECT_EQ(move(hero, push), 1u) << "a move far away does not count";
    EXPECT_EQ(at.Position(), stopped);

    // The one ahead walks off: the hero follows.
    move(*w->Find("Ahead").GetComponent<CharacterBody>(), {0.5f, 0, 0});
    EXPECT_EQ(move(hero, push), 0u);
    EXPECT_NEAR(at.Position().x, stopped.x + 0.1f, 1e-5f);
}

// A body pressed into another in a crowd: a neighbour moving beside it (near enough to share the
// change marks) leaves it answered without a test; anything that could stop it differently has it
// tested again, and it goes as far as it now can.
struct BlockedCase {
    const char* name;
    void (*change)(TestWorld& w, const std::function<void(const char*, glm::vec3)>& move);
    bool tested;
    float gained;  // how much further along x the body gets, when tested
};

class PhysicsBlockedInACrowd : public PhysicsTest, public ::testing::WithParamInterface<BlockedCase> {};

TEST_P(PhysicsBlockedInACrowd, IsTestedAgainOnlyWhenWhatCouldStopItChanged) {
    auto w = MakeWorld(R"([
        {"name": "Hero", "components": [{"type": "CharacterBody", "_radius": 0.5, "_height": 2}]},
        {"name": "Ahead", "position": [1.05, 0, 0], "components": [{"type": "CharacterBody", "_radius": 0.5, "_height": 2}]},
        {"name": "Beside", "position": [0, 0, 1.5], "components": [{"type": "CharacterBody", "_radius": 0.5, "_height": 2}]}
    ])");
    Physics& physics = w->World().Service<Physics>();
    auto& hero = *w->Find("Hero").GetComponent<CharacterBody>();
    Transform& at = w->Find("Hero").GetTransform();
    const glm::vec3 push{0.1f, 0, 0};
    auto blockedAnswers = [&] {
        physics.ResetStats();
        hero.Move(push);
        return physics.GetStats().blockedMoves;
    };
    w->Step();
    blockedAnswers();
    ASSERT_EQ(blockedAnswers(), 0u) << "blocked: tested the first time";
    ASSERT_EQ(blockedAnswers(), 1u);
    const glm::vec3 stopped = at.Position();

    GetParam().change(
        *w, [&](const char* name, glm::vec3 d) { w->Find(name).GetComponent<CharacterBody>()->Move(d); });
    const glm::vec3 from = at.Position();
    EXPECT_EQ(blockedAnswers(), GetParam().tested ? 0u : 1u);
    EXPECT_NEAR(at.Position().x, stopped.x + GetParam().gained, 1e-5f);
    // Stopped where it stood, it is answered next time; moved on, it is tested where it got to.
    EXPECT_EQ(blockedAnswers(), at.Position() == from ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsBlockedInACrowd,
    ::testing::Values(BlockedCase{"NeighbourStepsAside",
                                  [](TestWorld&, const auto& move) {
                                      move("Beside", {0, 0, 0.1f});
                                  },
                                  false, 0},
                      BlockedCase{"NeighbourComesNear",
                                  [](TestWorld&, const auto& move) {
                                      move("Beside", {0, 0, -0.4f});
                                  },
                                  true, 0},
                      BlockedCase{"OneAheadStepsAHairAway",
                                  [](TestWorld&, const auto& move) {
                                      move("Ahead", {0.01f, 0, 0});
                                  },
                                  true, 0.01f},
                      // Within the grid's margin, and beyond it.
                      BlockedCase{"OneAheadPlacedByHandAHairAway",
                                  [](TestWorld& w, const auto&) {
                                      w.Find("Ahead").GetTransform().SetPosition({1.1f, 0, 0});
                                      w.Step();
                                  },
                                  true, 0.05f},
                      BlockedCase{"OneAheadPlacedByHandFurther",
                                  [](TestWorld& w, const auto&) {
                                      w.Find("Ahead").GetTransform().SetPosition({1.2f, 0, 0});
                                      w.Step();
                                  },
                                  true, 0.1f},
                      BlockedCase{"OneAheadSwitchedOff",
                                  [](TestWorld& w, const auto&) { w.Find("Ahead").SetActive(false); }, true,
                                  0.1f},
                      BlockedCase{"ItselfPlacedByHandABitBack",
                                  [](TestWorld& w, const auto&) {
                                      Transform& t = w.Find("Hero").GetTransform();
                                      t.SetPosition(t.Position() - glm::vec3(0.05f, 0, 0));
                                  },
                                  true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// What cannot stop a body leaves a resting one resting, and a body that comes or goes changes
// only its own object's colliders: in a crowded room a death, a loot drop or the grid's rebuild
// once made every wall be copied again or every resting enemy look again.
TEST_F(PhysicsTest, TriggersAndOtherBodiesLeaveRestingBodiesAndWallsAlone) {
    auto w = MakeWorld(R"([
        {"name": "Hero", "components": [{"type": "CharacterBody", "_radius": 0.5, "_height": 2}]},
        {"name": "Wall", "position": [3, 0, 0], "components": [{"type": "BoxCollider", "_size": [1, 2, 4]}]},
        {"name": "Loot", "active": false, "position": [0, 0, 0.6],
         "components": [{"type": "SphereCollider", "_radius": 0.5, "_isTrigger": true}]},
        {"name": "Enemy", "position": [0, 0, -3], "components": [
            {"type": "CharacterBody", "_radius": 0.5, "_height": 2},
            {"type": "SphereCollider", "_radius": 1, "_isTrigger": true}]}
    ])");
    Physics& physics = w->World().Service<Physics>();
    auto& body = *w->Find("Hero").GetComponent<CharacterBody>();
    const glm::vec3 start = w->Find("Hero").GetTransform().Position();
    auto still = [&] {
        physics.ResetStats();
        body.Move({0, 0, 0});
        return physics.GetStats().restingMoves;
    };
    auto frame = [&] {
        physics.ResetStats();
        w->Step();
        return physics.GetStats();
    };
    w->Step();
    still();
    ASSERT_EQ(still(), 1u);
    EXPECT_EQ(frame().movers, 3u) << "two bodies and the trigger on one of them";

    // A trigger appears inside the hero, then moves about: nothing to push out or be stopped by.
    w->Find("Loot").SetActive(true);
    w->Step();
    EXPECT_EQ(still(), 1u);
    w->Find("Loot").GetTransform().SetPosition({0.2f, 0, 0.3f});
    w->Step();
    EXPECT_EQ(still(), 1u);
    // The loot flies far and back, leaving enough empty cells behind that the grid is built
    // again from what stands: nothing moved.
    for (int i = 1; i <= 300; ++i) {
        w->Find("Loot").GetTransform().SetPosition({i * 10.0f, 0, 0.6f});
        w->Step();
    }
    w->Find("Loot").GetTransform().SetPosition({0, 0, 0.6f});
    w->Step();
    ASSERT_GE(physics.GetStats().gridRebuilds, 1u);
    EXPECT_EQ(still(), 1u) << "after the grid was built again";
    EXPECT_EQ(w->Find("Hero").GetTransform().Position(), start);

    // The other body goes: its own trigger stands still from then on, the wall is not copied.
    auto enemyBody = w->Find("Enemy").GetComponent<CharacterBody>();
    enemyBody->SetEnabled(false);
    const Physics::Stats after = frame();
    EXPECT_EQ(after.movers, 1u) << "the hero alone";
    EXPECT_EQ(after.copied, 1u) << "only the enemy's trigger";
    EXPECT_EQ(frame().copied, 0u);
    enemyBody->SetEnabled(true);
    EXPECT_EQ(frame().movers, 3u) << "the trigger moves with a body again";

    // A solid collider coming near still counts, whatever it was before.
    w->Find("Loot").GetComponent<SphereCollider>()->SetTrigger(false);
    w->Step();
    EXPECT_EQ(still(), 0u);
    EXPECT_LT(w->Find("Hero").GetTransform().Position().z, start.z - 0.05f)
        << "pushed out of the solid sphere";
}

// A body standing still while another body is placed beside it: tested again only when the
// other comes within its reach, and pushed out only by more than a slop of overlap (bodies in a
// crowd stand about a skin apart and must not drift).
struct NeighbourCase {
    const char* name;
    glm::vec3 to;      // where the other body is placed (both of radius 0.5: they touch 1 apart)
    bool resting;      // the still move is answered without a test
    float minX, maxX;  // where the still body ends
};

class PhysicsNeighbour : public PhysicsTest, public ::testing::WithParamInterface<NeighbourCase> {};

// Brings the hero to rest, places the other body and asks for one more still move. Both the
// counter and the final position are checked, since a body may be tested again without being
// pushed.
TEST_P(PhysicsNeighbour, StillBodyAnswersForWhatCameNear) {
    const NeighbourCase& c = GetParam();
    auto w = MakeWorld(R"([
        {"name": "Hero", "components": [{"type": "CharacterBody"}]},
        {"name": "Other", "position": [4, 0, 4], "components": [{"type": "CharacterBody"}]}
    ])");
    Physics& physics = w->World().Service<Physics>();
    auto& body = *w->Find("Hero").GetComponent<CharacterBody>();
    auto still = [&] { return StillMove(physics, body); };
    w->Step();
    still();
    ASSERT_EQ(still(), 1u);
    w->Find("Other").GetTransform().SetPosition(c.to);
    w->Step();
    EXPECT_EQ(still(), c.resting ? 1u : 0u);
    const glm::vec3 p = w->Find("Hero").GetTransform().Position();
    EXPECT_GE(p.x, c.minX);
    EXPECT_LE(p.x, c.maxX);
    // The other body is placed level with the hero, and on the x axis where it comes near, so a
    // push has no share in y or z and both stay exactly zero.
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
}

// The bodies touch at a distance of 1. At 1.02 the hero looks again but stays put. An overlap of
// 0.00002 is ignored, while 0.0004 is beyond the slop and moves it by at least 0.0003. At 0.7 the
// overlap is 0.3, and the hero ends near -0.3.
INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsNeighbour,
    ::testing::Values(NeighbourCase{"NearbyButOutOfReach", {4.5f, 0, 4}, true, 0, 0},
                      NeighbourCase{"ASkinAway", {1.02f, 0, 0}, false, 0, 0},
                      NeighbourCase{"InsideByLessThanTheSlop", {1 - 2e-5f, 0, 0}, false, 0, 0},
                      NeighbourCase{"InsideJustBeyondTheSlop", {1 - 4e-4f, 0, 0}, false, -1e-3f, -3e-4f},
                      NeighbourCase{"Inside", {0.7f, 0, 0}, false, -0.31f, -0.29f}),
    [](const auto& info) { return std::string(info.param.name); });

// A body against a wall: pushed out only by more than a slop of overlap, and for a wall standing
// upright (turned about the vertical or not) answered without asking Bullet unless it may be
// inside (a chaser pressed against a wall stands a skin from it in every frame).
struct WallCase {
    const char* name;
    const char* wall;  // the wall's size and rotation
    float x;           // where the body (radius 0.5) is placed
    bool asked;        // Bullet was asked for the pair
    float minX, maxX;  // where the body ends
};

class PhysicsWall : public PhysicsTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(PhysicsWall, BodyIsPushedOutOfAWallOnlyFromInside) {
    const WallCase& c = GetParam();
    auto w = MakeWorld(std::string(R"([
        {"name": "Hero", "components": [{"type": "CharacterBody", "_radius": 0.5, "_height": 2}]},
        {"name": "Wall", "position": [2, 0, 0], )") +
                       c.wall + "}\n    ]");
    Physics& physics = w->World().Service<Physics>();
    auto& body = *w->Find("Hero").GetComponent<CharacterBody>();
    w->Find("Hero").GetTransform().SetPosition({c.x, 0, 0});
    w->Step();
    physics.ResetStats();
    body.Move({0, 0, 0});
    const Physics::Stats& stats = physics.GetStats();
    ASSERT_GT(stats.exactTests, 0u) << "the wall is near enough to be looked at";
    EXPECT_EQ(stats.exactTests > stats.culledTests, c.asked);
    const float x = w->Find("Hero").GetTransform().Position().x;
    EXPECT_GE(x, c.minX);
    EXPECT_LE(x, c.maxX);
}

constexpr const char* kWall = R"("components": [{"type": "BoxCollider", "_size": [1, 2, 4]}])";
constexpr const char* kTurnedPost =
    R"("rotation": [0, 45, 0], "components": [{"type": "BoxCollider", "_size": [1, 2, 1]}])";
constexpr const char* kTiltedWall =
    R"("rotation": [0, 0, 10], "components": [{"type": "BoxCollider", "_size": [1, 2, 4]}])";
// The post's edge faces the body, 0.5 * sqrt(2) from its centre.
constexpr float kPostEdge = 2 - 0.70710678f;

INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsWall,
    ::testing::Values(WallCase{"ASkinAway", kWall, 0.98f, false, 0.98f, 0.98f},
                      WallCase{"ASkinFromATurnedPost", kTurnedPost, kPostEdge - 0.52f, false,
                               kPostEdge - 0.52f, kPostEdge - 0.52f},
                      WallCase{"InsideByLessThanTheSlop", kWall, 1 + 2e-5f, false, 1 + 2e-5f, 1 + 2e-5f},
                      WallCase{"InsideJustBeyondTheSlop", kWall, 1 + 4e-4f, true, 0.999f, 1 + 2e-4f},
                      WallCase{"Inside", kWall, 1.3f, true, 0.99f, 1.01f},
                      WallCase{"InsideATurnedPost", kTurnedPost, kPostEdge - 0.3f, true, kPostEdge - 0.52f,
                               kPostEdge - 0.48f},
                      WallCase{"InsideATiltedWall", kTiltedWall, 1.2f, true, -1, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// A body chasing up to a resting one stops a skin away, so the resting one need not look again
// (in a crowd every chaser once made all those standing near it test again each frame); one
// whose mask lets it walk in pushes the resting one out as before.
struct ChaserCase {
    // One collision mask for the chaser and what it means for the hero it runs towards.
    const char* name;
    const char* mask;  // the chaser's collision mask
    bool resting;      // the hero's next still move is answered without a test
    float maxHeroX;    // where the hero ends, at most
};

class PhysicsChaser : public PhysicsTest, public ::testing::WithParamInterface<ChaserCase> {};

// The hero is at rest before the chaser makes a single move towards it. Whether the hero has to be
// tested again depends on whether that move could end inside it.
TEST_P(PhysicsChaser, RestingBodyLooksAgainOnlyWhenAChaserMayHaveComeInside) {
    const ChaserCase& c = GetParam();
    auto w = MakeWorld(std::string(R"([
        {"name": "Hero", "layer": "Player", "components": [{"type": "CharacterBody", "_radius": 0.5, "_height": 2}]},
        {"name": "Chaser", "layer": "Enemy", "position": [3, 0, 0], "components": [
            {"type": "CharacterBody", "_radius": 0.5, "_height": 2, "_collisionMask": )") +
                       c.mask + "}]}\n    ]");
    Physics& physics = w->World().Service<Physics>();
    auto& hero = *w->Find("Hero").GetComponent<CharacterBody>();
    auto& chaser = *w->Find("Chaser").GetComponent<CharacterBody>();
    auto still = [&] { return StillMove(physics, hero); };
    w->Step();
    still();
    ASSERT_EQ(still(), 1u);
    // Unhindered, this ends at x = 0.6, which is 0.4 deep in the hero. With "Player" in its mask
    // the chaser stops before contact instead.
    chaser.Move({-2.4f, 0, 0});
    w->Step();  // the chaser's entry is copied again from its transform
    EXPECT_EQ(still(), c.resting ? 1u : 0u);
    EXPECT_LE(w->Find("Hero").GetTransform().Position().x, c.maxHeroX);
    // One move to settle in the final place, then one that must be answered without a test. This
    // holds for the pushed hero as well as for the one left alone.
    still();
    EXPECT_EQ(still(), 1u) << "resting again where it ended";
}

// The hero is on the "Player" layer, so the first mask makes it an obstacle and the second does
// not. In the second row the overlap of 0.4 has to be resolved by the hero, which therefore ends
// at -0.35 or beyond.
INSTANTIATE_TEST_SUITE_P(Physics, PhysicsChaser,
                         ::testing::Values(ChaserCase{"StopsASkinAway", R"(["Player"])", true, 0},
                                           ChaserCase{"WalksThrough", R"(["Default"])", false, -0.35f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lootvale::platform
