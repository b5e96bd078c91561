/*
 * Moves an upright capsule by a requested displacement and remembers how the last move ended. Move
 * leaves the sweep to the Physics service and keeps only the resulting velocity and ground
 * contact. The size setters store their value and call ShapeChanged, which validates the fields
 * before the collision world takes the new shape. WorldGeometry derives the capsule from fields
 * and transform at each call.
 */
#include "platform/CharacterBody.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Reflection.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace lootvale::platform {

void CharacterBody::Register() {
    TypeRegistry::Component<CharacterBody, Collider>("CharacterBody")
        .Field("_radius", &CharacterBody::_radius)
        .Field("_height", &CharacterBody::_height)
        .Field("_skinWidth", &CharacterBody::_skinWidth)
        .Field("_collisionMask", &CharacterBody::_collisionMask);
}

void CharacterBody::Move(glm::vec3 displacement) {
    // Outside the collision world nothing can be swept, so the results of an earlier move are
    // cleared instead of lingering.
    Physics* physics = InCollisionWorld() ? GetWorld().FindService<Physics>() : nullptr;
    if (!physics) {
        _velocity = glm::vec3(0);
        _grounded = false;
        return;
    }
    Physics::MoveResult r = physics->MoveBody(*this, displacement);
    const float dt = GetWorld().Clock().deltaTime;
    // Uses the distance really covered: 0.1 units in a 0.02 s frame gives 5 per second, however
    // far the caller asked to go.
    _velocity = dt > 0 ? r.moved / dt : glm::vec3(0);
    _grounded = r.grounded;
}

void CharacterBody::SetRadius(float radius) {
    _radius = radius;
    ShapeChanged();
}

void CharacterBody::SetHeight(float height) {
    _height = height;
    ShapeChanged();
}

void CharacterBody::SetSkinWidth(float skin) {
    _skinWidth = skin;
    ShapeChanged();
}

void CharacterBody::ValidateFields() {
    auto check = [this](float& value, const char* field) {
        // The finite test is needed because infinity would pass the comparison with 0.
        if (std::isfinite(value) && value >= 0) return;
        Log::Error(FieldWhere(field) + ": must be a finite number of at least 0, not " +
                   std::to_string(value) + "; using 0");
        value = 0;
    };
    check(_radius, "_radius");
    check(_height, "_height");
    check(_skinWidth, "_skinWidth");
    if (_isTrigger) {
        Log::Warning(FieldWhere("_isTrigger") +
                     ": a character body is never a trigger; put a trigger collider beside it");
        _isTrigger = false;
    }
}

ColliderGeometry CharacterBody::WorldGeometry() const {
    const Transform& t = GetTransform();
    glm::vec3 s = glm::abs(t.LossyScale());
    ColliderGeometry g;
    g.kind = ShapeKind::Capsule;
    g.center = t.TransformPoint(_center);
    g.radius = std::max(0.0f, _radius) * std::max(s.x, s.z);
    // Half the height minus one cap: height 2 and radius 0.5 at scale 1 leave 0.5. Height 0.6
    // would give -0.2, so it is held at 0 and the capsule becomes a sphere.
    g.halfSegment = std::max(0.0f, 0.5f * _height * s.y - g.radius);
    return g;
}

}  // namespace lootvale::platform
