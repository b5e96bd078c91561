/*
 * Components post calls to their own methods by name, and the test world is stepped frame by frame
 * to see when they run. Each method logs its name with the current frame count, so one comparison
 * checks order and timing together. The names must be registered with the type before a component
 * posts them.
 */
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Reflection.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

using lootvale::testing::TestWorld;

class Delayed : public Component {
public:
    std::vector<std::string> log;
    void Ping() { log.push_back("ping " + std::to_string(GetWorld().Clock().frameCount)); }
    void Pong() { log.push_back("pong " + std::to_string(GetWorld().Clock().frameCount)); }
    void Again() {
        log.push_back("again " + std::to_string(GetWorld().Clock().frameCount));
        Invoke("Ping", 0);
    }
};

// Registered before the fixture's members are built.
struct RegisterDelayed {
    RegisterDelayed() {
        TypeRegistry::Component<Delayed>("Delayed").Method("Ping", &Delayed::Ping).Method("Pong", &Delayed::Pong).Method(
            "Again", &Delayed::Again);
    }
};

// Bases are built before members, so the methods are registered by the time the world, the object
// and the component come up, in that order.
struct DelayedCallTest : ::testing::Test, RegisterDelayed {
    TestWorld w;
    SceneObject& obj = w->CreateObject("D");
    Delayed& d = obj.AddComponent<Delayed>();
};

TEST_F(DelayedCallTest, RunInDueOrderTiesInPostingOrder) {
    d.Invoke("Pong", 0.5f);
    d.Invoke("Ping", 0.5f);
    d.Invoke("Ping", 0.1f);
    w.Step(60);
    // At 60 frames a second 0.1 s falls on frame 6 and 0.5 s on frame 30, where Pong comes first
    // because it was posted first.
    EXPECT_EQ(d.log, (std::vector<std::string>{"ping 6", "pong 30", "ping 30"}));
}

TEST_F(DelayedCallTest, CallPostedDuringACallWaitsAFrame) {
    d.Invoke("Again", 0);
    w.Step(3);
    // Again runs on frame 1 and posts Ping with no delay; Ping still waits for frame 2, so a call
    // that reposts itself cannot hold up a frame forever.
    EXPECT_EQ(d.log, (std::vector<std::string>{"again 1", "ping 2"}));
}

TEST_F(DelayedCallTest, CancelAndDestructionDropPendingCalls) {
    d.Invoke("Ping", 0.2f);
    d.Invoke("Pong", 0.2f);
    EXPECT_TRUE(d.IsInvoking("Ping"));
    d.CancelInvoke("Ping");
    EXPECT_FALSE(d.IsInvoking("Ping"));
    w.Step(20);
    // Cancelling takes only the named call: Pong, due at the same 0.2 s, still runs on frame 12.
    EXPECT_EQ(d.log, (std::vector<std::string>{"pong 12"}));

    auto& other = w->CreateObject("Other").AddComponent<Delayed>();
    other.Invoke("Ping", 0.1f);
    w->Destroy(other.Object());
    w.Step(20);  // must not reach the destroyed component
    EXPECT_EQ(d.log.size(), 1u);
}

TEST_F(DelayedCallTest, RunsOnInactiveObjects) {
    d.Invoke("Ping", 0.1f);
    obj.SetActive(false);
    w.Step(10);
    EXPECT_EQ(d.log, (std::vector<std::string>{"ping 6"}));
}

TEST_F(DelayedCallTest, UnknownNameIsAnErrorNamingTypeAndMethod) {
    // The capture has to exist before the call, because an unknown name is reported in the log as
    // soon as it is posted and nothing is queued.
    LogCapture capture;
    d.Invoke("Disable", 1);
    EXPECT_TRUE(capture.Contains("Delayed call \"Disable\" is not a method of Delayed"));
    EXPECT_FALSE(d.IsInvoking("Disable"));
}

}  // namespace
}  // namespace lootvale::platform
