/*
 * Turns hits into breaking: GetAttack lowers the health and CheckHealth acts on the result. The
 * collider and model references are taken once in OnCreate and tested at each use, so a missing
 * one skips only its own step. The collider's enabled state doubles as the broken flag, with no
 * second flag to keep in step.
 */
#include "items/LootContainer.h"

#include <algorithm>
#include <cstdint>

#include "platform/Collider.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace lootvale::core::containers {

void LootContainer::OnCreate() {
    _collider = GetComponent<platform::Collider>();
    if (!_collider) platform::Log::Error(Object().Path() + ": LootContainer needs a collider on its object");
    if (GetTransform().ChildCount() > 0) _view = platform::Ref<platform::SceneObject>(&GetTransform().GetChild(0)->Object());
}

void LootContainer::OnUpdate() {
    if (GetWorld().GetInput().GetKeyDown(platform::KeyCode::K)) Drop();
}

void LootContainer::CheckHealth() {
    if (_health > 0) return;
    Drop();
    if (auto* collider = _collider.Get()) collider->SetEnabled(false);
    if (auto* view = _view.Get()) view->SetActive(false);
}

glm::vec3 LootContainer::Position() const { return GetTransform().Position(); }

platform::Transform& LootContainer::Transform() const { return GetTransform(); }

bool LootContainer::WasDisabled() const {
    const auto* collider = _collider.Get();
    return !collider || !collider->Enabled();
}

// With the default health of 3, two hits of 2 leave 1 and then -1; the second one breaks it.
void LootContainer::GetAttack(int damage) {
    // Widened: health may go negative, but must not wrap around to a large positive value.
    _health = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(_health) - damage, INT32_MIN, INT32_MAX));
    CheckHealth();
}

}  // namespace lootvale::core::containers
