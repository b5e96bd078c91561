#pragma once
// A character body: an upright capsule that moves by a displacement, stopping at solid colliders
// and sliding along them. It is also a (never trigger) collider for triggers and overlaps.
//
// Content fields: `_radius`, `_height` (total, caps included), `_center` (local offset),
// `_skinWidth` (gap kept to what it touches), `_collisionMask` (layers that stop it; all when unset).

#include <glm/vec3.hpp>

#include "platform/Collider.h"
#include "platform/Content.h"

namespace lootvale::platform {

class CharacterBody : public Collider {
public:
    CharacterBody() : Collider(true) {}

    // Sweeps the capsule along `displacement` and slides along what it meets (a few passes),
    // against non-trigger colliders on the mask that are not on this object or below it. Moves
    // the transform and records the velocity. A body that is disabled or inactive does not move
    // (its velocity becomes zero). A body that starts inside something is pushed out first.
    void Move(glm::vec3 displacement);

    // World displacement of the last Move divided by that frame's delta time; zero when it was 0.
    glm::vec3 Velocity() const { return _velocity; }
    // The last Move touched something below (a surface facing up within ~45 degrees).
    bool IsGrounded() const { return _grounded; }

    float Radius() const { return _radius; }
    void SetRadius(float radius);
    float Height() const { return _height; }
    void SetHeight(float height);
    float SkinWidth() const { return _skinWidth; }
    void SetSkinWidth(float skin);
    LayerMask CollisionMask() const { return _collisionMask; }
    void SetCollisionMask(LayerMask mask) { _collisionMask = mask; }

    // Upright in the world whatever the object's rotation; the centre follows the transform.
    ColliderGeometry WorldGeometry() const override;
    glm::vec3 LocalSize() const override { return {_radius, _height, 0}; }
    static void Register();

protected:
    void ValidateFields() override;

    float _radius = 0.5f;
    float _height = 2.0f;
    float _skinWidth = 0.02f;
    LayerMask _collisionMask{0xFFFFFFFFu};

private:
    glm::vec3 _velocity{0, 0, 0};
    bool _grounded = false;
};

}  // namespace lootvale::platform
