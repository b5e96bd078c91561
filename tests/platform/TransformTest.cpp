#include <gtest/gtest.h>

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

}  // namespace
}  // namespace lootvale::platform
