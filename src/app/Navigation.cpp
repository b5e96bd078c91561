#include "app/Navigation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "characters/Player.h"
#include "platform/CharacterBody.h"
#include "platform/Collider.h"
#include "platform/Physics.h"

namespace lootvale::app {

namespace {

// Keeps the hero's capsule clear of walls by a little more than its radius: sliding along a
// corner costs more time than the detour.
constexpr float kMargin = 0.12f;
// How far around the start and the goal the grid reaches.
constexpr float kReach = 14.0f;
constexpr int kMaxSide = 480;  // cells; a 120 m square at 0.25 m

struct Obstacle {
    glm::vec2 min, max;  // a box; for a circle, its square and `radius` > 0
    float radius = 0;
};

// Counts the ancestor itself as under it; a null ancestor matches nothing, so nothing is ignored.
bool IsUnder(const platform::SceneObject* o, const platform::SceneObject* ancestor) {
    if (!ancestor) return false;
    for (; o; o = o->Parent())
        if (o == ancestor) return true;
    return false;
}

// The eight steps from a cell: four straight, then four diagonal.
constexpr int kDx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
constexpr int kDy[8] = {0, 0, 1, -1, 1, -1, 1, -1};

// What a plan knows of a cell it has reached.
struct Reached {
    float cost;
    uint8_t stamp;  // the plan that wrote it
    int8_t step;    // the step it was reached by, -1 for the start
};

// Kept between plans, one per thread: a plan reads and writes only the cells it reaches and those
// under obstacles rather than its whole window, a few bytes each, and once grown it allocates
// nothing. A plan runs between two frames, and a fresh window of a few hundred kilobytes each time
// pushed the game's own records out of the cache before the next one.
struct Scratch {
    uint8_t stamp = 0;
    std::vector<uint8_t> blocked;  // == stamp: blocked in this plan
    std::vector<Reached> reached;
    std::vector<Obstacle> obstacles;
    std::vector<std::pair<float, int>> open;
    std::vector<glm::vec2> cells;

    // A stamp no cell holds yet, for a plan over n cells.
    uint8_t Begin(size_t n) {
        if (blocked.size() < n) {
            blocked.resize(n, 0);
            reached.resize(n, Reached{0, 0, -1});
        }
        if (++stamp == 0) {
            std::fill(blocked.begin(), blocked.end(), uint8_t{0});
            for (Reached& r : reached) r.stamp = 0;
            stamp = 1;
        }
        return stamp;
    }
};

Scratch& ThreadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

void Obstacles(platform::World& world, platform::LayerMask mask, const platform::SceneObject* ignore,
               std::vector<Obstacle>& out) {
    out.clear();
    for (auto& ref : world.FindAll<platform::Collider>()) {
        platform::Collider* c = ref.Get();
        if (!c || !c->InCollisionWorld() || c->IsTrigger() || c->IsCharacterBody()) continue;
        const platform::SceneObject& o = c->Object();
        if (!mask.Contains(o.Layer()) || IsUnder(&o, ignore)) continue;
        platform::Bounds b = c->WorldBounds();
        // Only what stands in the band the body moves through: not the floor, not a roof.
        if (b.max.y < 0.1f || b.min.y > 1.7f) continue;
        out.push_back({{b.min.x, b.min.z}, {b.max.x, b.max.z}});
    }
}

struct Grid {
    glm::vec2 origin{0, 0};
    int w = 0, h = 0;
    uint8_t* blocked = nullptr;  // the scratch's cells; this plan's stamp marks the blocked ones
    uint8_t stamp = 0;

    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    bool Blocked(int x, int y) const {
        return !Inside(x, y) || blocked[static_cast<size_t>(y) * w + x] == stamp;
    }
    glm::ivec2 CellOf(glm::vec2 p) const {
        return {static_cast<int>(std::floor((p.x - origin.x) / Navigation::kCell)),
                static_cast<int>(std::floor((p.y - origin.y) / Navigation::kCell))};
    }
    glm::vec2 CenterOf(glm::ivec2 c) const {
        return origin + (glm::vec2(c) + 0.5f) * Navigation::kCell;
    }
    // Every cell along the segment is free (sampled at a quarter cell).
    bool Clear(glm::vec2 a, glm::vec2 b) const {
        float len = glm::length(b - a);
        int n = std::max(1, static_cast<int>(std::ceil(len / (Navigation::kCell * 0.25f))));
        for (int i = 0; i <= n; ++i) {
            glm::ivec2 c = CellOf(a + (b - a) * (static_cast<float>(i) / n));
            if (Blocked(c.x, c.y)) return false;
        }
        return true;
    }
};

Grid BuildGrid(Scratch& scratch, const std::vector<Obstacle>& obstacles, glm::vec2 from, glm::vec2 to,
               float clearance) {
    Grid g;
    glm::vec2 lo = glm::min(from, to) - kReach, hi = glm::max(from, to) + kReach;
    glm::vec2 span = glm::min(hi - lo, glm::vec2(kMaxSide * Navigation::kCell));
    g.origin = lo;
    g.w = static_cast<int>(std::ceil(span.x / Navigation::kCell));
    g.h = static_cast<int>(std::ceil(span.y / Navigation::kCell));
    g.stamp = scratch.Begin(static_cast<size_t>(g.w) * g.h);
    g.blocked = scratch.blocked.data();
    for (const Obstacle& o : obstacles) {
        glm::vec2 a = o.min - clearance, b = o.max + clearance;
        glm::ivec2 ca = glm::max(g.CellOf(a), glm::ivec2(0)), cb = glm::min(g.CellOf(b), glm::ivec2(g.w - 1, g.h - 1));
        for (int y = ca.y; y <= cb.y; ++y)
            for (int x = ca.x; x <= cb.x; ++x) {
                // Distance from the cell centre to the box, so corners stay round.
                glm::vec2 p = g.CenterOf({x, y});
                float distance = o.radius > 0
                                     ? glm::length(p - (o.min + o.max) * 0.5f) - o.radius
                                     : glm::length(glm::max(glm::max(o.min - p, p - o.max), glm::vec2(0)));
                if (distance < clearance) g.blocked[static_cast<size_t>(y) * g.w + x] = g.stamp;
            }
    }
    return g;
}

// The nearest free cell to `c` within a few metres, or `c` itself.
glm::ivec2 NearestFree(const Grid& g, glm::ivec2 c, int maxRing) {
    if (!g.Blocked(c.x, c.y)) return c;
    for (int r = 1; r <= maxRing; ++r) {
        glm::ivec2 best{-1, -1};
        float bestD = 1e9f;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                if (g.Blocked(c.x + dx, c.y + dy)) continue;
                float d = static_cast<float>(dx * dx + dy * dy);
                if (d < bestD) bestD = d, best = {c.x + dx, c.y + dy};
            }
        if (best.x >= 0) return best;
    }
    // Still blocked here, so the caller has to test the result again.
    return c;
}

}  // namespace

void Navigation::BodyOf(platform::World& world, float& radius, platform::LayerMask& mask,
                        const platform::SceneObject*& self) {
    // The defaults go in first, so a missing player or body still leaves usable outputs, with a
    // null `self` that ignores nothing.
    radius = 0.35f;
    mask = platform::kAllLayers;
    self = nullptr;
    auto player = core::player::Player::Instance;
    if (!player || player->Object().PendingDestroy()) player = world.FindFirst<core::player::Player>();
    if (!player) return;
    self = &player->Object();
    if (auto body = player->GetComponent<platform::CharacterBody>()) {
        radius = body->Radius();
        mask = body->CollisionMask();
    }
}

NavPath Navigation::FindPath(platform::World& world, glm::vec2 from, glm::vec2 to, float radius,
                             platform::LayerMask mask, const platform::SceneObject* ignore,
                             const std::vector<NavAvoid>& avoid) {
    NavPath path;
    Scratch& scratch = ThreadScratch();
    std::vector<Obstacle>& obstacles = scratch.obstacles;
    Obstacles(world, mask, ignore, obstacles);
    for (const NavAvoid& a : avoid)
        obstacles.push_back({a.center - glm::vec2(a.radius), a.center + glm::vec2(a.radius), a.radius});
    Grid g = BuildGrid(scratch, obstacles, from, to, radius + kMargin);
    glm::ivec2 start = NearestFree(g, g.CellOf(from), 8);
    glm::ivec2 goalCell = g.CellOf(to);
    if (g.Blocked(start.x, start.y)) return path;

    // A cell this plan has not reached costs "infinitely" much and has no parent.
    Reached* reached = scratch.reached.data();
    auto cost = [&](int i) { return reached[i].stamp == g.stamp ? reached[i].cost : 1e30f; };
    auto parent = [&](int i) {
        const Reached& r = reached[i];
        return r.stamp != g.stamp || r.step < 0 ? -1 : i - (kDy[r.step] * g.w + kDx[r.step]);
    };
    auto reach = [&](int i, float c, int step) {
        reached[i] = Reached{c, g.stamp, static_cast<int8_t>(step)};
    };
    auto index = [&](glm::ivec2 c) { return c.y * g.w + c.x; };
    auto heuristic = [&](glm::ivec2 c) { return glm::length(glm::vec2(c - goalCell)); };
    using Node = std::pair<float, int>;
    // A min-heap on the scratch's storage, kept as std::priority_queue keeps one.
    std::vector<Node>& open = scratch.open;
    open.clear();
    auto push = [&](Node node) {
        open.push_back(node);
        std::push_heap(open.begin(), open.end(), std::greater<>());
    };
    int s = index(start);
    reach(s, 0, -1);
    push({heuristic(start), s});
    int best = s;
    float bestH = heuristic(start);
    while (!open.empty()) {
        std::pop_heap(open.begin(), open.end(), std::greater<>());
        auto [f, i] = open.back();
        open.pop_back();
        glm::ivec2 c{i % g.w, i / g.w};
        float h = heuristic(c);
        if (f - h > cost(i) + 1e-3f) continue;  // a stale entry
        if (h < bestH) bestH = h, best = i;
        if (c == goalCell) break;
        for (int k = 0; k < 8; ++k) {
            glm::ivec2 nc{c.x + kDx[k], c.y + kDy[k]};
            if (g.Blocked(nc.x, nc.y)) continue;
            // No cutting corners between two blocked cells.
            if (k >= 4 && (g.Blocked(c.x + kDx[k], c.y) || g.Blocked(c.x, c.y + kDy[k]))) continue;
            int ni = index(nc);
            float step = k < 4 ? 1.0f : 1.41421356f;
            if (cost(i) + step < cost(ni)) {
                reach(ni, cost(i) + step, k);
                push({cost(ni) + heuristic(nc), ni});
            }
        }
    }
    path.reachesGoal = g.Inside(goalCell.x, goalCell.y) && best == index(goalCell);

    std::vector<glm::vec2>& cells = scratch.cells;
    cells.clear();
    for (int i = best; i != -1; i = parent(i)) cells.push_back(g.CenterOf({i % g.w, i / g.w}));
    std::reverse(cells.begin(), cells.end());
    if (path.reachesGoal) cells.back() = to;
    // Keep only the turning points a straight walk cannot skip.
    glm::vec2 at = from;
    size_t i = 0;
    while (i < cells.size()) {
        size_t far = i;
        for (size_t j = cells.size(); j-- > i;)
            if (g.Clear(at, cells[j])) {
                far = j;
                break;
            }
        path.points.push_back(cells[far]);
        at = cells[far];
        i = far + 1;
    }
    return path;
}

void PathFollower::SetGoal(glm::vec2 goal, float arriveDistance) {
    // Compared with the goal of the previous call: a shift of 0.5 keeps the current path, and the
    // new goal enters at the next plan.
    bool moved = !_hasGoal || glm::length(goal - _goal) > 0.75f;
    _goal = goal;
    _arrive = arriveDistance;
    _hasGoal = true;
    _arrived = false;
    _stalled = false;
    if (moved) {
        _planned = false;
        _path.points.clear();
    }
}

void PathFollower::Plan(platform::World& world, glm::vec2 here) {
    float radius;
    platform::LayerMask mask;
    const platform::SceneObject* self;
    Navigation::BodyOf(world, radius, mask, self);
    _path = Navigation::FindPath(world, here, _goal, radius, mask, self, _avoid);
    _index = 0;
    _planned = true;
    _framesSincePlan = 0;
}

glm::vec2 PathFollower::Next(platform::World& world, glm::vec2 here) {
    _stalled = false;
    if (!_hasGoal) return {0, 0};
    if (glm::length(_goal - here) <= _arrive) {
        _arrived = true;
        return {0, 0};
    }
    _arrived = false;
    // Stuck against something the grid does not know (an enemy, a corner): step aside a moment,
    // then plan again.
    if (++_framesSinceProgress >= 20) {
        // `_lastCheck` starts very far away, so the first check, after 20 calls, cannot count as
        // stuck.
        if (glm::length(here - _lastCheck) < 0.15f) {
            _rng = _rng * 1664525u + 1013904223u;
            // The top 24 bits become a fraction below 1, then an angle within a full turn. The
            // fixed seed makes a follower's sequence of angles repeatable.
            float a = static_cast<float>(_rng >> 8) / static_cast<float>(1u << 24) * 6.2831853f;
            _unstickDir = {std::cos(a), std::sin(a)};
            // Fifteen calls, this one included, end before the next 20-call check, so sidesteps do
            // not overlap.
            _unstick = 15;
            _planned = false;
        }
        _lastCheck = here;
        _framesSinceProgress = 0;
    }
    if (_unstick > 0) {
        --_unstick;
        return _unstickDir;
    }
    // Replanning after 90 calls picks up colliders that have since moved, appeared or gone.
    if (!_planned || ++_framesSincePlan > 90) Plan(world, here);
    while (_index < _path.points.size() && glm::length(_path.points[_index] - here) < 0.2f) ++_index;
    // Past the last waypoint, or with an empty path, it heads straight for the goal.
    glm::vec2 target = _index < _path.points.size() ? _path.points[_index] : _goal;
    if (_index >= _path.points.size() && !_path.reachesGoal && !_path.points.empty()) {
        // As near as it gets: stop there.
        if (glm::length(_path.points.back() - here) < 0.3f) {
            _stalled = true;
            return {0, 0};
        }
        target = _path.points.back();
    }
    glm::vec2 to = target - here;
    float len = glm::length(to);
    return len < 1e-4f ? glm::vec2(0, 0) : to / len;
}

}  // namespace lootvale::app
