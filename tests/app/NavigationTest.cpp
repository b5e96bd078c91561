#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "app/Navigation.h"
#include "platform/Physics.h"
#include "support/TestWorld.h"

namespace lootvale::app {
namespace {

using lootvale::testing::TestWorld;

struct Box {
    glm::vec2 min, max;
};

// Walks the path from `from` in small steps; false when any step comes within `radius` of a box.
bool StaysClear(glm::vec2 from, const NavPath& path, const std::vector<Box>& boxes, float radius) {
    glm::vec2 at = from;
    for (glm::vec2 next : path.points) {
        for (int i = 0; i <= 50; ++i) {
            glm::vec2 p = at + (next - at) * (i / 50.0f);
            for (const Box& b : boxes) {
                glm::vec2 d = glm::max(glm::max(b.min - p, p - b.max), glm::vec2(0));
                if (glm::length(d) < radius) return false;
            }
        }
        at = next;
    }
    return true;
}

NavPath Plan(TestWorld& w, glm::vec2 from, glm::vec2 to, const std::vector<NavAvoid>& avoid = {}) {
    return Navigation::FindPath(w.World(), from, to, 0.35f, platform::kAllLayers, nullptr, avoid);
}

TEST(Navigation, GoesAroundAWallAndEndsAtTheGoal) {
    TestWorld w;
    // A wall across the way, open at both ends.
    w.LoadJson(R"({"objects": [
        {"name": "Wall", "position": [1, 1, 5], "components": [{"type": "BoxCollider", "_size": [10, 2, 1]}]}]})");
    NavPath path = Plan(w, {0, 0}, {0, 10});
    ASSERT_TRUE(path.reachesGoal);
    ASSERT_GE(path.points.size(), 2u);  // not straight through
    EXPECT_EQ(path.points.back(), glm::vec2(0, 10));
    EXPECT_TRUE(StaysClear({0, 0}, path, {{{-4, 4.5f}, {6, 5.5f}}}, 0.35f));
}

TEST(Navigation, TriggersAndFloorsDoNotBlockButAvoidedAreasDo) {
    TestWorld w;
    w.LoadJson(R"({"objects": [
        {"name": "Door", "position": [0, 0, 5], "components": [{"type": "SphereCollider", "_isTrigger": true, "_radius": 1.5}]},
        {"name": "Floor", "position": [0, -0.05, 5], "components": [{"type": "BoxCollider", "_size": [40, 0.1, 40]}]}]})");
    NavPath straight = Plan(w, {0, 0}, {0, 10});
    ASSERT_TRUE(straight.reachesGoal);
    EXPECT_EQ(straight.points.size(), 1u);

    NavPath around = Plan(w, {0, 0}, {0, 10}, {{{0, 5}, 1.5f}});
    ASSERT_TRUE(around.reachesGoal);
    EXPECT_GE(around.points.size(), 2u);
    glm::vec2 at{0, 0};
    for (glm::vec2 next : around.points) {
        for (int i = 0; i <= 50; ++i) EXPECT_GE(glm::length(at + (next - at) * (i / 50.0f) - glm::vec2(0, 5)), 1.5f);
        at = next;
    }
}

TEST(Navigation, AGoalBoxedInEndsAtTheNearestReachableSpot) {
    TestWorld w;
    // A closed pen from z 8 to 12; the goal sits near its south wall.
    w.LoadJson(R"({"objects": [
        {"name": "N", "position": [0, 1, 12], "components": [{"type": "BoxCollider", "_size": [5, 2, 0.5]}]},
        {"name": "S", "position": [0, 1, 8], "components": [{"type": "BoxCollider", "_size": [5, 2, 0.5]}]},
        {"name": "E", "position": [2.5, 1, 10], "components": [{"type": "BoxCollider", "_size": [0.5, 2, 4.5]}]},
        {"name": "W", "position": [-2.5, 1, 10], "components": [{"type": "BoxCollider", "_size": [0.5, 2, 4.5]}]}]})");
    NavPath path = Plan(w, {0, 0}, {0, 9});
    EXPECT_FALSE(path.reachesGoal);
    ASSERT_FALSE(path.points.empty());
    // Outside the pen, just below its south wall.
    EXPECT_LT(path.points.back().y, 8.0f);
    EXPECT_GT(path.points.back().y, 6.5f);
    EXPECT_LT(std::abs(path.points.back().x), 0.5f);
}

// Plans share their working memory; what one leaves there must not steer the next, whatever the
// size and place of its window, or the world it planned in.
TEST(Navigation, APlanIsTheSameWhateverWasPlannedBefore) {
    TestWorld w;
    w.LoadJson(R"({"objects": [
        {"name": "Wall", "position": [1, 1, 5], "components": [{"type": "BoxCollider", "_size": [10, 2, 1]}]},
        {"name": "N", "position": [0, 1, 12], "components": [{"type": "BoxCollider", "_size": [5, 2, 0.5]}]},
        {"name": "S", "position": [0, 1, 8], "components": [{"type": "BoxCollider", "_size": [5, 2, 0.5]}]},
        {"name": "E", "position": [2.5, 1, 10], "components": [{"type": "BoxCollider", "_size": [0.5, 2, 4.5]}]},
        {"name": "Post", "position": [-20, 1, -20], "components": [{"type": "BoxCollider", "_size": [3, 2, 3]}]}]})");
    TestWorld other;
    other.LoadJson(R"({"objects": [
        {"name": "Block", "position": [0, 1, 3], "components": [{"type": "BoxCollider", "_size": [30, 2, 2]}]}]})");
    struct Trip {
        glm::vec2 from, to;
    };
    const Trip trips[] = {
        {{0, 0}, {0, 10}},         // around the wall, into the open pen
        {{0, 0}, {0, 9}},          // toward the pen's south side
        {{-25, -25}, {30, 30}},    // a wide window, past the post and the wall
        {{1, 6}, {1.5f, 6.5f}},    // a small one between them
        {{-18, -25}, {-22, -15}},  // around the post
    };
    auto same = [](const NavPath& a, const NavPath& b) {
        return a.reachesGoal == b.reachesGoal && a.points == b.points;
    };
    std::vector<NavPath> first;
    for (const Trip& t : trips) first.push_back(Plan(w, t.from, t.to));
    for (size_t i = std::size(trips); i-- > 0;) {
        Plan(other, trips[i].from, trips[i].to);  // other obstacles, other windows in between
        EXPECT_TRUE(same(Plan(w, trips[i].from, trips[i].to), first[i])) << "trip " << i;
    }

    EXPECT_FALSE(same(Plan(other, {0, 0}, {0, 10}), first[0])) << "the other world's block changes that path";
}

// The marks plans leave on their cells come round to the same values after enough plans; a plan
// must still never take an older plan's wall for its own.
TEST(Navigation, AnOldPlansWallsNeverBlockALaterOne) {
    TestWorld walled, open;
    walled.LoadJson(R"({"objects": [
        {"name": "Wall", "position": [1, 1, 5], "components": [{"type": "BoxCollider", "_size": [10, 2, 1]}]}]})");
    open.LoadJson(R"({"objects": []})");
    const NavPath straight = Plan(open, {0, 0}, {0, 10});
    ASSERT_EQ(straight.points.size(), 1u);
    for (int between = 0; between < 300; ++between) {
        ASSERT_GE(Plan(walled, {0, 0}, {0, 10}).points.size(), 2u);
        for (int i = 0; i < between; ++i) Plan(open, {0, 0}, {0, 0.1f});  // touches next to nothing
        ASSERT_EQ(Plan(open, {0, 0}, {0, 10}).points, straight.points) << between << " plans between";
    }
}

TEST(Navigation, FollowerArrivesThroughTheStick) {
    TestWorld w;
    w.LoadJson(R"({"objects": [
        {"name": "Wall", "position": [0, 1, 3], "components": [{"type": "BoxCollider", "_size": [4, 2, 0.5]}]}]})");
    PathFollower follower;
    follower.SetGoal({0, 6}, 0.3f);
    // A walker that moves 0.1 per frame wherever the stick points, stopped by nothing: it must
    // still be led around the wall, never through it.
    glm::vec2 at{0, 0};
    int frames = 0;
    for (; frames < 400 && !follower.Arrived(); ++frames) {
        glm::vec2 stick = follower.Next(w.World(), at);
        at += stick * 0.1f;
        EXPECT_FALSE(std::abs(at.x) < 2.0f && std::abs(at.y - 3.0f) < 0.25f) << "through the wall at " << at.x << "," << at.y;
    }
    EXPECT_TRUE(follower.Arrived());
    EXPECT_LE(glm::length(at - glm::vec2(0, 6)), 0.3f);
}

}  // namespace
}  // namespace lootvale::app
