/*
 * Turns collider fields and object placement into world-space shapes and boxes, and keeps each
 * collider's membership of the Physics service in step with its lifecycle. OnEnable validates and
 * registers, OnDisable unregisters, and `_slot` tells whether the collider is in at the moment.
 * Setters store first and then call ShapeChanged, which validates and refreshes only a registered
 * collider. The WorldGeometry overrides compute afresh from the transform, and WorldBounds builds
 * on them through GeometryBounds and GeometryExtent.
 */
#include "platform/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Reflection.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace lootvale::platform {

namespace {

// A mirrored object has negative scale factors; their absolute values keep radii and extents from
// going negative.
glm::vec3 AbsScale(const Transform& t) { return glm::abs(t.LossyScale()); }

// A size field must be a finite number not below zero; anything else becomes 0, with an error.
// The place is only spelled out for the message: colliders of pooled objects validate at every reuse.
template <class Where>
void CheckSize(float& value, Where&& where) {
    if (std::isfinite(value) && value >= 0) return;
    Log::Error(where() + ": must be a finite number of at least 0, not " + std::to_string(value) + "; using 0");
    value = 0;
}

}  // namespace

bool Bounds::Contains(glm::vec3 p) const {
    // Points on a face count as inside.
    return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
}

bool Bounds::Intersects(const Bounds& o) const {
    // Boxes that merely touch count as intersecting; a gap on one axis is enough to separate them.
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
           max.z >= o.min.z;
}

glm::vec3 CapsuleAxis(const ColliderGeometry& g) {
    // Bodies stand upright: no turn to apply (the same numbers as turning by none).
    const bool upright = g.rotation.w == 1 && g.rotation.x == 0 && g.rotation.y == 0 && g.rotation.z == 0;
    return upright ? glm::vec3(0, g.halfSegment, 0) : g.rotation * glm::vec3(0, 1, 0) * g.halfSegment;
}

glm::vec3 GeometryExtent(const ColliderGeometry& g) {
    glm::vec3 extent;
    if (g.kind == ShapeKind::Box) {
        // The columns of the matrix are the box's own axes in world space. Summing their absolute
        // shares gives the reach along each world axis: half extents (2, 1, 1) turned 45 degrees
        // about Y reach 0.707 * 2 + 0.707 * 1, about 2.12, along X.
        glm::mat3 m = glm::mat3_cast(g.rotation);
        for (int i = 0; i < 3; ++i)
            extent[i] = std::abs(m[0][i]) * g.halfExtents.x + std::abs(m[1][i]) * g.halfExtents.y +
                        std::abs(m[2][i]) * g.halfExtents.z;
    } else if (g.kind == ShapeKind::Capsule) {
        // The reach of the cap centres plus one radius all round, since each end is a half sphere.
        extent = glm::abs(CapsuleAxis(g)) + glm::vec3(g.radius);
    } else {
        extent = glm::vec3(g.radius);
    }
    return extent;
}

Bounds GeometryBounds(const ColliderGeometry& g) {
    const glm::vec3 extent = GeometryExtent(g);
    return {g.center - extent, g.center + extent};
}

// ---------------------------------------------------------------- Collider

void Collider::Register() {
    TypeRegistry::Component<Collider>("Collider")
        .Field("_center", &Collider::_center)
        .Field("_isTrigger", &Collider::_isTrigger)
        .Field("_moving", &Collider::_moving);
}

void Collider::OnEnable() {
    // Must come before registering, so that the collision world starts from corrected sizes.
    ValidateFields();
    GetWorld().Service<Physics>().Register(*this);
}

void Collider::OnDisable() {
    // Makes a second call harmless: OnDestroy runs this again for a collider that was already
    // disabled.
    if (_slot < 0) return;
    // With no Physics service left to unregister from, clearing the slot is enough to mark the
    // collider as out.
    if (auto* physics = GetWorld().FindService<Physics>())
        physics->Unregister(*this);
    else
        _slot = -1;
}

void Collider::OnDestroy() { OnDisable(); }

void Collider::ShapeChanged() {
    // An unregistered collider only keeps the new field value; OnEnable validates it when the
    // collider joins.
    if (_slot < 0) return;
    ValidateFields();
    if (auto* physics = GetWorld().FindService<Physics>()) physics->Refresh(*this);
}

void Collider::SetTrigger(bool trigger) {
    _isTrigger = trigger;
    ShapeChanged();
}

void Collider::SetMoving(bool moving) {
    _moving = moving;
    ShapeChanged();
}

void Collider::SetCenter(glm::vec3 center) {
    _center = center;
    ShapeChanged();
}

std::string Collider::FieldWhere(const char* field) const {
    return Object().Path() + ":" + TypeName() + "." + field;
}

Bounds Collider::WorldBounds() const { return GeometryBounds(WorldGeometry()); }

// ---------------------------------------------------------------- shapes

void SphereCollider::Register() {
    TypeRegistry::Component<SphereCollider, Collider>("SphereCollider")
        .Field("_radius", &SphereCollider::_radius);
}

void SphereCollider::SetRadius(float radius) {
    _radius = radius;
    ShapeChanged();
}

void SphereCollider::ValidateFields() {
    CheckSize(_radius, [this] { return FieldWhere("_radius"); });
}

ColliderGeometry SphereCollider::WorldGeometry() const {
    const Transform& t = GetTransform();
    glm::vec3 s = AbsScale(t);
    ColliderGeometry g;
    g.kind = ShapeKind::Sphere;
    g.center = t.TransformPoint(_center);
    g.rotation = t.Rotation();
    // A sphere cannot become an ellipsoid, so the largest axis decides: radius 0.5 at scale (1, 2,
    // 3) becomes 1.5.
    g.radius = std::max(0.0f, _radius) * std::max({s.x, s.y, s.z});
    return g;
}

void BoxCollider::Register() {
    TypeRegistry::Component<BoxCollider, Collider>("BoxCollider").Field("_size", &BoxCollider::_size);
}

void BoxCollider::SetSize(glm::vec3 size) {
    _size = size;
    ShapeChanged();
}

void BoxCollider::ValidateFields() {
    // Axes are corrected one by one: (-1, 2, 3) becomes (0, 2, 3).
    for (int i = 0; i < 3; ++i) CheckSize(_size[i], [this] { return FieldWhere("_size"); });
}

ColliderGeometry BoxCollider::WorldGeometry() const {
    const Transform& t = GetTransform();
    ColliderGeometry g;
    g.kind = ShapeKind::Box;
    g.center = t.TransformPoint(_center);
    g.rotation = t.Rotation();
    // Negative sizes are clamped here as well, because a field written without its setter has not
    // been validated. Size (2, 4, 1) at scale (1, 1, -3) gives half extents (1, 2, 1.5).
    g.halfExtents = 0.5f * glm::max(_size, glm::vec3(0)) * AbsScale(t);
    return g;
}

void CapsuleCollider::Register() {
    TypeRegistry::Component<CapsuleCollider, Collider>("CapsuleCollider")
        .Field("_radius", &CapsuleCollider::_radius)
        .Field("_height", &CapsuleCollider::_height);
}

void CapsuleCollider::SetRadius(float radius) {
    _radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    _height = height;
    ShapeChanged();
}

void CapsuleCollider::ValidateFields() {
    CheckSize(_radius, [this] { return FieldWhere("_radius"); });
    CheckSize(_height, [this] { return FieldWhere("_height"); });
}

ColliderGeometry CapsuleCollider::WorldGeometry() const {
    const Transform& t = GetTransform();
    glm::vec3 s = AbsScale(t);
    ColliderGeometry g;
    g.kind = ShapeKind::Capsule;
    g.center = t.TransformPoint(_center);
    g.rotation = t.Rotation();
    g.radius = std::max(0.0f, _radius) * std::max(s.x, s.z);
    // Uses the scaled radius, so widening an object shortens the straight part: height 2 and
    // radius 0.5 at scale (2, 1, 1) give 1 - 1 = 0, a sphere of radius 1.
    g.halfSegment = std::max(0.0f, 0.5f * _height * s.y - g.radius);
    return g;
}

}  // namespace lootvale::platform
