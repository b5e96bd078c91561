/*
 * Turns a requested displacement into body movement and then turns the model to match. Move drives
 * the CharacterBody first, and SetRotate reads the velocity the body reports afterwards, so the
 * model follows the reported motion rather than the request. The same velocity feeds SqrSpeed,
 * which Character uses for the run animation.
 */
#include "characters/MovementsManager.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/CharacterBody.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "platform/World.h"

namespace lootvale::core::character {

namespace {
// Compared with a squared speed, so turning needs more than about 0.32 units per second.
constexpr float kTurnThreshold = 0.1f;
constexpr float kFlatEpsilon = 1e-10f;
}  // namespace

void MovementsManager::OnCreate() {
    _characterBody = GetComponent<platform::CharacterBody>();
    if (!_characterBody)
        platform::Log::Error(Object().Path() + ": MovementsManager needs a CharacterBody on the same object");
    if (GetTransform().ChildCount() > 0)
        _view = platform::Ref<platform::Transform>(GetTransform().GetChild(0));
}

glm::vec3 MovementsManager::VelocityXz() const {
    auto* body = _characterBody.Get();
    if (!body) return glm::vec3(0.0f);
    glm::vec3 v = body->Velocity();
    v.y = 0.0f;
    return v;
}

float MovementsManager::SqrSpeed() const {
    const glm::vec3 v = VelocityXz();
    return glm::dot(v, v);
}

void MovementsManager::Move(glm::vec3 direction) {
    if (!_canMoving) return;
    // The direction already includes the frame time: a unit direction times 0.02 s at speed 2
    // moves the body 0.04 units.
    if (auto* body = _characterBody.Get()) body->Move(direction * _speed);
    SetRotate();
}

void MovementsManager::SetRotate() {
    if (!_canMoving) return;
    auto* body = _characterBody.Get();
    if (!body) return;
    const float sqrSpeed = SqrSpeed();
    // The travel direction is updated even at speeds too low to turn the model; at a standstill
    // the last one is kept.
    if (sqrSpeed > 0.0f) {
        const glm::vec3 v = body->Velocity();
        const float len = glm::length(v);
        if (len > 0.0f) _direction = v / len;
    }
    if (sqrSpeed <= kTurnThreshold) return;

    const glm::vec3 flat(_direction.x, 0.0f, _direction.z);
    // Nearly vertical travel leaves almost no flat part, and normalising a zero vector would give
    // an invalid rotation.
    if (glm::dot(flat, flat) < kFlatEpsilon) return;
    auto* view = _view.Get();
    if (!view) return;

    const glm::quat target = glm::quatLookAtLH(glm::normalize(flat), glm::vec3(0.0f, 1.0f, 0.0f));
    // At 0.02 s and rotation speed 2 this covers 0.04 of the way; the clamp stops a long frame
    // from overshooting the target.
    const float t = std::clamp(GetWorld().Clock().deltaTime * _rotationSpeed, 0.0f, 1.0f);
    glm::quat from = view->Rotation();
    // Linear interpolation along the short way round, renormalised.
    if (glm::dot(from, target) < 0.0f) from = -from;
    view->SetRotation(glm::normalize(from * (1.0f - t) + target * t));
}

}  // namespace lootvale::core::character
