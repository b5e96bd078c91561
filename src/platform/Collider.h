#pragma once
// Collision shapes on scene objects. A collider takes part in queries and triggers while it is
// enabled and its object is active (it joins the object's world's Physics service in its enabled
// step and leaves in its disabled step). The object's placement applies, scale included.
//
// Content fields: `_center` (local offset), `_isTrigger`, `_moving` (the collider moves by
// itself, e.g. a projectile: its trigger contacts are looked for every frame), and per shape
// SphereCollider._radius, BoxCollider._size, CapsuleCollider._radius/_height (along local +Y,
// total height including the caps).

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>

#include "platform/Component.h"

namespace lootvale::platform {

class Physics;

enum class ShapeKind { Sphere, Box, Capsule };

// A collider's shape in world space.
struct ColliderGeometry {
    ShapeKind kind = ShapeKind::Sphere;
    glm::vec3 center{0, 0, 0};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 halfExtents{0, 0, 0};  // box
    float radius = 0;                // sphere and capsule
    float halfSegment = 0;           // capsule: centre to either cap centre, along rotation * +Y
    bool operator==(const ColliderGeometry&) const = default;
};

// An axis-aligned box in world space.
struct Bounds {
    glm::vec3 min{0, 0, 0};
    glm::vec3 max{0, 0, 0};
    glm::vec3 Center() const { return (min + max) * 0.5f; }
    glm::vec3 Size() const { return max - min; }
    bool Contains(glm::vec3 p) const;
    bool Intersects(const Bounds& other) const;
};

// The smallest axis-aligned box around a shape.
Bounds GeometryBounds(const ColliderGeometry& geometry);
// Half the size of that box: the same wherever the shape stands.
glm::vec3 GeometryExtent(const ColliderGeometry& geometry);
// A capsule's centre to one cap centre.
glm::vec3 CapsuleAxis(const ColliderGeometry& geometry);

// Abstract base of the collision shapes (and of CharacterBody).
class Collider : public Component {
public:
    // A character body is never a trigger, whatever its `_isTrigger` says.
    bool IsTrigger() const { return _isTrigger && !_isBody; }
    void SetTrigger(bool trigger);
    bool Moving() const { return _moving; }
    void SetMoving(bool moving);
    glm::vec3 Center() const { return _center; }
    void SetCenter(glm::vec3 center);
    bool IsCharacterBody() const { return _isBody; }

    // The shape as the object is placed right now (not as the collision world last saw it).
    virtual ColliderGeometry WorldGeometry() const = 0;
    // The size fields WorldGeometry reads besides the placement and `_center` (radius, size,
    // height), so the collision world can tell a shape changed even when a field was written
    // directly, without a setter.
    virtual glm::vec3 LocalSize() const = 0;
    Bounds WorldBounds() const;
    // True while queries and triggers see this collider (enabled, object active, not destroyed).
    bool InCollisionWorld() const { return _slot >= 0; }

    // Joining and leaving the collision world; colliders are engine types, not for deriving further.
    void OnEnable() final;
    void OnDisable() final;
    void OnDestroy() final;

    static void Register();

protected:
    explicit Collider(bool isBody = false) : _isBody(isBody) {}
    // Field setters call this: the collision world sees the new shape at once.
    void ShapeChanged();
    // Corrects fields content set out of range, logging what and where (e.g. a negative radius).
    virtual void ValidateFields() {}
    // "content: Path:Type._field" for the messages of ValidateFields.
    std::string FieldWhere(const char* field) const;

    glm::vec3 _center{0, 0, 0};
    bool _isTrigger = false;
    bool _moving = false;

private:
    friend class Physics;
    bool _isBody;
    int32_t _slot = -1;  // place in the Physics service, -1 when not in the collision world
};

class SphereCollider : public Collider {
public:
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    // The radius grows with the largest axis of the object's scale.
    ColliderGeometry WorldGeometry() const override;
    glm::vec3 LocalSize() const override { return {_radius, 0, 0}; }
    static void Register();

protected:
    void ValidateFields() override;
    float _radius = 0.5f;
};

class BoxCollider : public Collider {
public:
    glm::vec3 Size() const { return _size; }
    void SetSize(glm::vec3 size);
    ColliderGeometry WorldGeometry() const override;
    glm::vec3 LocalSize() const override { return _size; }
    static void Register();

protected:
    void ValidateFields() override;
    glm::vec3 _size{1, 1, 1};
};

class CapsuleCollider : public Collider {
public:
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    float Height() const { return _height; }
    void SetHeight(float height);
    // Radius scales with the larger of the object's x/z scale, height with its y scale; a height
    // below twice the radius makes a sphere.
    ColliderGeometry WorldGeometry() const override;
    glm::vec3 LocalSize() const override { return {_radius, _height, 0}; }
    static void Register();

protected:
    void ValidateFields() override;
    float _radius = 0.5f;
    float _height = 2.0f;
};

}  // namespace lootvale::platform
