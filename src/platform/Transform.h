#pragma once
// Placement of a scene object: local position, rotation and scale under its parent.

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <glm/vec3.hpp>
#include <string_view>

#include "platform/Handle.h"

namespace lootvale::platform {

// Position, then rotation, then scale: how a transform places its object against its parent.
glm::mat4 PlacementMatrix(glm::vec3 position, glm::quat rotation, glm::vec3 scale);

class SceneObject;

class Transform : public Trackable {
public:
    explicit Transform(SceneObject& owner) : _owner(&owner) {}

    SceneObject& Object() const { return *_owner; }

    glm::vec3 LocalPosition() const { return _localPosition; }
    void SetLocalPosition(glm::vec3 p) {
        _localPosition = p;
        Touch();
    }
    glm::quat LocalRotation() const { return _localRotation; }
    void SetLocalRotation(glm::quat q) {
        _localRotation = glm::normalize(q);
        Touch();
    }
    glm::vec3 LocalScale() const { return _localScale; }
    void SetLocalScale(glm::vec3 s) {
        _localScale = s;
        Touch();
    }
    glm::vec3 LocalEulerAngles() const;             // degrees
    void SetLocalEulerAngles(glm::vec3 degrees);
    // The same in two halves, for a caller that keeps the half angles of axes that do not change
    // (the animator): HalfAngle of each axis, then the cosines and sines, set bit for bit what
    // the degrees would (the steps glm takes from Euler angles to a quaternion).
    static void HalfAngle(float degrees, float& cosHalf, float& sinHalf) {
        const float half = glm::radians(degrees) * 0.5f;
        cosHalf = std::cos(half);
        sinHalf = std::sin(half);
    }
    void SetLocalEulerAngles(glm::vec3 c, glm::vec3 s) {  // cosines and sines of the half angles
        _localRotation.w = c.x * c.y * c.z + s.x * s.y * s.z;
        _localRotation.x = s.x * c.y * c.z - c.x * s.y * s.z;
        _localRotation.y = c.x * s.y * c.z + s.x * c.y * s.z;
        _localRotation.z = c.x * c.y * s.z - s.x * s.y * c.z;
        Touch();
    }

    glm::vec3 Position() const;
    void SetPosition(glm::vec3 world);
    glm::quat Rotation() const;
    void SetRotation(glm::quat world);
    glm::vec3 EulerAngles() const;                  // degrees, world
    void SetEulerAngles(glm::vec3 degrees);
    glm::vec3 LossyScale() const;

    glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
    void SetForward(glm::vec3 forward);
    // Turns so that forward points at the target, keeping `worldUp` up; nothing when they coincide.
    void LookAt(glm::vec3 target, glm::vec3 worldUp = {0, 1, 0});
    void Translate(glm::vec3 worldDelta) { SetPosition(Position() + worldDelta); }
    void Rotate(glm::vec3 eulerDegrees);            // about the local axes

    glm::mat4 LocalMatrix() const;
    glm::mat4 WorldMatrix() const;
    glm::vec3 TransformPoint(glm::vec3 local) const;
    glm::vec3 InverseTransformPoint(glm::vec3 world) const;

    Transform* Parent() const { return _parent; }
    // Moves this object under `parent` (nullptr: to the scene root). With worldPositionStays the
    // world placement is kept, otherwise the local placement.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    size_t ChildCount() const;
    Transform* GetChild(size_t index) const;
    // Finds a descendant by names joined with "/".
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& other) const;

    // Change stamps, for caches of what follows from the world placement (the collision world
    // skips colliders that did not move). Every change of a local placement or of the parent
    // takes the current value of one process-wide clock; TakeChangeStamp() returns the clock and
    // advances it, so a change made after that call carries a larger stamp. A cache taken at
    // stamp S is still good while ChangedSince(S) is false: neither this transform nor a parent
    // changed since.
    static uint64_t TakeChangeStamp() { return s_changeClock.fetch_add(1, std::memory_order_relaxed); }
    bool ChangedSince(uint64_t stamp) const;

private:
    friend class World;

    void Touch() { _changed = s_changeClock.load(std::memory_order_relaxed); }
    static inline std::atomic<uint64_t> s_changeClock{1};

    SceneObject* _owner;
    // The parent object's transform, kept by the world with the object's parent: walks up the
    // hierarchy (change stamps, world placement) then read transforms only, the stamp beside it.
    Transform* _parent = nullptr;
    uint64_t _changed = s_changeClock.load(std::memory_order_relaxed);
    glm::vec3 _localPosition{0, 0, 0};
    glm::quat _localRotation{1, 0, 0, 0};
    glm::vec3 _localScale{1, 1, 1};
};

}  // namespace lootvale::platform
