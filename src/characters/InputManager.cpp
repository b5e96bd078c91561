#include "characters/InputManager.h"

#include <glm/geometric.hpp>

#include "characters/MovementsManager.h"
#include "characters/Player.h"
#include "platform/Joystick.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace lootvale::core::player {

namespace {
constexpr float kZeroLength = 1e-5f;
}

void InputManager::OnCreate() {
    _player = GetComponent<Player>();
    FindJoystick();
}

// A scene can bring its own copy of the kept UI, which removes itself at the end of a frame; a
// joystick found there goes with it, so look again (and skip copies on their way out).
platform::Joystick* InputManager::FindJoystick() {
    if (auto* j = _joystick.Get(); j && !j->Object().PendingDestroy()) return j;
    _joystick.Reset();
    for (auto& candidate : GetWorld().FindAll<platform::Joystick>()) {
        if (auto* j = candidate.Get(); j && !j->Object().PendingDestroy()) {
            _joystick = candidate;
            return j;
        }
    }
    return nullptr;
}

void InputManager::OnUpdate() {
    auto* player = _player.Get();
    if (!player) return;
    auto* movement = player->MovementsManager().Get();
    if (!movement) return;

    glm::vec2 d(0.0f);
    if (auto* joystick = FindJoystick()) d = joystick->Direction();
    glm::vec3 v(d.x, 0.0f, d.y);
    const float len = glm::length(v);
    v = len < kZeroLength ? glm::vec3(0.0f) : v / len;
    // Moved by zero when idle too, so the body's velocity (and the run flag) drops to zero.
    movement->Move(v * GetWorld().Clock().deltaTime);
}

}  // namespace lootvale::core::player
