/*
 * Turns the local placement kept in each transform into world values and back, by walking the
 * parent links. World getters combine the parent's answer with the local part; world setters take
 * the parent's part out, store what remains as local and call Touch, so ChangedSince on this
 * transform or on one below it sees the move. SetParent relinks the object through the World and
 * can then rebuild the local placement from world values saved beforehand.
 */
#include "platform/Transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "platform/SceneObject.h"
#include "platform/World.h"

namespace lootvale::platform {

glm::vec3 Transform::LocalEulerAngles() const { return glm::degrees(glm::eulerAngles(_localRotation)); }

// Goes through the half-angle overload, which stores the quaternion and stamps the change. A turn
// of 90 degrees about y gives c = (1, 0.707, 1) and s = (0, 0.707, 0), so w and y both become
// 0.707.
void Transform::SetLocalEulerAngles(glm::vec3 degrees) {
    glm::vec3 c, s;
    for (int a = 0; a < 3; ++a) HalfAngle(degrees[a], c[a], s[a]);
    SetLocalEulerAngles(c, s);
}

glm::mat4 PlacementMatrix(glm::vec3 position, glm::quat rotation, glm::vec3 scale) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
    m *= glm::mat4_cast(rotation);
    // Multiplied on the right, so a point is scaled first, then rotated, then moved: with scale 2
    // and position x = 5, local x = 1 lands on 7.
    return glm::scale(m, scale);
}

glm::mat4 Transform::LocalMatrix() const {
    return PlacementMatrix(_localPosition, _localRotation, _localScale);
}

glm::mat4 Transform::WorldMatrix() const {
    const Transform* p = Parent();
    return p ? p->WorldMatrix() * LocalMatrix() : LocalMatrix();
}

glm::vec3 Transform::Position() const {
    const Transform* p = Parent();
    return p ? p->TransformPoint(_localPosition) : _localPosition;
}

void Transform::SetPosition(glm::vec3 world) {
    const Transform* p = Parent();
    _localPosition = p ? p->InverseTransformPoint(world) : world;
    Touch();
}

glm::quat Transform::Rotation() const {
    const Transform* p = Parent();
    return p ? p->Rotation() * _localRotation : _localRotation;
}

void Transform::SetRotation(glm::quat world) {
    const Transform* p = Parent();
    // Taking the parent's rotation off the left leaves the local part; normalizing keeps rounding
    // from building up and the quaternion of unit length.
    _localRotation = glm::normalize(p ? glm::inverse(p->Rotation()) * world : world);
    Touch();
}

glm::vec3 Transform::EulerAngles() const { return glm::degrees(glm::eulerAngles(Rotation())); }

void Transform::SetEulerAngles(glm::vec3 degrees) { SetRotation(glm::quat(glm::radians(degrees))); }

// Multiplies scales per axis and ignores rotations, so under a rotated parent with uneven scale it
// is only an approximation.
glm::vec3 Transform::LossyScale() const {
    const Transform* p = Parent();
    return p ? p->LossyScale() * _localScale : _localScale;
}

void Transform::SetForward(glm::vec3 forward) {
    // The squared length is compared, so directions shorter than about 1e-6 leave the rotation as
    // it is.
    if (glm::dot(forward, forward) < 1e-12f) return;
    LookAt(Position() + forward, {0, 1, 0});
}

void Transform::LookAt(glm::vec3 target, glm::vec3 worldUp) {
    glm::vec3 dir = target - Position();
    if (glm::dot(dir, dir) < 1e-12f) return;
    dir = glm::normalize(dir);
    glm::vec3 up = worldUp;
    // An up vector almost parallel to the view direction gives no usable sideways axis. Looking
    // straight up with the default up has a dot product of 1, so z stands in.
    if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = {0, 0, 1};
    // quatLookAtLH: forward is +Z, matching Forward().
    SetRotation(glm::quatLookAtLH(dir, up));
}

void Transform::Rotate(glm::vec3 eulerDegrees) {
    // Multiplying on the right turns about the object's own axes; on the left it would turn about
    // the parent's.
    _localRotation = glm::normalize(_localRotation * glm::quat(glm::radians(eulerDegrees)));
    Touch();
}

// Points go through each level's scale, rotation and offset in turn, which is the world matrix's
// product applied to the point without building any matrix: positions are asked for and set
// all through a frame, and a 4x4 product per level (an inverse to set one) cost far more.
glm::vec3 Transform::TransformPoint(glm::vec3 local) const {
    for (const Transform* t = this; t; t = t->Parent())
        local = t->_localPosition + t->_localRotation * (t->_localScale * local);
    return local;
}

glm::vec3 Transform::InverseTransformPoint(glm::vec3 world) const {
    const Transform* p = Parent();
    // The outermost level has to be undone first, so the recursion reaches the root before this
    // level is removed.
    const glm::vec3 inParent = p ? p->InverseTransformPoint(world) : world;
    // Reverses TransformPoint's steps: offset, rotation, scale. The conjugate equals the inverse
    // only for a unit quaternion, which the setters maintain. With position 5 and scale 2, 7
    // becomes 1. Scale components must be non-zero.
    return (glm::conjugate(_localRotation) * (inParent - _localPosition)) / _localScale;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    World& world = _owner->GetWorld();
    if (parent == Parent()) return;
    if (parent && (parent == this || parent->IsChildOf(*this))) return;  // no cycles
    // World values have to be read while the old parent is still linked.
    glm::vec3 pos = Position();
    glm::quat rot = Rotation();
    glm::vec3 scale = LossyScale();
    auto self = world.Detach(*_owner);
    // The new parent's scene wins; a move to the root stays in the object's own scene, or goes to
    // the active one if it has none.
    Scene* scene = parent ? parent->Object()._scene : (_owner->_scene ? _owner->_scene : &world.ActiveScene());
    world.Attach(std::move(self), parent ? &parent->Object() : nullptr, scene);
    Touch();  // a new parent moves it in the world even when the local placement stays
    if (worldPositionStays) {
        // These run after Attach because they convert through the new parent.
        SetPosition(pos);
        SetRotation(rot);
        // World scale 6 under a parent of scale 2 gives local 3. An axis where the parent's scale
        // is 0 can't be divided and takes the world value unchanged.
        glm::vec3 ps = parent ? parent->LossyScale() : glm::vec3(1);
        _localScale = glm::vec3(ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                                ps.z != 0 ? scale.z / ps.z : scale.z);
    }
    // Activity depends on the ancestors, so it is worked out again; an object at the root counts
    // as having an active parent.
    world.RefreshActive(*_owner, _owner->Parent() ? _owner->Parent()->ActiveInHierarchy() : true);
}

size_t Transform::ChildCount() const { return _owner->Children().size(); }

Transform* Transform::GetChild(size_t index) const {
    auto& c = _owner->Children();
    return index < c.size() ? &c[index]->GetTransform() : nullptr;
}

// Each name is matched against direct children only, and the first match is final: if two children
// are called "a" and only the second holds "b", "a/b" finds nothing. An empty path returns this
// transform.
Transform* Transform::Find(std::string_view path) const {
    const SceneObject* cur = _owner;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const SceneObject* next = nullptr;
        for (auto& c : cur->Children())
            if (c->Name() == name && !c->PendingDestroy()) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Transform*>(&cur->GetTransform());
}

// The comparison is strict because a change made before the stamp was taken can carry the same
// number: at clock 5 a change stores 5, TakeChangeStamp returns 5, and the next change stores 6.
bool Transform::ChangedSince(uint64_t stamp) const {
    for (const Transform* t = this; t; t = t->Parent())
        if (t->_changed > stamp) return true;
    return false;
}

// The walk starts at this transform, so it also counts as a child of itself; SetParent relies on
// the walk to refuse cycles.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->Parent())
        if (t == &other) return true;
    return false;
}

}  // namespace lootvale::platform
