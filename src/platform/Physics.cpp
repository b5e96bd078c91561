#include "platform/Physics.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wreorder"
#include <btBulletCollisionCommon.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/CharacterBody.h"
#include "platform/Collider.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace lootvale::platform {

namespace {

constexpr float kMinDimension = 1e-4f;  // Bullet shapes degenerate below this
constexpr int kSlidePasses = 4;
constexpr int kPushOutPasses = 3;
constexpr float kGroundNormalY = 0.7f;  // a surface facing up within ~45 degrees
constexpr float kPenetrationSlop = 1e-4f;
constexpr float kMaxRayDistance = 1e5f;  // far beyond any level; keeps Bullet's math finite
constexpr float kPickDistance = 1e4f;
constexpr float kGridMargin = 0.1f;
constexpr float kMoveQueryMargin = 0.25f;  // room for pushing out without a second grid query

btVector3 ToBt(glm::vec3 v) { return btVector3(v.x, v.y, v.z); }
btQuaternion ToBt(glm::quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

bool Finite(float f) { return std::isfinite(f); }
bool Finite(glm::vec3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(const ColliderGeometry& g) {
    return Finite(g.center) && Finite(g.rotation.x) && Finite(g.rotation.y) && Finite(g.rotation.z) &&
           Finite(g.rotation.w) && Finite(g.halfExtents) && Finite(g.radius) && Finite(g.halfSegment);
}

float PointSegmentDistance2(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
    glm::vec3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    glm::vec3 d = p - (a + ab * t);
    return glm::dot(d, d);
}

// Closest points of segments p1q1 and p2q2 (by clamped parameters): c1 on the first, c2 on the second.
void SegmentClosestPoints(glm::vec3 p1, glm::vec3 q1, glm::vec3 p2, glm::vec3 q2, glm::vec3& c1, glm::vec3& c2) {
    constexpr float eps = 1e-12f;
    glm::vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s = 0, t = 0;
    if (a <= eps && e <= eps) {
        c1 = p1;
        c2 = p2;
        return;
    }
    if (a <= eps) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float c = glm::dot(d1, r);
        if (e <= eps) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            float b = glm::dot(d1, d2);
            float denom = a * e - b * b;
            s = denom > eps ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

// Squared distance between segments p1q1 and p2q2.
float SegmentSegmentDistance2(glm::vec3 p1, glm::vec3 q1, glm::vec3 p2, glm::vec3 q2) {
    glm::vec3 c1, c2;
    SegmentClosestPoints(p1, q1, p2, q2, c1, c2);
    const glm::vec3 d = c1 - c2;
    return glm::dot(d, d);
}

// A sphere or capsule as the set of points within `r` of segment ab.
struct Swept {
    glm::vec3 a, b;
    float r;
};
Swept AsSwept(const ColliderGeometry& g) {
    if (g.kind == ShapeKind::Sphere) return {g.center, g.center, g.radius};
    const glm::vec3 axis = CapsuleAxis(g);
    return {g.center - axis, g.center + axis, g.radius};
}

float PointBoxDistance2(glm::vec3 p, const ColliderGeometry& box) {
    glm::vec3 local = glm::conjugate(box.rotation) * (p - box.center);
    glm::vec3 d = local - glm::clamp(local, -box.halfExtents, box.halfExtents);
    return glm::dot(d, d);
}

bool SphereTouches(const ColliderGeometry& g, glm::vec3 c, float r) {
    if (g.kind == ShapeKind::Box) return PointBoxDistance2(c, g) <= r * r;
    Swept s = AsSwept(g);
    float rr = s.r + r;
    return PointSegmentDistance2(c, s.a, s.b) <= rr * rr;
}

bool ContainsPoint(const ColliderGeometry& g, glm::vec3 p) {
    if (g.kind == ShapeKind::Box) {
        glm::vec3 local = glm::conjugate(g.rotation) * (p - g.center);
        return glm::all(glm::lessThan(glm::abs(local), g.halfExtents));
    }
    Swept s = AsSwept(g);
    return PointSegmentDistance2(p, s.a, s.b) < s.r * s.r;
}

bool IsSameOrBelow(const SceneObject* object, const SceneObject* root) {
    for (const SceneObject* o = object; o; o = o->Parent())
        if (o == root) return true;
    return false;
}

// Cheap exact-geometry tests that let a character body skip Bullet's tests for what it cannot
// reach this pass. They only ever say "maybe" too often, never "no" wrongly: the tolerance covers
// the rounding and the collision margins of Bullet's answers.
constexpr float kCullTolerance = 5e-3f;

// Whether a box and the sphere-swept segment `s`, moved along `d`, may come within reach: no
// separating axis among the box's own axes and the world's.
bool BoxMayMeet(const Swept& s, glm::vec3 d, const ColliderGeometry& box) {
    const glm::mat3 m = glm::mat3_cast(box.rotation);
    auto separated = [&](glm::vec3 u, float extent) {
        const float c0 = glm::dot(s.a - box.center, u), c1 = glm::dot(s.b - box.center, u);
        const float dd = glm::dot(d, u);
        const float lo = std::min(c0, c1) + std::min(0.0f, dd) - s.r;
        const float hi = std::max(c0, c1) + std::max(0.0f, dd) + s.r;
        return lo > extent + kCullTolerance || hi < -extent - kCullTolerance;
    };
    for (int i = 0; i < 3; ++i)
        if (separated(m[i], box.halfExtents[i])) return false;
    for (int i = 0; i < 3; ++i) {
        glm::vec3 u(0);
        u[i] = 1;
        const float extent = std::abs(m[0][i]) * box.halfExtents.x + std::abs(m[1][i]) * box.halfExtents.y +
                             std::abs(m[2][i]) * box.halfExtents.z;
        if (separated(u, extent)) return false;
    }
    return true;
}

// Whether `body` moved along `d` (zero: where it stands) may touch `o`, a sphere or capsule as
// AsSwept gives it. The swept segment lies within |d|/2 of the segment half way along, which
// bounds the distance from below.
bool MayMeetRound(const Swept& body, glm::vec3 d, const Swept& o) {
    const glm::vec3 half = d * 0.5f;
    const float reach = body.r + o.r + 0.5f * glm::length(d) + kCullTolerance;
    const glm::vec3 a = body.a + half, b = body.b + half;
    if (a.x == b.x && a.z == b.z && o.a.x == o.b.x && o.a.z == o.b.z) {
        // Both upright (bodies, spheres: a crowd): apart across the ground and in height.
        const float dx = a.x - o.a.x, dz = a.z - o.a.z;
        const float dy = std::max(0.0f, std::max(std::min(a.y, b.y), std::min(o.a.y, o.b.y)) -
                                            std::min(std::max(a.y, b.y), std::max(o.a.y, o.b.y)));
        return dx * dx + dz * dz + dy * dy <= reach * reach;
    }
    return SegmentSegmentDistance2(a, b, o.a, o.b) <= reach * reach;
}

bool IsUpright(const ColliderGeometry& g) {
    return g.rotation.w == 1 && g.rotation.x == 0 && g.rotation.y == 0 && g.rotation.z == 0;
}

// Whether an upright capsule body standing at `body` (its Bullet shape of the same size) may be
// pushed out of `other`. Bullet answers two capsules from the distance of their segments less
// the radii, which this computes too, to well within kGapTolerance; only a gap below minus the
// slop pushes. In a crowd the bodies stand about a skin apart, near enough for MayMeetRound, and
// this spares the pair test. Any other shape may always push. `o` is `other` as AsSwept gives it.
// Far below any rounding of Bullet's answers and ours, far above what it lets through.
constexpr float kGapTolerance = 5e-5f;

bool MayPushOut(const Swept& body, const ColliderGeometry& other, const Swept& o) {
    if (other.kind != ShapeKind::Capsule || !IsUpright(other) || other.radius < kMinDimension) return true;
    const float gap = std::sqrt(SegmentSegmentDistance2(body.a, body.b, o.a, o.b)) - body.r - o.r;
    return !(gap > kGapTolerance - kPenetrationSlop);
}

// Where a shape moving along `d` first comes within `reach` of another, given the closest points
// of the two cores with the mover offset along the move (`closest(offset, onMover, onOther)`): the
// fraction of the move and the normal there, pointing from the other to the mover. The distance
// between two convex shapes changes convexly along a straight move, so Newton steps from the start
// never pass the first touch; a few steps reach it. False when they do not meet within the move or
// the mover is not closing in. Exact, and far cheaper than a general convex cast.
template <class Closest>
bool Advance(glm::vec3 d, float reach, const Closest& closest, float& fraction, glm::vec3& normal) {
    constexpr int kSteps = 32;
    constexpr float kTouch = 1e-4f;
    float t = 0;
    for (int i = 0; i < kSteps; ++i) {
        glm::vec3 c1, c2;
        closest(d * t, c1, c2);
        const glm::vec3 apart = c1 - c2;
        const float dist = glm::length(apart);
        // Cores crossing: the way back is straight against the move.
        const glm::vec3 n = dist > 1e-6f ? apart / dist : -glm::normalize(d);
        const float gap = dist - reach;
        if (gap <= kTouch) {
            fraction = t;
            normal = n;
            return true;
        }
        const float closing = -glm::dot(d, n);
        if (closing <= 1e-9f) return false;
        t += gap / closing;
        if (t > 1) return false;
    }
    return false;
}

// A sphere-swept segment moving along `d` against another (a sphere or capsule).
bool SweepRound(const Swept& body, glm::vec3 d, const Swept& other, float& fraction, glm::vec3& normal) {
    return Advance(
        d, body.r + other.r,
        [&](glm::vec3 offset, glm::vec3& c1, glm::vec3& c2) {
            SegmentClosestPoints(body.a + offset, body.b + offset, other.a, other.b, c1, c2);
        },
        fraction, normal);
}

// Whether SweepUprightBox can answer for this pair: an upright mover (a vertical segment or a
// point) and a box turned about the vertical only, so the mover stays upright in the box's frame.
bool UprightAgainstUprightBox(const Swept& body, const ColliderGeometry& box) {
    return body.a.x == body.b.x && body.a.z == body.b.z && box.rotation.x == 0 && box.rotation.z == 0;
}

// The same for a box, as Bullet sees it: its inner box rounded by its margin. Bullet answers an
// upright body against a box turned about the vertical only from the distance between the body's
// segment and the inner box, less the radius and the margin. A body standing a skin from a wall
// is not inside it, and this spares the pair test in every frame it stands there. Any other pair
// may always push.
bool MayPushOutOfBox(const Swept& body, const ColliderGeometry& box, const btBoxShape& shape) {
    if (!UprightAgainstUprightBox(body, box)) return true;
    const glm::vec3 core = ToGlm(shape.getHalfExtentsWithoutMargin());
    const float margin = shape.getMargin();
    const glm::vec3 a = glm::conjugate(box.rotation) * (body.a - box.center);
    const float lo = std::min(a.y, a.y + (body.b.y - body.a.y)),
                hi = std::max(a.y, a.y + (body.b.y - body.a.y));
    const float dx = std::max(std::abs(a.x) - core.x, 0.0f), dz = std::max(std::abs(a.z) - core.z, 0.0f);
    const float dy = std::max({0.0f, lo - core.y, -core.y - hi});
    const float gap = std::sqrt(dx * dx + dy * dy + dz * dz) - body.r - margin;
    return !(gap > kGapTolerance - kPenetrationSlop);
}

// An upright sphere-swept segment moving along `d` against a box, as Bullet sees a box: the
// inner box `core` (half extents, in the box's frame) rounded by `margin`.
bool SweepUprightBox(const Swept& body, glm::vec3 d, const ColliderGeometry& box, glm::vec3 core, float margin,
                     float& fraction, glm::vec3& normal) {
    const glm::quat toBox = glm::conjugate(box.rotation);
    const glm::vec3 a = toBox * (body.a - box.center), dl = toBox * d;
    const float y0 = std::min(a.y, a.y + (body.b.y - body.a.y)), y1 = std::max(a.y, a.y + (body.b.y - body.a.y));
    glm::vec3 n;
    const bool hit = Advance(
        dl, body.r + margin,
        [&](glm::vec3 offset, glm::vec3& c1, glm::vec3& c2) {
            const glm::vec3 p = a + offset;
            const float lo = y0 + offset.y, hi = y1 + offset.y;
            c2.x = std::clamp(p.x, -core.x, core.x);
            c2.z = std::clamp(p.z, -core.z, core.z);
            c1.x = p.x;
            c1.z = p.z;
            if (hi < -core.y) {
                c1.y = hi;
                c2.y = -core.y;
            } else if (lo > core.y) {
                c1.y = lo;
                c2.y = core.y;
            } else {
                // The heights overlap: the nearest points face each other across the ground.
                c1.y = c2.y = 0.5f * (std::max(lo, -core.y) + std::min(hi, core.y));
            }
        },
        fraction, n);
    if (hit) normal = box.rotation * n;
    return hit;
}

// The broadphase: a uniform grid over the ground plane (x, z), hashed, each cell holding the
// enlarged boxes of what overlaps it. Queries read a few short contiguous lists, so their cost
// stays flat as the world grows (a pointer tree pays a cache miss per node visited once it no
// longer fits in cache). Colliders spanning very many cells are kept in one list scanned by all.
class SpatialGrid {
public:
    struct Box {
        glm::vec3 min{0, 0, 0}, max{0, 0, 0};
        bool Overlaps(const Box& o) const {
            return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
                   min.z <= o.max.z && max.z >= o.min.z;
        }
        bool Contains(const Box& o) const {
            return glm::all(glm::lessThanEqual(min, o.min)) && glm::all(glm::greaterThanEqual(max, o.max));
        }
    };
    struct Range {
        int32_t x0 = 0, z0 = 0, x1 = -1, z1 = -1;
        bool big = false;
        bool placed = false;
        bool operator==(const Range& o) const {
            return x0 == o.x0 && z0 == o.z0 && x1 == o.x1 && z1 == o.z1 && big == o.big;
        }
    };

    // What a query can pick by (see Query): bits a collider's entry sets.
    static constexpr uint8_t kMover = 1, kTrigger = 2;
    // A query that takes every layer, also those outside the 32 a mask can name.
    static constexpr uint32_t kAnyLayer = 0xFFFFFFFFu;

    // The layer an item carries: the object's, or kNoLayer when no mask can name it.
    static constexpr uint8_t kNoLayer = 32;
    static uint8_t LayerCode(int layer) { return layer >= 0 && layer < 32 ? static_cast<uint8_t>(layer) : kNoLayer; }
    // Triggers never stop a body, so what they do leaves the change marks alone: loot landing
    // among resting enemies must not make each of them look again.
    static bool Solid(uint8_t flags) { return !(flags & kTrigger); }

    // A slot placed anew: what stands there changed.
    void Insert(int32_t slot, const Box& box, Range& range, uint8_t flags, uint8_t layer) {
        Place(slot, box, range, flags, layer);
        Touch(range, box, flags);
    }

    // Holds `box` for the slot without marking a change: for putting back what stood there already.
    void Place(int32_t slot, const Box& box, Range& range, uint8_t flags, uint8_t layer) {
        range = RangeOf(box);
        range.placed = true;
        Enrol(slot, {slot, box, flags, layer});
        if (range.big) {
            _big.push_back({slot, box, flags, layer});
            return;
        }
        for (int32_t x = range.x0; x <= range.x1; ++x)
            for (int32_t z = range.z0; z <= range.z1; ++z) {
                Cell& c = FindOrAdd(x, z);
                if (c.items.empty()) ++_occupied;
                c.items.push_back({slot, box, flags, layer});
                c.layers |= Bit(layer);
            }
        _minX = std::min(_minX, range.x0);
        _minZ = std::min(_minZ, range.z0);
        _maxX = std::max(_maxX, range.x1);
        _maxZ = std::max(_maxZ, range.z1);
    }

    // `box` and `flags` are what the slot was placed with. `mark`: bodies resting near must look
    // again (see Update).
    void Remove(int32_t slot, const Box& box, Range& range, uint8_t flags, bool mark = true) {
        if (!range.placed) return;
        if (mark) Touch(range, box, flags);
        Unenrol(slot);
        if (range.big) {
            Erase(_big, slot);
        } else {
            for (int32_t x = range.x0; x <= range.x1; ++x)
                for (int32_t z = range.z0; z <= range.z1; ++z) {
                    Cell* c = Find(x, z);
                    uint8_t gone = 0;
                    if (!c || !Erase(c->items, slot, &gone)) continue;
                    if (!c->items.empty()) {
                        // Loot lands in heaps of one layer: the cell's layers are read again only
                        // when the last of the leaver's layer goes.
                        auto same = [gone](const Item& it) { return it.layer == gone; };
                        if (std::none_of(c->items.begin(), c->items.end(), same)) {
                            c->layers = 0;
                            for (const Item& it : c->items) c->layers |= Bit(it.layer);
                        }
                        continue;
                    }
                    c->layers = 0;
                    --_occupied;
                    if (!c->listed) {
                        c->listed = true;
                        _emptied.push_back(static_cast<int32_t>(c - _cells.data()));
                    }
                }
        }
        range = Range{};
    }

    // `old` and `oldFlags` are what the slot was placed with, `box` and `flags` what it is
    // placed with now. Without `mark` the change is not marked: it cannot have put anything
    // inside a resting body (a body's sweep that saw every body near it).
    void Update(int32_t slot, const Box& old, uint8_t oldFlags, const Box& box, Range& range, uint8_t flags,
                uint8_t layer, bool mark = true) {
        Range next = RangeOf(box);
        if (!range.placed || !(next == range)) {
            Remove(slot, old, range, oldFlags, mark);
            if (mark)
                Insert(slot, box, range, flags, layer);
            else
                Place(slot, box, range, flags, layer);
            return;
        }
        if (mark) Touch(range, old, oldFlags);
        if (const RollEntry at = _rollOf[slot]; at.layer != layer) {
            Unenrol(slot);
            Enrol(slot, {slot, box, flags, layer});
        } else if (at.index != kNotRolled) {
            _rolls[layer][at.index] = {slot, box, flags, layer};
        }
        if (range.big) {
            Set(_big, slot, box, flags, layer);
            if (mark && Solid(flags)) _bigChanged = _clock;
            return;
        }
        if (mark && Solid(flags)) Mark(box);
        for (int32_t x = range.x0; x <= range.x1; ++x)
            for (int32_t z = range.z0; z <= range.z1; ++z)
                if (Cell* c = Find(x, z)) {
                    Set(c->items, slot, box, flags, layer);
                    // A cell's layers may say too much (until something leaves it), never too little.
                    c->layers |= Bit(layer);
                }
    }

    // Marks where a slot placed with `box` and `flags` in `range` stands as changed now: what is
    // there moved, reshaped or changed kind.
    void Touch(const Range& range, const Box& box, uint8_t flags) {
        if (!range.placed) return;
        ++_clock;
        if (!Solid(flags)) return;
        if (range.big)
            _bigChanged = _clock;
        else
            Mark(box);
    }
    // The current change count: a later change anywhere is marked with a larger one.
    uint64_t Clock() const { return _clock; }
    // A reading later than every one before it, for a change kept elsewhere than in the marks.
    uint64_t Tick() { return ++_clock; }
    // Whether a change since `stamp` was too wide for the marks to say where it was.
    bool WideSince(uint64_t stamp) const {
        return _bigChanged > stamp || _wideChanged > stamp || _wideMoved > stamp;
    }
    // Whether anything whose box meets `box` may have changed since Clock() read `stamp`.
    bool ChangedSince(const Box& box, uint64_t stamp) const {
        return _bigChanged > stamp || _wideChanged > stamp || MarkedSince(box, stamp, &Marks::changed);
    }
    // A move of something solid that the marks above leave out (a body's sweep that stopped short
    // of every body: nothing can be inside another because of it). It still changes what blocks a
    // body near it.
    void MarkMoved(const Box& box) {
        ++_clock;
        MarkSquares(box, false, _wideMoved);
    }
    // Whether anything solid whose box meets `box` may have moved, come, gone or changed at all
    // since Clock() read `stamp`: ChangedSince, with the moves it leaves out.
    bool MovedSince(const Box& box, uint64_t stamp) const {
        return _bigChanged > stamp || _wideChanged > stamp || _wideMoved > stamp ||
               MarkedSince(box, stamp, &Marks::moved);
    }

    // Appends every slot whose box meets `box`, whose flags masked by `mask` are `want` and whose
    // layer is in `layers` (kAnyLayer: any), each once. The layer is tested before the geometry and
    // cells holding none of the wanted layers are skipped, so a scan for a rare layer costs the same
    // however crowded the other layers are around it.
    void Query(const Box& box, std::vector<int32_t>& out, uint8_t mask = 0, uint8_t want = 0,
               uint32_t layers = kAnyLayer) {
        const size_t first = out.size();
        Visit(box, mask, want, layers, [&](const Item& it) { out.push_back(it.slot); });
        Dedupe(out, first);
    }
    // The same, with the box each slot is held with.
    struct Found {
        int32_t slot;
        Box box;
        bool operator<(const Found& o) const { return slot < o.slot; }
        bool operator==(const Found& o) const { return slot == o.slot; }
    };
    void Query(const Box& box, std::vector<Found>& out, uint32_t layers) {
        const size_t first = out.size();
        Visit(box, 0, 0, layers, [&](const Item& it) { out.push_back({it.slot, it.box}); });
        Dedupe(out, first);
    }

    // Whether anything is held on a layer no mask can name (a query for every layer takes those too).
    bool HoldsUnnamed() const { return _unnamed > 0; }

    // Calls `f` for every item on `layers`, each once, when those layers all have few members (it
    // reads their rolls) and says so; false, calling nothing, when one of them is crowded or the
    // query is for every layer.
    template <class F>
    bool ForEachRolled(uint32_t layers, F&& f) const {
        if (layers == kAnyLayer || (layers & _crowded)) return false;
        for (uint32_t bits = layers; bits; bits &= bits - 1)
            for (const Item& it : _rolls[std::countr_zero(bits)]) f(it);
        return true;
    }

    // Calls `emit` for every item the queries above take (an item in several cells once per cell).
    template <class Emit>
    void Visit(const Box& box, uint8_t mask, uint8_t want, uint32_t layers, Emit&& emit) const {
        const bool anyLayer = layers == kAnyLayer;
        auto take = [&](const Item& it) {
            if ((it.flags & mask) == want && (anyLayer || (Bit(it.layer) & layers)) && it.box.Overlaps(box))
                emit(it);
        };
        auto wanted = [&](const Cell& c) { return anyLayer || (c.layers & layers); };
        // Only layers with few members (the hero's, which every enemy looks for): their rolls are
        // shorter than any walk through the cells.
        if (ForEachRolled(layers, take)) return;
        for (const Item& it : _big) take(it);
        if (!_cells.empty()) {
            Range r = RangeOf(box);
            r.x0 = std::max(r.x0, _minX);
            r.z0 = std::max(r.z0, _minZ);
            r.x1 = std::min(r.x1, _maxX);
            r.z1 = std::min(r.z1, _maxZ);
            const int64_t span =
                r.x1 < r.x0 || r.z1 < r.z0 ? 0 : (int64_t(r.x1) - r.x0 + 1) * (int64_t(r.z1) - r.z0 + 1);
            if (span > static_cast<int64_t>(_cells.size())) {
                for (const Cell& c : _cells)
                    if (wanted(c))
                        for (const Item& it : c.items) take(it);
            } else if (span > 0) {
                // Find the cells first and start loading their lists, so the misses overlap.
                const Cell* found[kBatch];
                int n = 0;
                auto scan = [&] {
                    for (int i = 0; i < n; ++i)
                        for (const Item& it : found[i]->items) take(it);
                    n = 0;
                };
                for (int32_t x = r.x0; x <= r.x1; ++x)
                    for (int32_t z = r.z0; z <= r.z1; ++z)
                        if (const Cell* c = Find(x, z); c && !c->items.empty() && wanted(*c)) {
                            // The whole list, up to a few lines: the hardware fetches one at a time.
                            const char* items = reinterpret_cast<const char*>(c->items.data());
                            const size_t bytes = std::min<size_t>(c->items.size() * sizeof(Item), kPrefetchBytes);
                            for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(items + at);
                            found[n++] = c;
                            if (n == kBatch) scan();
                        }
                scan();
            }
        }
    }

    // Appends every slot in the cells the segment crosses (and every big one), each once.
    void QueryRay(glm::vec3 origin, glm::vec3 dir, float length, std::vector<int32_t>& out) {
        const size_t first = out.size();
        for (const Item& it : _big) out.push_back(it.slot);
        if (_cells.empty()) return Dedupe(out, first);
        // Clip to the occupied rectangle, then walk the cells in order (a 2D digital differential analyser).
        float t0 = 0, t1 = length;
        const float lo[2] = {_minX * kCell, _minZ * kCell},
                    hi[2] = {(_maxX + 1) * kCell, (_maxZ + 1) * kCell};
        const float o[2] = {origin.x, origin.z}, d[2] = {dir.x, dir.z};
        for (int a = 0; a < 2; ++a) {
            if (std::abs(d[a]) < 1e-12f) {
                if (o[a] < lo[a] || o[a] > hi[a]) return Dedupe(out, first);
                continue;
            }
            float ta = (lo[a] - o[a]) / d[a], tb = (hi[a] - o[a]) / d[a];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
        }
        if (t0 > t1) return Dedupe(out, first);
        int32_t c[2];
        float tMax[2], tDelta[2];
        int32_t step[2];
        for (int a = 0; a < 2; ++a) {
            const float p = o[a] + d[a] * t0;
            c[a] = std::clamp(CellOf(p), a == 0 ? _minX : _minZ, a == 0 ? _maxX : _maxZ);
            step[a] = d[a] > 0 ? 1 : (d[a] < 0 ? -1 : 0);
            if (step[a] == 0) {
                tMax[a] = tDelta[a] = std::numeric_limits<float>::infinity();
            } else {
                const float boundary = (c[a] + (step[a] > 0 ? 1 : 0)) * kCell;
                tMax[a] = t0 + (boundary - p) / d[a];
                tDelta[a] = kCell / std::abs(d[a]);
            }
        }
        const int64_t limit = int64_t(_maxX) - _minX + int64_t(_maxZ) - _minZ + 4;
        for (int64_t i = 0; i < limit; ++i) {
            if (const Cell* cell = Find(c[0], c[1]))
                for (const Item& it : cell->items) out.push_back(it.slot);
            const int a = tMax[0] < tMax[1] ? 0 : 1;
            if (tMax[a] > t1) break;
            c[a] += step[a];
            tMax[a] += tDelta[a];
        }
        Dedupe(out, first);
    }

    // Cells are kept when things leave them, with their storage, for whatever comes next: loot
    // and bolts come and go in the same few cells all the time. Where things have been and are
    // no more (a level left behind), empty cells come to far outnumber the occupied ones.
    bool Stale() const { return _cells.size() > kStaleCells && _cells.size() > 8 * _occupied; }

    // Drops everything, empty cells included.
    void Clear() {
        _emptied.clear();
        _table.clear();
        _cells.clear();
        _occupied = 0;
        _big.clear();
        ClearRolls();
        _minX = _minZ = std::numeric_limits<int32_t>::max();
        _maxX = _maxZ = std::numeric_limits<int32_t>::min();
    }

private:
    static constexpr float kCell = 8.0f;
    static constexpr int64_t kMaxCellsPerItem = 64;  // beyond that the collider joins the big list
    static constexpr size_t kCellReserve = 32;
    static constexpr size_t kStaleCells = 256;     // fewer cells than this are never worth dropping
    static constexpr int kBatch = 16;              // cells whose lists a query starts loading at once
    static constexpr size_t kPrefetchBytes = 512;  // of each list
    static constexpr float kMaxCellIndex = 1e8f;   // keeps far-out coordinates inside int32

    struct Item {
        int32_t slot;
        Box box;
        uint8_t flags;
        uint8_t layer;  // LayerCode of the object's layer when placed
    };
    struct Cell {
        uint64_t key;
        std::vector<Item> items;
        uint32_t layers = 0;  // a bit for every layer its items carry (maybe more)
        bool listed = false;  // in _emptied
    };

    static uint32_t Bit(uint8_t layer) { return layer < 32 ? 1u << layer : 0u; }

    // Changes are marked more finely than the cells hold things, in a table of clock readings
    // hashed by small squares of the ground: a body at rest asks it whether anything near it
    // changed, and in a crowd most of a cell is not near. Squares that share an entry of the
    // table only make that answer "changed" more often.
    // An entry of the table: the clock at the last change there, and at the last change or move
    // (MarkMoved).
    struct Marks {
        uint64_t changed = 0;
        uint64_t moved = 0;
    };
    static constexpr float kMark = 2.0f;
    static constexpr size_t kMarks = 8192;            // a power of two
    static constexpr int64_t kMaxMarksPerBox = 2048;  // more than any item that is not big covers
    static int32_t MarkOf(float v) { return FloorIndex(v / kMark); }
    static size_t MarkSlot(int32_t x, int32_t z) { return Hash(Key(x, z)) & (kMarks - 1); }
    void Mark(const Box& box) { MarkSquares(box, true, _wideChanged); }
    // The squares `box` covers; `tooMany` when they are more than are worth going through.
    struct Squares {
        int32_t x0, x1, z0, z1;
        bool tooMany;
    };
    static Squares SquaresOf(const Box& box) {
        const int32_t x0 = MarkOf(box.min.x), x1 = MarkOf(box.max.x), z0 = MarkOf(box.min.z),
                      z1 = MarkOf(box.max.z);
        return {x0, x1, z0, z1, (int64_t(x1) - x0 + 1) * (int64_t(z1) - z0 + 1) > kMaxMarksPerBox};
    }
    // Sets the squares `box` covers to the clock: their moves, and with `changed` their changes;
    // `wide` instead when there are too many of them.
    void MarkSquares(const Box& box, bool changed, uint64_t& wide) {
        const Squares q = SquaresOf(box);
        if (q.tooMany) {
            wide = _clock;
            return;
        }
        for (int32_t x = q.x0; x <= q.x1; ++x)
            for (int32_t z = q.z0; z <= q.z1; ++z) {
                Marks& m = _marks[MarkSlot(x, z)];
                m.moved = _clock;
                if (changed) m.changed = _clock;
            }
    }
    bool MarkedSince(const Box& box, uint64_t stamp, uint64_t Marks::*field) const {
        const Squares q = SquaresOf(box);
        if (q.tooMany) return true;
        for (int32_t x = q.x0; x <= q.x1; ++x)
            for (int32_t z = q.z0; z <= q.z1; ++z)
                if (_marks[MarkSlot(x, z)].*field > stamp) return true;
        return false;
    }

    static int32_t CellOf(float v) { return FloorIndex(v / kCell); }
    // floor(v), kept within +-kMaxCellIndex; without a call to floorf, which a query would pay
    // for four times.
    static int32_t FloorIndex(float v) {
        const float c = std::clamp(v, -kMaxCellIndex, kMaxCellIndex);
        const auto i = static_cast<int32_t>(c);
        return static_cast<float>(i) > c ? i - 1 : i;
    }
    static Range RangeOf(const Box& b) {
        Range r{CellOf(b.min.x), CellOf(b.min.z), CellOf(b.max.x), CellOf(b.max.z), false, false};
        r.big = (int64_t(r.x1) - r.x0 + 1) * (int64_t(r.z1) - r.z0 + 1) > kMaxCellsPerItem;
        return r;
    }
    static uint64_t Key(int32_t x, int32_t z) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(z); }
    static size_t Hash(uint64_t k) {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdULL;
        k ^= k >> 33;
        return static_cast<size_t>(k);
    }
    // `layer`, when given, receives the layer of the item taken out.
    static bool Erase(std::vector<Item>& items, int32_t slot, uint8_t* layer = nullptr) {
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].slot != slot) continue;
            if (layer) *layer = items[i].layer;
            items[i] = items.back();
            items.pop_back();
            return true;
        }
        return false;
    }
    static void Set(std::vector<Item>& items, int32_t slot, const Box& box, uint8_t flags, uint8_t layer) {
        for (Item& it : items)
            if (it.slot == slot) {
                it.box = box;
                it.flags = flags;
                it.layer = layer;
                return;
            }
    }
    template <class T>
    static void Dedupe(std::vector<T>& out, size_t first) {
        if (out.size() - first < 2) return;
        std::sort(out.begin() + first, out.end());
        out.erase(std::unique(out.begin() + first, out.end()), out.end());
    }

    const Cell* Find(int32_t x, int32_t z) const {
        if (_table.empty()) return nullptr;
        const uint64_t key = Key(x, z);
        const size_t mask = _table.size() - 1;
        for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
            const int32_t index = _table[i];
            if (index < 0) return nullptr;
            if (_cells[index].key == key) return &_cells[index];
        }
    }
    Cell* Find(int32_t x, int32_t z) {
        return const_cast<Cell*>(static_cast<const SpatialGrid&>(*this).Find(x, z));
    }
    Cell& FindOrAdd(int32_t x, int32_t z) {
        if (Cell* c = Find(x, z)) {
            // Its storage may have gone to a newer cell: take some back the same way.
            if (c->items.capacity() == 0) Furnish(*c);
            return *c;
        }
        if ((_cells.size() + 1) * 2 > _table.size()) Grow();
        const uint64_t key = Key(x, z);
        const size_t mask = _table.size() - 1;
        size_t i = Hash(key) & mask;
        while (_table[i] >= 0) i = (i + 1) & mask;
        _table[i] = static_cast<int32_t>(_cells.size());
        _cells.push_back({key, {}, 0, false});
        Furnish(_cells.back());
        return _cells.back();
    }
    // Gives an empty cell storage: that of a cell things have left, so moving about allocates
    // nothing, else room for a crowd from the start instead of growing a step at a time.
    void Furnish(Cell& cell) {
        while (!_emptied.empty()) {
            Cell& old = _cells[_emptied.back()];
            _emptied.pop_back();
            old.listed = false;
            if (&old != &cell && old.items.empty() && old.items.capacity() > cell.items.capacity()) {
                cell.items.swap(old.items);
                break;
            }
        }
        if (cell.items.capacity() < kCellReserve) cell.items.reserve(kCellReserve);
    }
    void Grow() {
        std::vector<int32_t> table(std::max<size_t>(64, _table.size() * 2), -1);
        _emptied.reserve(table.size() / 2);  // at most one entry per cell
        const size_t mask = table.size() - 1;
        for (size_t c = 0; c < _cells.size(); ++c) {
            size_t i = Hash(_cells[c].key) & mask;
            while (table[i] >= 0) i = (i + 1) & mask;
            table[i] = static_cast<int32_t>(c);
        }
        _table.swap(table);
    }

    // Each layer's placed items once more while it has few of them. A layer past that is
    // crowded until its last item leaves (or the grid is emptied): its items are found through
    // the cells, and moving them costs nothing here.
    static constexpr size_t kFewMembers = 16;
    static constexpr uint32_t kNotRolled = std::numeric_limits<uint32_t>::max();
    static constexpr uint8_t kNotEnrolled = 0xFF;
    struct RollEntry {
        uint8_t layer = kNotEnrolled;
        uint32_t index = kNotRolled;
    };
    void Enrol(int32_t slot, const Item& item) {
        if (static_cast<size_t>(slot) >= _rollOf.size()) _rollOf.resize(static_cast<size_t>(slot) + 1);
        RollEntry& at = _rollOf[slot];
        at = {item.layer, kNotRolled};
        // Items no mask can name are never asked for by layer.
        if (item.layer == kNoLayer) {
            ++_unnamed;
            return;
        }
        ++_members[item.layer];
        if (_crowded & Bit(item.layer)) return;
        auto& roll = _rolls[item.layer];
        if (roll.size() == kFewMembers) {
            _crowded |= Bit(item.layer);
            for (const Item& it : roll) _rollOf[it.slot].index = kNotRolled;
            roll.clear();
            return;
        }
        at.index = static_cast<uint32_t>(roll.size());
        roll.push_back(item);
    }
    void Unenrol(int32_t slot) {
        const RollEntry at = _rollOf[slot];
        if (at.layer == kNotEnrolled) return;
        if (at.layer == kNoLayer) {
            --_unnamed;
            _rollOf[slot] = {};
            return;
        }
        // The last to leave: a crowd that comes later starts in the roll again.
        if (--_members[at.layer] == 0) _crowded &= ~Bit(at.layer);
        if (at.index != kNotRolled) {
            auto& roll = _rolls[at.layer];
            roll[at.index] = roll.back();
            _rollOf[roll[at.index].slot].index = at.index;
            roll.pop_back();
        }
        _rollOf[slot] = {};
    }
    void ClearRolls() {
        for (auto& roll : _rolls) roll.clear();
        std::fill(_rollOf.begin(), _rollOf.end(), RollEntry{});
        _members = {};
        _crowded = 0;
        _unnamed = 0;
    }
    std::array<std::vector<Item>, 32> _rolls;
    std::vector<RollEntry> _rollOf;       // by slot, for placed slots
    std::array<uint32_t, 32> _members{};  // placed items by layer, rolled or not
    uint32_t _crowded = 0;  // layers that have had more than kFewMembers items since they last had none
    uint32_t _unnamed = 0;  // placed items on a layer no mask can name

    std::vector<int32_t> _table;  // open addressing, power-of-two size: index into _cells, or -1
    std::vector<Cell> _cells;
    size_t _occupied = 0;  // cells holding something
    std::vector<Item> _big;
    std::vector<int32_t> _emptied;  // cells that became empty (maybe refilled since): storage to reuse
    int32_t _minX = std::numeric_limits<int32_t>::max(), _minZ = std::numeric_limits<int32_t>::max();
    int32_t _maxX = std::numeric_limits<int32_t>::min(), _maxZ = std::numeric_limits<int32_t>::min();
    uint64_t _clock = 0;       // counts changes; never goes back, also when the grid is rebuilt
    uint64_t _bigChanged = 0;  // the clock when the big list last changed
    uint64_t _wideChanged = 0;  // the clock when something too wide to mark square by square changed
    uint64_t _wideMoved = 0;    // the same for MarkMoved
    std::vector<Marks> _marks = std::vector<Marks>(kMarks);  // by MarkSlot
};

// One registered collider, kept in three parallel arrays by how often each part is read. `seq`
// orders registrations and tells a slot's tenants apart: a collider disabled and enabled again is
// a new registration with a new number.
//
// What the queries and moves read for every candidate the grid hands them: one cache line.
struct alignas(64) Hot {
    ColliderGeometry geom;
    bool trigger = false;
    bool body = false;
    bool mover = false;
    // Bullet's copy of the placement is behind `geom`: copies and moves leave it, and Impl::Bt
    // brings it up to date for the few tests that ask Bullet.
    bool btStale = false;
    uint64_t seq = 0;  // 0: free slot
};
static_assert(sizeof(Hot) == 64, "a candidate should cost one cache line");

// Whose it is: read for the hits, and by a move for what may stop it.
struct Link {
    SceneObject* object = nullptr;
    Collider* collider = nullptr;  // valid while registered: colliders leave in their disabled step
    HandleId id;
};

// The rest: read when the collider is copied, placed or tested exactly. What the per-frame copy
// compares comes first.
struct Cold {
    // What the entry was last copied from: the transform's change stamp then, and the fields.
    uint64_t syncedAt = 0;
    glm::vec3 localCenter{0, 0, 0};
    glm::vec3 localSize{0, 0, 0};
    int gridLayer = 0;      // the object's layer its grid items carry
    uint8_t gridFlags = 0;  // the flags its grid items carry
    bool localTrigger = false;
    bool localMoving = false;
    bool objectHasBody = false;
    bool bodyKnown = false;  // objectHasBody holds: no body on the object came or went since
    bool warnedNonFinite = false;
    SpatialGrid::Box fat;  // what the grid holds: the shape's box plus a margin
    SpatialGrid::Range range;
    std::unique_ptr<btCollisionObject> bt;
    std::shared_ptr<btCollisionShape> shape;  // shared with every slot of the same kind and size
    ShapeKind shapeKind = ShapeKind::Sphere;
    glm::vec3 shapeDims{-1, -1, -1};
    // A body whose last move was none and pushed it nowhere, with the grid's clock then, the mask
    // it moved with and the box it asked about: until something there changes, another such move
    // ends the same way.
    uint64_t restAt = 0;
    uint32_t restMask = 0;
    SpatialGrid::Box restBox;
    // A body whose last move was stopped where it stood, pushed nowhere: the move, the grid's clock
    // then, the mask and skin it moved with and the box within which anything could stop it.
    // Pressed into the back of a crowd, it asks the same again each frame; until something solid
    // there moves, the same answer.
    uint64_t blockedAt = 0;
    glm::vec3 blockedMove{0, 0, 0};
    uint32_t blockedMask = 0;
    float blockedSkin = 0;
    bool blockedGrounded = false;
    SpatialGrid::Box blockedBox;
    // What could stop it then: how many, and their registration numbers mixed together.
    uint32_t blockedBy = 0;
    uint64_t blockedBySum = 0;
};

// A touching trigger pair, lower registration number first.
struct Pair {
    uint64_t seqA, seqB;
    int32_t slotA, slotB;
    bool operator<(const Pair& o) const { return seqA != o.seqA ? seqA < o.seqA : seqB < o.seqB; }
    bool operator==(const Pair& o) const { return seqA == o.seqA && seqB == o.seqB; }
};

struct ContactEvent {
    TriggerEdge edge;
    Ref<Collider> a, b;
    uint64_t seqA, seqB;
};

}  // namespace

struct Physics::Impl {
    // The grid finds candidates; Bullet's narrow phase answers the exact questions about them.
    // The collision world holds no objects: it lends its dispatcher to pair tests (and needs a
    // broadphase to be built, which stays empty).
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase emptyBroadphase;
    btCollisionWorld collisionWorld{&dispatcher, &emptyBroadphase, &config};
    SpatialGrid grid;

    // By slot.
    std::vector<Hot> hot;
    std::vector<Link> link;
    std::vector<Cold> cold;
    // Per slot: the grid's clock at its last move or change of anything a sweep reads.
    std::vector<uint64_t> changedAt;
    void Stamp(int32_t slot) { changedAt[slot] = grid.Tick(); }
    std::vector<int32_t> freeSlots;

    // Bullet's shapes by kind and size. Slots come back to new tenants of every kind (loot lands
    // in what an enemy's parts left), and a shape of the size asked for is mostly there already.
    struct ShapeKey {
        ShapeKind kind;
        glm::vec3 dims;
        bool operator<(const ShapeKey& o) const {
            return std::tie(kind, dims.x, dims.y, dims.z) < std::tie(o.kind, o.dims.x, o.dims.y, o.dims.z);
        }
    };
    std::map<ShapeKey, std::weak_ptr<btCollisionShape>> shapes;  // what no slot holds is let go
    size_t shapesPruneAt = 64;
    std::shared_ptr<btCollisionShape> ShapeFor(const ColliderGeometry& g, glm::vec3 dims) {
        std::weak_ptr<btCollisionShape>& known = shapes[{g.kind, dims}];
        if (auto shape = known.lock()) return shape;
        std::shared_ptr<btCollisionShape> fresh;
        switch (g.kind) {
            case ShapeKind::Sphere:
                fresh.reset(new btSphereShape(std::max(g.radius, kMinDimension)));
                break;
            case ShapeKind::Box:
                fresh.reset(new btBoxShape(ToBt(glm::max(g.halfExtents, glm::vec3(kMinDimension)))));
                break;
            case ShapeKind::Capsule:
                fresh.reset(new btCapsuleShape(std::max(g.radius, kMinDimension), 2 * g.halfSegment));
                break;
        }
        known = fresh;
        if (shapes.size() >= shapesPruneAt) {
            std::erase_if(shapes, [](const auto& entry) { return entry.second.expired(); });
            shapesPruneAt = std::max<size_t>(64, 2 * shapes.size());
        }
        return fresh;
    }
    // The objects with a registered body (once per body), sorted: whether a collider's object has
    // one is a search among the few bodies instead of a look through the object's components.
    std::vector<const SceneObject*> bodyOwners;
    uint64_t nextSeq = 0;
    size_t live = 0;
    // Registered bodies by the layer code they are placed with, and a bit for each code with any:
    // a body's sweep that blocks on every layer holding another body cannot end inside one.
    std::array<uint32_t, SpatialGrid::kNoLayer + 1> bodiesOnLayer{};
    uint64_t bodyLayers = 0;

    std::vector<Pair> pairs;    // touching at the last report
    std::vector<Pair> current;  // touching now
    std::vector<ContactEvent> events;
    std::vector<int32_t> candidates;
    // One move's grid query (moveFound); of that, what may stop the body, with each sphere's or
    // capsule's core worked out once for every pass of the move (moveReach); and what a pass keeps.
    struct MoveCandidate {
        int32_t slot;
        SpatialGrid::Box box;
        Swept round;
    };
    std::vector<SpatialGrid::Found> moveFound;
    std::vector<MoveCandidate> moveReach;
    std::vector<const MoveCandidate*> moveCandidates;
    bool moveQueried = false;
    Physics::Stats stats;
    std::vector<std::pair<uint64_t, int32_t>> hits;
    std::vector<Ref<Component>> receivers;
    bool reporting = false;
    // The world's count of layer changes when every entry last carried its object's layer: while
    // it stands, the layers the grid holds are the objects' own and need not be read again.
    uint64_t layersSynced = 0;

    bool LayersHeld(const World& world) const { return layersSynced == world.LayerChanges(); }

    Impl() {
        candidates.reserve(64);
        moveCandidates.reserve(64);
        moveReach.reserve(64);
        moveFound.reserve(64);
        receivers.reserve(16);
        hits.reserve(64);
    }

    ~Impl() {
        for (size_t slot = 0; slot < hot.size(); ++slot)
            if (hot[slot].seq) link[slot].collider->_slot = -1;
    }

    size_t Slots() const { return hot.size(); }

    // A level left behind leaves its cells behind: once they far outnumber what is in use, the
    // grid is built again from what is registered. Loot and bolts coming and going do not count,
    // so in play this waits for a scene to go.
    void RebuildIfStale() {
        if (!grid.Stale()) return;
        grid.Clear();
        // Everything goes back where it stood, so a body resting near it need not look again.
        for (size_t slot = 0; slot < Slots(); ++slot)
            if (hot[slot].seq)
                grid.Place(static_cast<int32_t>(slot), cold[slot].fat, cold[slot].range, cold[slot].gridFlags,
                           SpatialGrid::LayerCode(cold[slot].gridLayer));
        ++stats.gridRebuilds;
    }

    // The per-frame lists grow with the collision world when colliders join (at creation), so
    // the frames after allocate nothing however the contacts come and go.
    void ReserveForLive() {
        const size_t most = std::max(live, hot.capacity());
        const size_t want = 2 * most + 16;
        if (pairs.capacity() >= want) return;
        pairs.reserve(want);
        current.reserve(want);
        events.reserve(want);
        // A query finds each collider at most once, and every slot can come free.
        candidates.reserve(most);
        moveReach.reserve(most);
        moveFound.reserve(most);
        moveCandidates.reserve(most);
        hits.reserve(most);
        freeSlots.reserve(most);
    }

    // Empties a slot but keeps its Bullet object and shape for the next tenant: a pooled object
    // that goes back and comes out again finds the same slot and, mostly, a shape of the same size.
    void Vacate(int32_t slot) {
        Cold& c = cold[slot];
        std::unique_ptr<btCollisionObject> bt = std::move(c.bt);
        std::shared_ptr<btCollisionShape> shape = std::move(c.shape);
        const ShapeKind kind = c.shapeKind;
        const glm::vec3 dims = c.shapeDims;
        hot[slot] = Hot{};
        link[slot] = Link{};
        c = Cold{};
        c.bt = std::move(bt);
        c.shape = std::move(shape);
        if (c.shape) {
            c.shapeKind = kind;
            c.shapeDims = dims;
        }
    }

    bool Alive(int32_t slot, uint64_t seq) const {
        return slot >= 0 && static_cast<size_t>(slot) < Slots() && hot[slot].seq == seq;
    }

    // Slots whose enlarged boxes meet `b`, each once.
    void QueryAabb(const Bounds& b, std::vector<int32_t>& out, uint32_t layers = SpatialGrid::kAnyLayer) {
        out.clear();
        grid.Query({b.min, b.max}, out, 0, 0, layers);
    }

    // A body came to or left `o`: its other colliders look again at their next copy. Only
    // theirs; the rest of the world (every wall) stays as copied.
    void BodyChangedOn(const SceneObject& o, const Collider& body) {
        for (auto& c : o.Components())
            if (auto* col = detail::ComponentAs<Collider>(c.get()); col && col != &body && col->_slot >= 0)
                cold[col->_slot].bodyKnown = false;
    }

    bool ObjectHasBody(const SceneObject& o) const {
        return std::binary_search(bodyOwners.begin(), bodyOwners.end(), &o);
    }
    void AddBodyOwner(const SceneObject& o) {
        bodyOwners.insert(std::upper_bound(bodyOwners.begin(), bodyOwners.end(), &o), &o);
    }
    void RemoveBodyOwner(const SceneObject& o) {
        auto it = std::lower_bound(bodyOwners.begin(), bodyOwners.end(), &o);
        if (it != bodyOwners.end() && *it == &o) bodyOwners.erase(it);
    }

    // Whether the entry still matches its collider: neither the transform (nor a parent) nor a
    // field changed since it was copied, and whether the object has a body is still known.
    bool Current(const Hot& h, const Link& l, const Cold& e) const {
        const Collider& c = *l.collider;
        return e.syncedAt != 0 && !c.GetTransform().ChangedSince(e.syncedAt) && l.object->Layer() == e.gridLayer &&
               c._center == e.localCenter && c._isTrigger == e.localTrigger && c._moving == e.localMoving &&
               c.LocalSize() == e.localSize && (h.body || e.localMoving || e.bodyKnown);
    }

    // UpdateEntry for a collider that may have moved: most in a level stand still.
    void SyncEntry(int32_t slot) {
        if (!Current(hot[slot], link[slot], cold[slot])) UpdateEntry(slot);
    }

    // The entry's Bullet object, placed where the entry is. Colliders move every frame and few of
    // them are ever tested by Bullet: placing it only when asked spares each move and each copy a
    // write to another record.
    btCollisionObject* Bt(int32_t slot) {
        Hot& h = hot[slot];
        btCollisionObject* bt = cold[slot].bt.get();
        if (h.btStale) {
            bt->setWorldTransform(btTransform(ToBt(h.geom.rotation), ToBt(h.geom.center)));
            h.btStale = false;
        }
        return bt;
    }

    // Copies the collider's current shape, placement and flags into its entry (and its shape into Bullet).
    void UpdateEntry(int32_t slot) {
        Hot& h = hot[slot];
        Cold& e = cold[slot];
        Collider& collider = *link[slot].collider;
        // Stamped before reading: a change made after this reads as newer.
        e.syncedAt = Transform::TakeChangeStamp();
        ++stats.copied;
        e.localCenter = collider._center;
        e.localTrigger = collider._isTrigger;
        e.localMoving = collider._moving;
        e.localSize = collider.LocalSize();
        ColliderGeometry g = collider.WorldGeometry();
        if (!Finite(g)) {
            // A broken transform must not poison the grid: keep the last good placement.
            if (!e.warnedNonFinite) {
                Log::Warning("Collider " + link[slot].object->Path() + ":" + collider.TypeName() +
                             " has a non-finite placement or size; it stays where it was");
                e.warnedNonFinite = true;
            }
            if (e.range.placed) return;  // placed before: stays there
            g = ColliderGeometry{};
        }
        // Copied again as it stood (a body's own move, read back from its transform): nothing
        // near has to look again.
        const bool same = e.range.placed && g == h.geom && h.trigger == collider.IsTrigger();
        h.geom = g;
        h.trigger = collider.IsTrigger();
        if (!h.body && !collider.Moving() && !e.bodyKnown) {
            e.objectHasBody = ObjectHasBody(*link[slot].object);
            e.bodyKnown = true;
        }
        h.mover = h.body || collider.Moving() || e.objectHasBody;

        glm::vec3 dims = g.kind == ShapeKind::Box       ? g.halfExtents
                         : g.kind == ShapeKind::Capsule ? glm::vec3(g.radius, g.halfSegment, 0)
                                                        : glm::vec3(g.radius, 0, 0);
        if (!e.shape || e.shapeKind != g.kind || dims != e.shapeDims) {
            e.shape = ShapeFor(g, dims);
            e.bt->setCollisionShape(e.shape.get());
            e.shapeKind = g.kind;
            e.shapeDims = dims;
        }
        h.btStale = true;
        PlaceInGrid(slot, GeometryBounds(g), !same);
    }

    // The grid holds boxes a margin larger than the shapes, so small moves leave it alone.
    // `mark`: bodies resting near must look again because the shape moved or changed; a new
    // placement, layer or kind of collider is marked anyway.
    void PlaceInGrid(int32_t slot, const Bounds& b, bool mark = true) {
        Cold& e = cold[slot];
        const Hot& h = hot[slot];
        const SpatialGrid::Box box{b.min, b.max};
        const uint8_t flags = (h.mover ? SpatialGrid::kMover : 0) | (h.trigger ? SpatialGrid::kTrigger : 0);
        const int layer = link[slot].object->Layer();
        const SpatialGrid::Box old = e.fat;
        if (e.range.placed && e.fat.Contains(box)) {
            if (flags == e.gridFlags && layer == e.gridLayer) {
                if (mark) {
                    grid.Touch(e.range, e.fat, flags);
                    Stamp(slot);
                }
                return;
            }
        } else {
            e.fat = {b.min - glm::vec3(kGridMargin), b.max + glm::vec3(kGridMargin)};
        }
        if (h.body && (!e.range.placed || layer != e.gridLayer)) {
            if (e.range.placed) CountBody(SpatialGrid::LayerCode(e.gridLayer), -1);
            CountBody(SpatialGrid::LayerCode(layer), +1);
        }
        const uint8_t oldFlags = e.gridFlags;
        const bool newKind = !e.range.placed || oldFlags != flags || e.gridLayer != layer;
        e.gridFlags = flags;
        e.gridLayer = layer;
        grid.Update(slot, old, oldFlags, e.fat, e.range, flags, SpatialGrid::LayerCode(layer),
                    mark || newKind);
        Stamp(slot);
    }

    void CountBody(uint8_t code, int change) {
        bodiesOnLayer[code] += change;
        if (bodiesOnLayer[code])
            bodyLayers |= uint64_t(1) << code;
        else
            bodyLayers &= ~(uint64_t(1) << code);
    }
    // Whether a body on `code` moving with `mask` may fail to see another body: one on a layer
    // outside its mask (or no mask can name).
    bool BodyUnseen(uint8_t code, LayerMask mask) const {
        uint64_t others = bodyLayers;
        if (bodiesOnLayer[code] == 1) others &= ~(uint64_t(1) << code);
        return (others & ~uint64_t(mask.bits)) != 0;
    }

    // Whether the collider in `slot` stops the body in `self`.
    bool Blocks(int32_t slot, int32_t self, LayerMask mask) const {
        const SceneObject* object = link[slot].object;
        return hot[slot].seq && slot != self && !hot[slot].trigger && mask.Contains(object->Layer()) &&
               !IsSameOrBelow(object, link[self].object);
    }

    static uint64_t Mix(uint64_t seq) {
        seq ^= seq >> 31;
        seq *= 0x9e3779b97f4a7c15ULL;
        return seq ^ (seq >> 29);
    }
    // Whether a body blocked where it stood (its blocked* fields) would be stopped the same way
    // again although something near it moved: it has not moved itself, and what could stop it is
    // the same set of colliders as then, none of which moved or changed since.
    bool SameBlockers(int32_t self, LayerMask mask, const Cold& c) {
        if (grid.WideSince(c.blockedAt) || changedAt[self] > c.blockedAt) return false;
        moveFound.clear();
        grid.Query(c.blockedBox, moveFound, mask.bits);
        uint32_t count = 0;
        uint64_t sum = 0;
        for (const SpatialGrid::Found& f : moveFound) {
            if (!Blocks(f.slot, self, mask)) continue;
            if (changedAt[f.slot] > c.blockedAt) return false;
            ++count;
            sum += Mix(hot[f.slot].seq);
        }
        return count == c.blockedBy && sum == c.blockedBySum;
    }

    bool Touching(int32_t sa, int32_t sb) {
        const ColliderGeometry& a = hot[sa].geom;
        const ColliderGeometry& b = hot[sb].geom;
        const bool boxA = a.kind == ShapeKind::Box, boxB = b.kind == ShapeKind::Box;
        if (!boxA && !boxB) {
            const Swept ra = AsSwept(a), rb = AsSwept(b);
            const float rr = ra.r + rb.r;
            return SegmentSegmentDistance2(ra.a, ra.b, rb.a, rb.b) <= rr * rr;
        }
        if (boxA && b.kind == ShapeKind::Sphere) return SphereTouches(a, b.center, b.radius);
        if (boxB && a.kind == ShapeKind::Sphere) return SphereTouches(b, a.center, a.radius);
        // Box against box or capsule: Bullet's closest points.
        struct Probe : btCollisionWorld::ContactResultCallback {
            bool touching = false;
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                     const btCollisionObjectWrapper*, int, int) override {
                if (cp.getDistance() <= 0) touching = true;
                return 0;
            }
        } probe;
        collisionWorld.contactPairTest(Bt(sa), Bt(sb), probe);
        return probe.touching;
    }
};

// ---------------------------------------------------------------- service

Physics::Physics(World& world)
    : _world(world),
      _impl(std::make_unique<Impl>()),
      _subscriptions(std::make_shared<TriggerSubscriptions>()) {
    _impl->layersSynced = world.LayerChanges();
    world.AddSystem(FramePhase::Physics, [this](World&) { FrameStep(); });
}

Physics::~Physics() = default;

size_t Physics::ColliderCount() const { return _impl->live; }

const Physics::Stats& Physics::GetStats() const { return _impl->stats; }
void Physics::ResetStats() { _impl->stats = Stats{}; }

void Physics::SetPickRay(std::function<std::optional<Ray>(glm::vec2 pixel)> provider) {
    _pickRay = std::move(provider);
}

void Physics::Register(Collider& collider) {
    if (collider._slot >= 0) return;
    Impl& I = *_impl;
    int32_t slot;
    if (!I.freeSlots.empty()) {
        slot = I.freeSlots.back();
        I.freeSlots.pop_back();
    } else {
        slot = static_cast<int32_t>(I.Slots());
        // Grow by doubling, and the per-frame lists with it (ReserveForLive), a few times per level.
        if (I.hot.size() == I.hot.capacity()) {
            const size_t grown = std::max<size_t>(64, 2 * I.hot.size());
            I.hot.reserve(grown);
            I.link.reserve(grown);
            I.cold.reserve(grown);
            I.changedAt.reserve(grown);
        }
        I.hot.emplace_back();
        I.link.emplace_back();
        I.cold.emplace_back();
        I.changedAt.emplace_back(0);
    }
    I.Vacate(slot);
    Hot& h = I.hot[slot];
    Link& l = I.link[slot];
    Cold& c = I.cold[slot];
    l.collider = &collider;
    l.id = collider.Handle();
    l.object = &collider.Object();
    h.seq = ++I.nextSeq;
    h.body = collider.IsCharacterBody();
    if (!c.bt) c.bt = std::make_unique<btCollisionObject>();
    c.bt->setUserIndex(slot);
    collider._slot = slot;
    if (h.body) {
        I.AddBodyOwner(collider.Object());
        I.BodyChangedOn(collider.Object(), collider);
    }
    I.UpdateEntry(slot);
    ++I.live;
    I.ReserveForLive();
}

void Physics::Unregister(Collider& collider) {
    Impl& I = *_impl;
    const int32_t slot = collider._slot;
    if (slot < 0 || static_cast<size_t>(slot) >= I.Slots() || I.link[slot].collider != &collider) return;
    const bool body = I.hot[slot].body;
    if (body && I.cold[slot].range.placed) I.CountBody(SpatialGrid::LayerCode(I.cold[slot].gridLayer), -1);
    I.grid.Remove(slot, I.cold[slot].fat, I.cold[slot].range, I.cold[slot].gridFlags);
    // Its contacts go with it, unreported: the stored pairs no longer match this slot's number.
    I.Vacate(slot);
    collider._slot = -1;
    if (body) {
        I.RemoveBodyOwner(collider.Object());
        I.BodyChangedOn(collider.Object(), collider);
    }
    I.freeSlots.push_back(slot);
    --I.live;
}

void Physics::Refresh(Collider& collider) {
    if (collider._slot < 0) return;
    _impl->UpdateEntry(collider._slot);
}

void Physics::SyncTransforms() {
    Impl& I = *_impl;
    // Copying an entry registers nothing, so the arrays stay where they are.
    const Hot* hot = I.hot.data();
    const Link* link = I.link.data();
    const Cold* cold = I.cold.data();
    const size_t slots = I.Slots();
    // Each check reads the collider and its object's transform, which sit anywhere in memory:
    // start loading them a few slots ahead.
    constexpr size_t kAhead = 6;
    const uint64_t layerChanges = _world.LayerChanges();
    for (size_t slot = 0; slot < slots; ++slot) {
        if (slot + kAhead < slots && hot[slot + kAhead].seq) {
            const Link& next = link[slot + kAhead];
            __builtin_prefetch(next.collider);
            __builtin_prefetch(&next.object->GetTransform());
        }
        if (hot[slot].seq && !I.Current(hot[slot], link[slot], cold[slot])) I.UpdateEntry(static_cast<int32_t>(slot));
    }
    I.layersSynced = layerChanges;
}

// ---------------------------------------------------------------- queries

void Physics::OverlapSphere(World& world, glm::vec3 center, float radius, LayerMask mask,
                            std::vector<Ref<Collider>>& out, QueryTriggers triggers) {
    world.Service<Physics>().OverlapSphere(center, radius, mask, out, triggers);
}

std::vector<Ref<Collider>> Physics::OverlapSphere(World& world, glm::vec3 center, float radius,
                                                  LayerMask mask, QueryTriggers triggers) {
    std::vector<Ref<Collider>> out;
    world.Service<Physics>().OverlapSphere(center, radius, mask, out, triggers);
    return out;
}

std::optional<RaycastHit> Physics::Raycast(World& world, glm::vec3 origin, glm::vec3 direction,
                                           float maxDistance, LayerMask mask, QueryTriggers triggers) {
    return world.Service<Physics>().Raycast(origin, direction, maxDistance, mask, triggers);
}

void Physics::OverlapSphere(glm::vec3 center, float radius, LayerMask mask, std::vector<Ref<Collider>>& out,
                            QueryTriggers triggers) {
    out.clear();
    if (!Finite(center) || !Finite(radius) || radius < 0) return;
    if (!_world.InFrame()) SyncTransforms();
    Impl& I = *_impl;
    ++I.stats.overlapQueries;
    I.hits.clear();
    const SpatialGrid::Box box{center - glm::vec3(radius), center + glm::vec3(radius)};
    auto touches = [&](const Hot& e) {
        return !(triggers == QueryTriggers::Ignore && e.trigger) && SphereTouches(e.geom, center, radius);
    };
    // The grid picks by the layers it holds. They are the objects' own unless one changed layer
    // since the last copy; then each object's layer is read live. A query for every layer also
    // takes what no mask can name, which the mask then leaves out.
    const bool layersLive =
        !I.LayersHeld(_world) || (mask.bits == SpatialGrid::kAnyLayer && I.grid.HoldsUnnamed());
    // Layers of few members (the hero's, which every enemy scans for): each is tested as its roll
    // is read.
    const bool rolled = I.grid.ForEachRolled(mask.bits, [&](const auto& it) {
        if (!it.box.Overlaps(box)) return;
        ++I.stats.overlapCandidates;
        const Hot& e = I.hot[it.slot];
        if (touches(e) && (!layersLive || mask.Contains(I.link[it.slot].object->Layer())))
            I.hits.emplace_back(e.seq, it.slot);
    });
    if (!rolled) {
        I.QueryAabb({box.min, box.max}, I.candidates, mask.bits);
        // Candidates sit anywhere in memory: ask for all of them before testing any, and the same
        // for the objects of the hits.
        I.stats.overlapCandidates += I.candidates.size();
        for (int32_t slot : I.candidates) __builtin_prefetch(&I.hot[slot]);
        for (int32_t slot : I.candidates) {
            const Hot& e = I.hot[slot];
            if (!touches(e)) continue;
            __builtin_prefetch(&I.link[slot]);
            I.hits.emplace_back(e.seq, slot);
        }
        if (layersLive) {
            for (const auto& hit : I.hits) __builtin_prefetch(I.link[hit.second].object);
            std::erase_if(I.hits, [&I, mask](const std::pair<uint64_t, int32_t>& h) {
                return !mask.Contains(I.link[h.second].object->Layer());
            });
        }
    }
    // Candidates come by slot or in a roll's order; answers go in registration order.
    if (!std::is_sorted(I.hits.begin(), I.hits.end())) std::sort(I.hits.begin(), I.hits.end());
    for (auto& [seq, slot] : I.hits) out.push_back(Ref<Collider>::FromRaw(I.link[slot].collider, I.link[slot].id));
}

std::optional<RaycastHit> Physics::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                           LayerMask mask, QueryTriggers triggers) {
    if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance) || maxDistance <= 0)
        return std::nullopt;
    float len = glm::length(direction);
    if (len < 1e-12f) return std::nullopt;
    if (!_world.InFrame()) SyncTransforms();
    glm::vec3 dir = direction / len;
    float distance = std::min(maxDistance, kMaxRayDistance);
    Impl& I = *_impl;

    struct Probe : btCollisionWorld::RayResultCallback {
        int32_t slot = -1;
        btVector3 normal{0, 0, 0};
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            slot = r.m_collisionObject->getUserIndex();
            normal = normalInWorldSpace
                         ? r.m_hitNormalLocal
                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            return r.m_hitFraction;
        }
    } probe;
    I.candidates.clear();
    I.grid.QueryRay(origin, dir, distance, I.candidates);
    // Keep the candidates that pass the filters, in registration order (a later collider at exactly
    // the same distance never wins), and end the ray where the farthest of them ends: Bullet
    // measures hits as a fraction of the ray, and a needlessly long ray loses precision.
    float end = 0;
    size_t kept = 0;
    for (int32_t slot : I.candidates) {
        const Hot& h = I.hot[slot];
        if (!h.seq || (triggers == QueryTriggers::Ignore && h.trigger)) continue;
        if (!mask.Contains(I.link[slot].object->Layer()) || ContainsPoint(h.geom, origin)) continue;
        const Cold& e = I.cold[slot];
        float t0 = 0, t1 = distance;
        for (int a = 0; a < 3 && t0 <= t1; ++a) {
            if (std::abs(dir[a]) < 1e-12f) {
                if (origin[a] < e.fat.min[a] || origin[a] > e.fat.max[a]) t0 = t1 + 1;
                continue;
            }
            float ta = (e.fat.min[a] - origin[a]) / dir[a], tb = (e.fat.max[a] - origin[a]) / dir[a];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
        }
        if (t0 > t1) continue;
        end = std::max(end, t1);
        I.candidates[kept++] = slot;
    }
    I.candidates.resize(kept);
    if (kept == 0 || end <= 0) return std::nullopt;
    std::sort(I.candidates.begin(), I.candidates.end(),
              [&I](int32_t a, int32_t b) { return I.hot[a].seq < I.hot[b].seq; });
    const btTransform fromT(btQuaternion::getIdentity(), ToBt(origin));
    const btTransform toT(btQuaternion::getIdentity(), ToBt(origin + dir * end));
    for (int32_t slot : I.candidates) {
        btCollisionObject* bt = I.Bt(slot);
        btCollisionWorld::rayTestSingle(fromT, toT, bt, I.cold[slot].shape.get(), bt->getWorldTransform(),
                                        probe);
    }
    if (probe.slot < 0) return std::nullopt;
    const Link& l = I.link[probe.slot];
    RaycastHit hit;
    hit.collider = Ref<Collider>::FromRaw(l.collider, l.id);
    hit.distance = probe.m_closestHitFraction * end;
    hit.point = origin + dir * hit.distance;
    glm::vec3 n = ToGlm(probe.normal);
    hit.normal = glm::length(n) > 0 ? glm::normalize(n) : -dir;
    return hit;
}

LayerMask Physics::MaskOf(World& world, std::initializer_list<std::string_view> layerNames) {
    LayerMask mask;
    const Content* content = world.GetContent();
    for (std::string_view name : layerNames) {
        int index = content ? content->LayerIndex(name) : (name == "Default" ? 0 : -1);
        if (index < 0 || index >= 32) {
            Log::Error("Unknown layer \"" + std::string(name) +
                       "\": layers are named in content/layers.json");
            continue;
        }
        mask.bits |= 1u << index;
    }
    return mask;
}

// ---------------------------------------------------------------- character bodies

Physics::MoveResult Physics::MoveBody(CharacterBody& body, glm::vec3 displacement) {
    MoveResult result;
    Impl& I = *_impl;
    if (body._slot < 0 || !Finite(displacement)) return result;
    const int32_t slot = body._slot;
    Hot& self = I.hot[slot];
    Cold& selfCold = I.cold[slot];
    // The body may have been placed by hand since the frame began.
    I.SyncEntry(slot);
    const LayerMask mask = body.CollisionMask();
    const bool still = displacement == glm::vec3(0);
    // Standing still where nothing could push it last time, with nothing near changed since (no
    // collider whose box meets what it would ask about moved, came, went or changed): the same
    // answer. Its own shape changing counts too: its box met the one it asked about.
    if (still && selfCold.restAt != 0 && selfCold.restMask == mask.bits &&
        !I.grid.ChangedSince(selfCold.restBox, selfCold.restAt)) {
        ++I.stats.restingMoves;
        return result;
    }
    selfCold.restAt = 0;
    const float skin = std::max(0.0f, body.SkinWidth());
    if (!still && selfCold.blockedAt != 0 && displacement == selfCold.blockedMove &&
        selfCold.blockedMask == mask.bits && selfCold.blockedSkin == skin &&
        (!I.grid.MovedSince(selfCold.blockedBox, selfCold.blockedAt) ||
         I.SameBlockers(slot, mask, selfCold))) {
        // Nothing that could stop it differs from then: it holds as of now.
        selfCold.blockedAt = I.grid.Clock();
        ++I.stats.blockedMoves;
        result.grounded = selfCold.blockedGrounded;
        return result;
    }
    selfCold.blockedAt = 0;
    const glm::vec3 start = self.geom.center;
    glm::vec3 pos = start;
    // Pushing out asks Bullet about the body where the last push left it.
    auto place = [&](glm::vec3 p) {
        selfCold.bt->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(p)));
        self.btStale = false;
    };
    // The body's shape stays as it is through the move: what only the shape decides is worked
    // out once, with the same numbers as for the shape placed at each point.
    const glm::vec3 extent = GeometryExtent(self.geom);
    auto boundsAt = [&](glm::vec3 p) { return Bounds{p - extent, p + extent}; };

    // Out of anything it starts inside, deepest contact first.
    struct PushProbe : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* self;
        btVector3 push{0, 0, 0};
        float depth = 0;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            float d = -cp.getDistance();
            if (d <= kPenetrationSlop || d <= depth) return 0;
            // The normal points from the second object to the first.
            float sign = w0->getCollisionObject() == self ? 1.0f : -1.0f;
            push = cp.m_normalWorldOnB * sign * d;
            depth = d;
            return 0;
        }
    };
    // One grid query covers the whole move (it cannot end further than the displacement, plus
    // what pushing out adds); each pass keeps the candidates whose grid boxes meet its own box, as
    // a query of that box would, and asks Bullet only about those the shapes may really reach.
    const bool sphere = self.geom.kind == ShapeKind::Sphere;
    const glm::vec3 axis = sphere ? glm::vec3(0) : CapsuleAxis(self.geom);
    auto bodyAt = [&](glm::vec3 p) {
        return sphere ? Swept{p, p, self.geom.radius} : Swept{p - axis, p + axis, self.geom.radius};
    };
    Bounds reach = boundsAt(pos);
    {
        const glm::vec3 pad(glm::length(displacement) + kMoveQueryMargin);
        reach.min -= pad;
        reach.max += pad;
    }
    // Whether the move may end inside another body, which would then have to get out: a push
    // (a jump no sweep checked), or a body near that the sweeps do not see. Otherwise the sweeps
    // stopped short of every body, and those resting near need not look again.
    bool unseenBody = I.BodyUnseen(SpatialGrid::LayerCode(selfCold.gridLayer), mask);
    bool pushed = false;
    bool queriedAgain = false;
    // The grid's boxes come with the query, so a pass reads the entries of those it keeps only.
    auto candidatesFor = [&](const Bounds& b) -> std::vector<const Impl::MoveCandidate*>& {
        if (!reach.Contains(b.min) || !reach.Contains(b.max)) {
            // Pushed further than planned: query again around where it is now.
            reach = b;
            reach.min -= glm::vec3(kMoveQueryMargin);
            reach.max += glm::vec3(kMoveQueryMargin);
            I.moveQueried = false;
            queriedAgain = true;
        }
        if (!I.moveQueried) {
            I.moveFound.clear();
            I.grid.Query({reach.min, reach.max}, I.moveFound, mask.bits);
            for (const SpatialGrid::Found& f : I.moveFound) __builtin_prefetch(&I.link[f.slot]);
            I.moveReach.clear();
            for (const SpatialGrid::Found& f : I.moveFound) {
                if (!I.Blocks(f.slot, slot, mask)) {
                    // A body at or below its own object: the sweeps pass through it.
                    if (I.hot[f.slot].body && f.slot != slot) unseenBody = true;
                    continue;
                }
                const ColliderGeometry& g = I.hot[f.slot].geom;
                I.moveReach.push_back({f.slot, f.box, g.kind == ShapeKind::Box ? Swept{} : AsSwept(g)});
            }
            I.stats.movePairs += I.moveReach.size();
            I.moveQueried = true;
        }
        I.moveCandidates.clear();
        const SpatialGrid::Box box{b.min, b.max};
        for (const Impl::MoveCandidate& c : I.moveReach)
            if (c.box.Overlaps(box)) I.moveCandidates.push_back(&c);
        return I.moveCandidates;
    };
    I.moveQueried = false;
    const bool upright = self.geom.kind == ShapeKind::Capsule && IsUpright(self.geom) &&
                         self.geom.radius >= kMinDimension;
    auto boxShapeOf = [&I](int32_t at) -> const btBoxShape& {
        return *static_cast<const btBoxShape*>(I.cold[at].shape.get());
    };
    for (int pass = 0; pass < kPushOutPasses; ++pass) {
        PushProbe probe;
        probe.self = selfCold.bt.get();
        const Swept here = bodyAt(pos);
        for (const Impl::MoveCandidate* c : candidatesFor(boundsAt(pos))) {
            const ColliderGeometry& other = I.hot[c->slot].geom;
            ++I.stats.exactTests;
            const bool isBox = other.kind == ShapeKind::Box;
            if (!(isBox ? BoxMayMeet(here, glm::vec3(0), other)
                        : MayMeetRound(here, glm::vec3(0), c->round)) ||
                (upright && !(isBox ? MayPushOutOfBox(here, other, boxShapeOf(c->slot))
                                    : MayPushOut(here, other, c->round)))) {
                ++I.stats.culledTests;
                continue;
            }
            I.collisionWorld.contactPairTest(I.Bt(slot), I.Bt(c->slot), probe);
        }
        if (probe.depth <= 0) break;
        pushed = true;
        pos += ToGlm(probe.push);
        place(pos);
    }

    struct SweepProbe : btCollisionWorld::ConvexResultCallback {
        btVector3 dir;
        btVector3 normal{0, 0, 0};
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            btVector3 n = normalInWorldSpace
                              ? r.m_hitNormalLocal
                              : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            // Surfaces we move along or away from are not in the way; this also lets a body leave a touch.
            if (n.dot(dir) >= -1e-4f) return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            normal = n;
            return r.m_hitFraction;
        }
    };
    glm::vec3 remaining = displacement;
    for (int pass = 0; pass < kSlidePasses; ++pass) {
        float len = glm::length(remaining);
        if (len < 1e-6f) break;
        glm::vec3 dir = remaining / len;
        SweepProbe probe;
        probe.dir = ToBt(dir);
        Bounds swept = boundsAt(pos), end = boundsAt(pos + remaining);
        swept.min = glm::min(swept.min, end.min) - glm::vec3(kPenetrationSlop);
        swept.max = glm::max(swept.max, end.max) + glm::vec3(kPenetrationSlop);
        const Swept here = bodyAt(pos);
        for (const Impl::MoveCandidate* c : candidatesFor(swept)) {
            const ColliderGeometry& other = I.hot[c->slot].geom;
            ++I.stats.exactTests;
            const bool isBox = other.kind == ShapeKind::Box;
            if (!(isBox ? BoxMayMeet(here, remaining, other) : MayMeetRound(here, remaining, c->round))) {
                ++I.stats.culledTests;
                continue;
            }
            // Solved exactly where the shapes allow it, with the same rules as the probe (the
            // nearest hit that is in the way); Bullet's convex cast for the rest.
            float fraction;
            glm::vec3 n;
            bool hit;
            if (!isBox) {
                hit = SweepRound(here, remaining, c->round, fraction, n);
            } else if (const Cold& o = I.cold[c->slot]; UprightAgainstUprightBox(here, other)) {
                const auto* box = static_cast<const btBoxShape*>(o.shape.get());
                hit = SweepUprightBox(here, remaining, other, ToGlm(box->getHalfExtentsWithoutMargin()),
                                      box->getMargin(), fraction, n);
            } else {
                // Only turned boxes get here: the sweep's ends are made for them alone.
                const btTransform from(btQuaternion::getIdentity(), ToBt(pos));
                const btTransform to(btQuaternion::getIdentity(), ToBt(pos + remaining));
                const auto* shape = static_cast<const btConvexShape*>(selfCold.shape.get());
                btCollisionObject* bt = I.Bt(c->slot);
                btCollisionWorld::objectQuerySingle(shape, from, to, bt, o.shape.get(),
                                                    bt->getWorldTransform(), probe, 0);
                continue;
            }
            if (hit && fraction < probe.m_closestHitFraction && glm::dot(n, dir) < -1e-4f) {
                probe.m_closestHitFraction = fraction;
                probe.normal = ToBt(n);
            }
        }
        if (!probe.hasHit()) {
            pos += remaining;
            break;
        }
        float travel = std::max(0.0f, probe.m_closestHitFraction * len - skin);
        pos += dir * travel;
        glm::vec3 n = ToGlm(probe.normal);
        float nl = glm::length(n);
        if (nl < 1e-6f) break;
        n /= nl;
        if (n.y > kGroundNormalY) result.grounded = true;
        glm::vec3 left = remaining - dir * travel;
        remaining = left - n * glm::dot(left, n);
        // Sliding must never turn the body back against what it was asked to do.
        if (glm::dot(remaining, displacement) <= 0) break;
    }

    result.moved = pos - start;
    Transform& t = body.GetTransform();
    // A body that stays put leaves its transform alone, so the next frame need not copy it again.
    if (result.moved != glm::vec3(0)) t.SetPosition(t.Position() + result.moved);
    const bool moved = pos != start;
    self.geom.center = pos;
    self.btStale = true;
    const Bounds bounds = GeometryBounds(self.geom);
    const bool marked = moved && (pushed || unseenBody);
    I.PlaceInGrid(slot, bounds, marked);
    if (moved && !marked) {
        const Bounds from = boundsAt(start);
        I.grid.MarkMoved({glm::min(from.min, bounds.min), glm::max(from.max, bounds.max)});
    }
    if (!still && !moved && !pushed && !queriedAgain) {
        selfCold.blockedAt = I.grid.Clock();
        selfCold.blockedMove = displacement;
        selfCold.blockedMask = mask.bits;
        selfCold.blockedSkin = skin;
        selfCold.blockedGrounded = result.grounded;
        // What could stop it again: anything within the move's length of where it stands.
        const glm::vec3 pad(glm::length(displacement) + kGridMargin);
        selfCold.blockedBox = {bounds.min - pad, bounds.max + pad};
        // Those are among what the move's one query found (it reached further).
        selfCold.blockedBy = 0;
        selfCold.blockedBySum = 0;
        for (const Impl::MoveCandidate& c : I.moveReach)
            if (c.box.Overlaps(selfCold.blockedBox)) {
                ++selfCold.blockedBy;
                selfCold.blockedBySum += Impl::Mix(I.hot[c.slot].seq);
            }
    }
    if (moved) I.Stamp(slot);
    if (still && !moved) {
        selfCold.restAt = I.grid.Clock();
        selfCold.restMask = mask.bits;
        selfCold.restBox = {bounds.min - glm::vec3(kMoveQueryMargin), bounds.max + glm::vec3(kMoveQueryMargin)};
    }
    return result;
}

// ---------------------------------------------------------------- per frame

void Physics::FrameStep() {
    SyncTransforms();
    _impl->RebuildIfStale();
    DetectTriggerContacts();
    ReportTriggerContacts();
    RoutePointer();
    _subscriptions->DropDead();
}

void Physics::DetectTriggerContacts() {
    Impl& I = *_impl;
    I.current.clear();
    // Every qualifying pair has a trigger and a mover in it. Moving triggers look at everything
    // near them; a standing trigger and a moving collider that is no trigger are found from
    // whichever of the two groups is smaller, asking the grid for members of the other group only.
    // Two standing colliders are never even looked at together, however many a level has.
    size_t movingTriggers = 0, standingTriggers = 0, plainMovers = 0;
    for (const Hot& e : I.hot) {
        if (!e.seq) continue;
        if (e.trigger && e.mover)
            ++movingTriggers;
        else if (e.trigger)
            ++standingTriggers;
        else if (e.mover)
            ++plainMovers;
    }
    ++I.stats.frames;
    I.stats.movers += movingTriggers + plainMovers;
    const bool standingPairs = standingTriggers > 0 && plainMovers > 0;
    if (movingTriggers == 0 && !standingPairs) return;
    const bool fromStanding = standingTriggers <= plainMovers;
    auto found = [&I](const Hot& a, int32_t sa, const Hot& b, int32_t sb) {
        if (!a.mover && !b.mover) ++I.stats.staticPairs;
        ++I.stats.triggerPairs;
        if (!I.Touching(sa, sb)) return;
        if (a.seq < b.seq)
            I.current.push_back({a.seq, b.seq, sa, sb});
        else
            I.current.push_back({b.seq, a.seq, sb, sa});
    };
    for (size_t s = 0; s < I.Slots(); ++s) {
        const Hot& a = I.hot[s];
        if (!a.seq) continue;
        const auto sa = static_cast<int32_t>(s);
        if (a.trigger && a.mover) {
            I.QueryAabb(GeometryBounds(a.geom), I.candidates);
            for (int32_t o : I.candidates) {
                const Hot& b = I.hot[o];
                if (&b == &a || !b.seq || I.link[o].object == I.link[s].object) continue;
                if (b.trigger && b.mover && b.seq < a.seq) continue;  // found from b's side
                found(a, sa, b, o);
            }
            continue;
        }
        if (!standingPairs) continue;
        const bool walks = fromStanding ? a.trigger && !a.mover : a.mover && !a.trigger;
        if (!walks) continue;
        // Standing triggers look for movers that are no triggers, or those movers for standing triggers.
        const uint8_t want = fromStanding ? SpatialGrid::kMover : SpatialGrid::kTrigger;
        const Bounds bounds = GeometryBounds(a.geom);
        I.candidates.clear();
        I.grid.Query({bounds.min, bounds.max}, I.candidates, SpatialGrid::kMover | SpatialGrid::kTrigger, want);
        for (int32_t o : I.candidates) {
            const Hot& b = I.hot[o];
            if (!b.seq || I.link[o].object == I.link[s].object) continue;
            found(a, sa, b, o);
        }
    }
    std::sort(I.current.begin(), I.current.end());
    I.current.erase(std::unique(I.current.begin(), I.current.end()), I.current.end());
}

void Physics::ReportTriggerContacts() {
    Impl& I = *_impl;
    if (I.reporting) return;
    I.events.clear();
    auto event = [&](TriggerEdge edge, const Pair& p) {
        const Link& a = I.link[p.slotA];
        const Link& b = I.link[p.slotB];
        I.events.push_back({edge, Ref<Collider>::FromRaw(a.collider, a.id),
                            Ref<Collider>::FromRaw(b.collider, b.id), p.seqA, p.seqB});
    };
    // Exits: touching before, not now, and both still the registrations they were (a collider
    // that was disabled or whose object went inactive or away is silently forgotten).
    {
        auto cur = I.current.begin();
        for (const Pair& p : I.pairs) {
            while (cur != I.current.end() && *cur < p) ++cur;
            if (cur != I.current.end() && *cur == p) continue;
            if (I.Alive(p.slotA, p.seqA) && I.Alive(p.slotB, p.seqB)) event(TriggerEdge::Exit, p);
        }
    }
    {
        auto prev = I.pairs.begin();
        for (const Pair& p : I.current) {
            while (prev != I.pairs.end() && *prev < p) ++prev;
            if (prev != I.pairs.end() && *prev == p) continue;
            event(TriggerEdge::Enter, p);
        }
    }
    std::swap(I.pairs, I.current);
    if (I.events.empty()) return;

    // Callbacks may enable, disable or destroy anything: the list is complete before the first one
    // runs, and each contact is checked again just before it is reported.
    I.reporting = true;
    auto events = std::move(I.events);
    I.events.clear();
    auto callAll = [&](Collider& self, TriggerEdge edge, Collider& other) {
        I.receivers.clear();
        // Few types have contact steps of their own; the rest are asked once.
        for (auto& c : self.Object().Components())
            if (edge == TriggerEdge::Enter ? c->HasTriggerEnter() : c->HasTriggerExit())
                I.receivers.push_back(Ref<Component>(c.get()));
        if (I.receivers.empty()) return;
        Ref<Collider> otherRef(&other);
        for (size_t i = 0; i < I.receivers.size(); ++i) {
            Component* c = I.receivers[i].Get();
            Collider* o = otherRef.Get();
            if (!c || !o) continue;
            if (edge == TriggerEdge::Enter)
                c->OnTriggerEnter(*o);
            else
                c->OnTriggerExit(*o);
        }
    };
    for (const ContactEvent& ev : events) {
        Collider* a = ev.a.Get();
        Collider* b = ev.b.Get();
        if (!a || !b || !I.Alive(a->_slot, ev.seqA) || !I.Alive(b->_slot, ev.seqB)) continue;
        callAll(*a, ev.edge, *b);
        if ((b = ev.b.Get()) && (a = ev.a.Get())) callAll(*b, ev.edge, *a);
        if ((b = ev.b.Get()) && (a = ev.a.Get())) _subscriptions->Raise(ev.edge, *a, *b);
        if ((b = ev.b.Get()) && (a = ev.a.Get())) _subscriptions->Raise(ev.edge, *b, *a);
    }
    I.events = std::move(events);  // keep the capacity
    I.reporting = false;
}

void Physics::RoutePointer() {
    Input& input = _world.GetInput();
    auto callAll = [this](Ref<SceneObject> object, bool press) {
        std::vector<Ref<Component>>& receivers = _impl->receivers;
        receivers.clear();
        if (SceneObject* o = object.Get())
            for (auto& c : o->Components()) receivers.push_back(Ref<Component>(c.get()));
        for (size_t i = 0; i < receivers.size(); ++i) {
            Component* c = receivers[i].Get();
            if (!c) continue;
            if (press)
                c->OnPointerPress();
            else
                c->OnPointerRelease();
        }
    };
    if (input.PointerDown() && !input.PointerClaimed() && _pickRay) {
        if (std::optional<Ray> ray = _pickRay(input.PointerPosition())) {
            if (auto hit =
                    Raycast(ray->origin, ray->direction, kPickDistance, _pickMask, QueryTriggers::Include)) {
                if (Collider* c = hit->collider.Get()) {
                    _pressed = Ref<SceneObject>(&c->Object());
                    callAll(_pressed, true);
                }
            }
        }
    }
    if (input.PointerUp() && _pressed) {
        Ref<SceneObject> pressed = _pressed;
        _pressed.Reset();
        SceneObject* o = pressed.Get();
        if (o && o->ActiveInHierarchy()) callAll(pressed, false);
    }
}

}  // namespace lootvale::platform
