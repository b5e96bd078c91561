#pragma once
// Ground paths for the automated hero: a grid over the level plane marks where the hero's body
// would touch a solid collider it collides with, and A* finds a way around them. Used by the
// automation's walk_to and by the autoplay bot, which then steer the joystick along the path like
// a person would. Only placement is read; nothing in the world changes.

#include <algorithm>
#include <glm/vec2.hpp>
#include <vector>

#include "platform/Content.h"
#include "platform/World.h"

namespace lootvale::app {

// A round area the walker keeps out of (a trigger it must not touch yet).
struct NavAvoid {
    glm::vec2 center{0, 0};
    float radius = 0;
};

struct NavPath {
    std::vector<glm::vec2> points;  // x, z waypoints after the start, the last one the end
    bool reachesGoal = false;       // false: the path ends at the free spot nearest the goal
};

class Navigation {
public:
    // Cell size of the grid in world units.
    static constexpr float kCell = 0.25f;

    // Plans from `from` to `to` on the ground for a body of `radius` (plus a small margin).
    // Solid colliders on the layers in `mask` block, except character bodies (they move) and
    // anything under `ignore` (the walker itself). Empty points when the start is boxed in.
    static NavPath FindPath(platform::World& world, glm::vec2 from, glm::vec2 to, float radius,
                            platform::LayerMask mask, const platform::SceneObject* ignore,
                            const std::vector<NavAvoid>& avoid = {});

    // The player's body radius and collision mask, with sensible defaults when it has no body.
    static void BodyOf(platform::World& world, float& radius, platform::LayerMask& mask,
                       const platform::SceneObject*& self);
};

// Steers toward a goal along a planned path: call Next() once per frame with the walker's
// position; it answers the stick direction (x to x, y to z) or zero when there.
class PathFollower {
public:
    void SetGoal(glm::vec2 goal, float arriveDistance);
    glm::vec2 Goal() const { return _goal; }
    bool HasGoal() const { return _hasGoal; }
    void Clear() { _hasGoal = false; _path.points.clear(); }
    // Areas to keep out of from the next plan on.
    void SetAvoid(std::vector<NavAvoid> avoid) {
        auto same = [](const NavAvoid& a, const NavAvoid& b) { return a.center == b.center && a.radius == b.radius; };
        if (avoid.size() == _avoid.size() && std::equal(avoid.begin(), avoid.end(), _avoid.begin(), same)) return;
        _avoid = std::move(avoid);
        _planned = false;
    }
    // The stick for this frame; zero (and Arrived() true) within the arrive distance.
    glm::vec2 Next(platform::World& world, glm::vec2 here);
    bool Arrived() const { return _arrived; }
    // The path cannot reach the goal (the goal sits inside something solid).
    bool Unreachable() const { return _planned && !_path.reachesGoal; }
    // Unreachable, and the walker stands at the end of the path, as near as it gets.
    bool Stalled() const { return _stalled; }

private:
    void Plan(platform::World& world, glm::vec2 here);

    glm::vec2 _goal{0, 0};
    float _arrive = 0.5f;
    bool _hasGoal = false;
    bool _arrived = false;
    bool _planned = false;
    bool _stalled = false;
    NavPath _path;
    std::vector<NavAvoid> _avoid;
    size_t _index = 0;
    int _framesSincePlan = 0;
    glm::vec2 _lastCheck{1e9f, 1e9f};
    int _framesSinceProgress = 0;
    int _unstick = 0;
    glm::vec2 _unstickDir{0, 0};
    uint32_t _rng = 12345;
};

}  // namespace lootvale::app
