/*
 * Checks that the component picks up the camera on its own object by the end of the first frame
 * and turns on that camera's depth texture, and that it stays without a camera when its object has
 * none.
 */
#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "platform/SceneObject.h"
#include "presentation/DepthTexture.h"
#include "support/TestWorld.h"

namespace lootvale {
namespace {

TEST(DepthTexture, AsksItsOwnCameraForDepthAtTheFirstFrame) {
    lootvale::testing::TestWorld w;
    platform::SceneObject& o = w->CreateObject("Camera");
    auto& camera = o.AddComponent<platform::Camera>();
    // A second camera on another object shows that the request is not spread to other cameras.
    auto& other = w->CreateObject("Other").AddComponent<platform::Camera>();
    auto& depth = o.AddComponent<DepthTexture>();
    EXPECT_FALSE(camera.DepthTexture());
    w.Step();
    EXPECT_TRUE(camera.DepthTexture());
    EXPECT_FALSE(other.DepthTexture());
    EXPECT_EQ(depth.Cam().Get(), &camera);
}

TEST(DepthTexture, WithoutACameraDoesNothing) {
    lootvale::testing::TestWorld w;
    auto& depth = w->CreateObject("Empty").AddComponent<DepthTexture>();
    w.Step();
    EXPECT_FALSE(depth.Cam());
}

}  // namespace
}  // namespace lootvale
