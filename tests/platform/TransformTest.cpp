#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <glm/gtc/quaternion.hpp>

#include "platform/Transform.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

// The animator builds rotations from half angles it keeps; they must be the very rotations the
// Euler angles give (bit for bit, so a pose does not depend on which way it was set).
TEST(Transform, HalfAnglesSetExactlyWhatEulerAnglesSet) {
    lootvale::testing::TestWorld w;
    Transform& t = w.World().CreateObject("Bone").GetTransform();
    const glm::vec3 cases[] = {{0, 0, 0},     {-0.0f, 0, -0.0f}, {30, 0, 0},        {0, -60, 0},
                               {0, 0, 4.5f},  {90, 180, -90},    {-725.5f, 0.1f, 1e-7f}, {12.25f, -33, 359.9f}};
    for (glm::vec3 degrees : cases) {
        glm::vec3 c, s;
        for (int a = 0; a < 3; ++a) Transform::HalfAngle(degrees[a], c[a], s[a]);
        t.SetLocalEulerAngles(c, s);
        const glm::quat fromHalves = t.LocalRotation();
        t.SetLocalEulerAngles(degrees);
        const glm::quat fromDegrees = t.LocalRotation();
        const glm::quat glmQuat(glm::radians(degrees));
        EXPECT_EQ(std::memcmp(&fromHalves, &glmQuat, sizeof glmQuat), 0)
            << degrees.x << ", " << degrees.y << ", " << degrees.z;
        EXPECT_EQ(std::memcmp(&fromDegrees, &glmQuat, sizeof glmQuat), 0)
            << degrees.x << ", " << degrees.y << ", " << degrees.z;
    }
}

// Points are carried through the levels one by one instead of through the world matrix; both
// must say the same, for rotated, unevenly scaled and mirrored parents, and setting a world
// position must give it back.
TEST(Transform, PointsAgreeWithTheWorldMatrixThroughEveryLevel) {
    struct Level {
        glm::vec3 position, degrees, scale;
    };
    const Level chains[][3] = {
        {{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
         {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
         {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}},
        {{{5, 0, -3}, {0, 90, 0}, {1, 1, 1}},
         {{1, 2, 3}, {0, -30, 0}, {2, 2, 2}},
         {{0, 1, 0}, {0, 0, 0}, {1, 1, 1}}},
        {{{-2, 4, 7}, {10, 45, -20}, {1, 3, 0.5f}},
         {{0.5f, -1, 2}, {-60, 15, 80}, {2, 0.25f, 1}},
         {{3, 0, -1}, {5, 170, 33}, {0.5f, 1.5f, 4}}},
        {{{1, 1, 1}, {0, 0, 180}, {-1, 1, 1}},
         {{0, 2, 0}, {90, 0, 0}, {1, -2, 1}},
         {{4, 0, 0}, {0, 45, 0}, {1, 1, 1}}},
    };
    for (const auto& chain : chains) {
        lootvale::testing::TestWorld w;
        Transform* parent = nullptr;
        Transform* leaf = nullptr;
        for (const Level& level : chain) {
            Transform& t = w.World().CreateObject("Level", parent).GetTransform();
            t.SetLocalPosition(level.position);
            t.SetLocalEulerAngles(level.degrees);
            t.SetLocalScale(level.scale);
            parent = leaf = &t;
        }
        for (glm::vec3 local : {glm::vec3(0), glm::vec3(1, -2, 0.5f), glm::vec3(-7, 3, 11)}) {
            const glm::vec3 byMatrix(leaf->WorldMatrix() * glm::vec4(local, 1));
            const glm::vec3 world = leaf->TransformPoint(local);
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(world[a], byMatrix[a], 1e-4f * (1 + std::abs(byMatrix[a])));
            const glm::vec3 back = leaf->InverseTransformPoint(world);
            for (int a = 0; a < 3; ++a) EXPECT_NEAR(back[a], local[a], 1e-4f * (1 + std::abs(local[a])));
        }
        const glm::vec3 target(12, -3, 8);
        leaf->SetPosition(target);
        const glm::vec3 got = leaf->Position();
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(got[a], target[a], 1e-4f * (1 + std::abs(target[a])));
    }
}

}  // namespace
}  // namespace lootvale::platform
