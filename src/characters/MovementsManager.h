#pragma once
// Moves an actor's character body by a displacement each frame, reports its horizontal speed,
// and eases the visible model (the first child) toward the direction of travel. Needs a
// CharacterBody on the same object.

#include <glm/vec3.hpp>

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::game {
void RegisterCharacterTypes();
}
namespace lootvale::platform {
class CharacterBody;
class Transform;
}  // namespace lootvale::platform

namespace lootvale::core::character {

class MovementsManager : public platform::Component {
public:
    void OnCreate() override;

    // Moves the body by direction * speed (no gravity), then turns the model. Nothing once the
    // actor can no longer move.
    void Move(glm::vec3 direction);
    // Eases the model toward the last direction of travel; keeps its rotation while (nearly) still.
    void SetRotate();
    void SetMovingAble(bool canMoving) { _canMoving = canMoving; }
    bool CanMoving() const { return _canMoving; }

    // The body's velocity with the vertical part zeroed; zero without a body.
    glm::vec3 VelocityXz() const;
    float SqrSpeed() const;

    float Speed() const { return _speed; }
    glm::vec3 Direction() const { return _direction; }

private:
    friend void lootvale::game::RegisterCharacterTypes();

    float _speed = 2.0f;
    float _rotationSpeed = 2.0f;
    float _gravity = -9.0f;  // kept for content; actors fall under no gravity
    platform::Ref<platform::CharacterBody> _characterBody;
    glm::vec3 _direction{0.0f, 0.0f, 0.0f};
    platform::Ref<platform::Transform> _view;
    bool _canMoving = true;
};

}  // namespace lootvale::core::character
