// Finding things by type: a world's services and an object's components.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/SceneObject.h"
#include "platform/World.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

// Services record what they could find when they go.
struct Seen {
    bool older = false, itself = false, newer = false;
};
std::vector<Seen>* g_seen = nullptr;

struct Older {
    explicit Older(World&) {}
};
struct Newer;
struct Middle {
    explicit Middle(World& w) : world(w) {}
    ~Middle();
    World& world;
};
struct Newer {
    explicit Newer(World&) {}
};
Middle::~Middle() {
    if (g_seen)
        g_seen->push_back({world.FindService<Older>() != nullptr, world.FindService<Middle>() != nullptr,
                           world.FindService<Newer>() != nullptr});
}

TEST(WorldServices, AreMadeOncePerWorldAndGoNewestFirst) {
    std::vector<Seen> seen;
    g_seen = &seen;
    {
        auto a = std::make_unique<lootvale::testing::TestWorld>();
        lootvale::testing::TestWorld b;
        EXPECT_EQ(a->World().FindService<Middle>(), nullptr) << "not made until asked for";
        Older& older = a->World().Service<Older>();
        Middle& middle = a->World().Service<Middle>();
        a->World().Service<Newer>();
        EXPECT_EQ(&a->World().Service<Older>(), &older);
        EXPECT_EQ(a->World().FindService<Middle>(), &middle);
        EXPECT_EQ(b.World().FindService<Middle>(), nullptr) << "another world has its own";
        Middle& other = b.World().Service<Middle>();
        EXPECT_NE(&other, &middle);
        a.reset();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(seen[0].older);
        EXPECT_FALSE(seen[0].itself);
        EXPECT_FALSE(seen[0].newer);
        EXPECT_EQ(b.World().FindService<Middle>(), &other) << "the other world's survives";
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1].older) << "never made in that world";
    g_seen = nullptr;
}

// ---------------------------------------------------------------- finding components by type

struct Tagged {
    virtual ~Tagged() = default;
    int tag = 7;
};
struct Plain : Component {};
struct Derived : Plain {};
// The interface comes second, so it sits away from the start of the object.
struct WithTag : Component, Tagged {
    double payload = 0;
};

// Lookups remember what each component type is, so the answers must stay those of a cast for
// every type met, bases, derived types and interfaces alike, however often they are asked.
TEST(ComponentLookup, AnswersAsACastForEveryTypeMet) {
    lootvale::testing::TestWorld w;
    SceneObject& a = w->CreateObject("A");
    Derived& derived = a.AddComponent<Derived>();
    WithTag& tagged = a.AddComponent<WithTag>();
    SceneObject& b = w->CreateObject("B");
    Plain& plain = b.AddComponent<Plain>();
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(a.GetComponent<Plain>().Get(), &derived) << "a derived type counts as its base";
        EXPECT_EQ(a.GetComponent<Derived>().Get(), &derived);
        EXPECT_EQ(b.GetComponent<Plain>().Get(), &plain);
        EXPECT_EQ(b.GetComponent<Derived>().Get(), nullptr) << "a base is not the derived type";
        Tagged* tag = a.GetComponent<Tagged>().Get();
        ASSERT_EQ(tag, static_cast<Tagged*>(&tagged));
        EXPECT_EQ(tag->tag, 7);
        EXPECT_EQ(b.GetComponent<Tagged>().Get(), nullptr);
        EXPECT_EQ(a.GetComponents<Component>().size(), 2u);
    }
}

}  // namespace
}  // namespace lootvale::platform
