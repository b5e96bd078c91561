/*
 * Checks that a world creates each service on first request, hands back the same one afterwards,
 * and destroys them in reverse order of creation. Middle's destructor looks up all three types and
 * appends the result to the vector behind g_seen, which the test reads after each world ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/World.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

// Services record what they could find when they go.
struct Seen {
    bool older = false, itself = false, newer = false;
};
// Set only while the test runs, as the vector it points to is local to that test; the destructor
// records nothing when it is null.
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
        // Newer is already gone, Middle no longer finds itself, and Older is still there, so the
        // record reads true, false, false.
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

}  // namespace
}  // namespace lootvale::platform
