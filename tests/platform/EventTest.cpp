/*
 * Handlers are added to events and raised, removed or outlived, and logs and counters show which
 * of them ran. The cases fix the order of handlers, what a change during a raise does, and how an
 * owner or a connection ends a subscription. The handle tests apply the same lifetime rule to
 * references: once the target is destroyed they read empty.
 */
#include <gtest/gtest.h>

#include "platform/Event.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

struct Listener : Trackable {
    // The defaults let a listener serve as a bare owner; OnValue needs a real log, as it writes
    // through the pointer.
    Listener(std::vector<int>* l = nullptr, int i = 0) : log(l), id(i) {}
    std::vector<int>* log;
    int id;
    void OnValue(int v) { log->push_back(id * 100 + v); }
};

TEST(EventTest, RaisesInSubscriptionOrder) {
    Event<int> e;
    std::vector<int> log;
    Listener a(&log, 1), b(&log, 2);
    e.Add(&b, &Listener::OnValue);
    e.Add(&a, &Listener::OnValue);
    e.Invoke(7);
    // Entries are id * 100 + value, so 207 is listener 2 receiving 7, and it comes first because
    // it was added first.
    EXPECT_EQ(log, (std::vector<int>{207, 107}));
}

TEST(EventTest, EmptyEventIsNotRaisedAndRemoveTakesTheHandlerOff) {
    Event<int> e;
    std::vector<int> log;
    Listener a(&log, 1);
    e.Invoke(1);
    e.Add(&a, &Listener::OnValue);
    e.Remove(&a, &Listener::OnValue);
    e.Invoke(2);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(e.Count(), 0u);
}

TEST(EventTest, HandlerRemovingItselfAndOthersDuringRaise) {
    Event<> e;
    std::vector<std::string> log;
    // The ids are declared ahead of the handlers, which capture them by reference and read them
    // only when raised, after both have been assigned.
    uint64_t second = 0;
    uint64_t first = 0;
    first = e.Add([&] {
        log.push_back("first");
        e.Remove(first);
        // The second handler has not had its turn yet, and removing it now must keep it out of
        // this same raise.
        e.Remove(second);
    });
    second = e.Add([&] { log.push_back("second"); });
    e.Add([&] {
        log.push_back("third");
        e.Add([&] { log.push_back("added during raise"); });
    });
    e.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
    log.clear();
    e.Invoke();
    // The third handler adds another copy on each raise, but only the copy from the first raise
    // runs here.
    EXPECT_EQ(log, (std::vector<std::string>{"third", "added during raise"}));
}

TEST(EventTest, OwnedHandlersDieWithTheirOwnerAndConnectionsDisconnect) {
    Event<> e;
    int calls = 0;
    {
        // The two handlers end by different routes at the closing brace: one with its owner, the
        // other with the connection object.
        Listener owner;
        e.Add([&] { ++calls; }, &owner);
        Connection c = e.Connect([&] { ++calls; });
        e.Invoke();
        EXPECT_EQ(calls, 2);
    }
    e.Invoke();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(e.Count(), 0u);
}

TEST(EventTest, ConnectionOutlivingItsEventIsHarmless) {
    Connection c;
    {
        Event<> e;
        c = e.Connect([] {});
        EXPECT_TRUE(c.Connected());
    }
    EXPECT_FALSE(c.Connected());
    // Disconnecting after the event has gone must do nothing and not touch the dead event.
    c.Disconnect();
}

TEST(HandleTest, ReadsEmptyOnceTargetIsDestroyed) {
    lootvale::testing::TestWorld w;
    auto& o = w->CreateObject("O");
    struct C : Component {};
    Ref<C> c(&o.AddComponent<C>());
    Ref<SceneObject> obj(&o);
    Ref<Transform> t(&o.GetTransform());
    w->Destroy(o);  // outside a frame: at once
    EXPECT_FALSE(c);
    EXPECT_FALSE(obj);
    EXPECT_FALSE(t);
    // A new object may reuse the slot; the old handle still reads empty.
    auto& fresh = w->CreateObject("Fresh");
    EXPECT_FALSE(obj);
    EXPECT_EQ(Ref<SceneObject>(&fresh).Get(), &fresh);
}

TEST(HandleTest, InterfaceHandlesFollowTheirComponent) {
    // The interface is not a component, so a handle to it has to follow the lifetime of the
    // component that implements it.
    struct Hittable {
        virtual ~Hittable() = default;
        virtual int Hp() const = 0;
    };
    struct Target : Component, Hittable {
        int Hp() const override { return 3; }
    };
    lootvale::testing::TestWorld w;
    auto& o = w->CreateObject("O");
    o.AddComponent<Target>();
    Ref<Hittable> h = o.GetComponent<Hittable>();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->Hp(), 3);
    w->Destroy(o);
    EXPECT_FALSE(h);
}

}  // namespace
}  // namespace lootvale::platform
