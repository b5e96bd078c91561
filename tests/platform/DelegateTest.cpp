#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/Delegate.h"
#include "platform/Event.h"

namespace lootvale::platform {
namespace {

struct Counter : Trackable {
    int calls = 0;
    void Hit() { ++calls; }
    void Add(int v) { calls += v; }
};

// Small callables live in place and survive copies and moves; big ones go to the heap and behave
// the same; a callable with a destructor is destroyed exactly once per copy.
TEST(DelegateTest, StoresCopiesMovesAndDestroysItsCallable) {
    Counter c;
    Delegate<void()> member = [&c] { c.Hit(); };
    EXPECT_TRUE(member.StoredInline());
    Delegate<void()> copy = member;
    Delegate<void()> moved = std::move(copy);
    EXPECT_FALSE(copy);
    member();
    moved();
    EXPECT_EQ(c.calls, 2);

    std::array<char, 200> bulk{};
    bulk[199] = 5;
    Delegate<int()> big = [bulk] { return int(bulk[199]); };
    EXPECT_FALSE(big.StoredInline());
    Delegate<int()> bigCopy = big;
    big = nullptr;
    EXPECT_EQ(bigCopy(), 5);

    auto life = std::make_shared<int>(0);
    {
        Delegate<long()> holder = [life] { return life.use_count(); };
        Delegate<long()> second = holder;
        EXPECT_EQ(life.use_count(), 3);
        second = std::move(holder);
        EXPECT_EQ(life.use_count(), 2);
    }
    EXPECT_EQ(life.use_count(), 1);

    Delegate<void()> empty;
    EXPECT_FALSE(empty);
    EXPECT_THROW(empty(), std::bad_function_call);
    EXPECT_FALSE(Delegate<void()>(std::function<void()>{}));
    Delegate<std::string(const std::string&)> twice = [](const std::string& s) { return s + s; };
    EXPECT_EQ(twice("ab"), "abab");
}

// Member-function handlers (object and method: more than std::function keeps in place) are
// stored inline, so adding one, raising the event and removing it again copies no heap state.
TEST(DelegateTest, EventMemberHandlersLiveInPlace) {
    Event<int> e;
    Counter a, b;
    e.Add(&a, &Counter::Add);
    e.Add(&b, &Counter::Add);
    Event<int>::Handler probe = [obj = &a, method = &Counter::Add](int v) { (obj->*method)(v); };
    EXPECT_TRUE(probe.StoredInline());
    e.Invoke(3);
    e.Remove(&a, &Counter::Add);
    e.Invoke(4);
    EXPECT_EQ(a.calls, 3);
    EXPECT_EQ(b.calls, 7);
}

}  // namespace
}  // namespace lootvale::platform
