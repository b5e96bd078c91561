#include "items/BaseItem.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "items/ItemsCollector.h"
#include "platform/Collider.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace lootvale::core::items {

void BaseItem::OnCreate() {
    _trigger = GetComponent<platform::SphereCollider>();
    if (!_trigger) platform::Log::Error(Object().Path() + ": BaseItem needs a SphereCollider trigger volume on its object");
    SetTriggerEnabled(false);
}

void BaseItem::SetTriggerEnabled(bool enabled) {
    if (auto* trigger = _trigger.Get()) trigger->SetEnabled(enabled);
}

bool BaseItem::Collectable() const {
    const auto* trigger = _trigger.Get();
    return trigger && trigger->Enabled();
}

void BaseItem::Spawn(glm::vec3 targetPosition) {
    LoadView();
    StartRoutine(DropFlight(targetPosition, _dropTime));
}

std::shared_ptr<ItemData> BaseItem::PickUp() {
    SetTriggerEnabled(false);
    StartRoutine(PickUpFlight(_pickUpTime));
    return _itemData;
}

platform::Routine BaseItem::DropFlight(glm::vec3 target, float duration) {
    platform::Transform& transform = GetTransform();
    const glm::vec3 start = transform.Position();
    float elapsed = 0;
    while (elapsed < duration) {
        elapsed += platform::Time::DeltaTime();
        const float t = elapsed / duration;
        const float d = _dropCurve.Evaluate(t);
        const float v = _verticalCurve.Evaluate(t);
        // Not snapped to the target at the end: the last step may read t a little past 1.
        transform.SetPosition({start.x + (target.x - start.x) * d, start.y + d * (target.y + v * _heigh - start.y),
                               start.z + (target.z - start.z) * d});
        co_await platform::NextFrame{};
    }
    SetTriggerEnabled(true);
}

platform::Routine BaseItem::PickUpFlight(float duration) {
    co_await platform::WaitSeconds{kPickUpDelay};
    platform::Transform& transform = GetTransform();
    float elapsed = 0;
    while (true) {
        ItemsCollector* collector = ItemsCollector::Instance.Get();
        if (!collector) {
            // No collector in this scene (any more): wait where we are.
            co_await platform::NextFrame{};
            continue;
        }
        elapsed += platform::Time::DeltaTime();
        // A flight time of 0 is over at once; reading the curve at infinity could give NaN.
        const float t = duration > 0 ? elapsed / duration : 1.0f;
        float k = _pickupCurve.Evaluate(t);
        k = std::isfinite(k) ? std::clamp(k, 0.0f, 1.0f) : 0.0f;
        // From where the item is now toward where the collector is now: it follows a moving player.
        const glm::vec3 here = transform.Position();
        transform.SetPosition(here + (collector->Position() - here) * k);
        const glm::vec3 left = collector->Position() - transform.Position();
        if (glm::dot(left, left) < kArrivalSqrDistance) {
            ItemWasDestroyed.Invoke();
            co_await platform::NextFrame{};
            GetWorld().Destroy(Object());
            co_return;
        }
        co_await platform::NextFrame{};
    }
}

}  // namespace lootvale::core::items
