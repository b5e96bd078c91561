#pragma once
// An item that can be dropped and collected: it flies in an arc to its landing spot (Spawn), lies
// there with its trigger volume enabled until the collector finds it, then hands over its data at
// once (PickUp), waits half a second, flies into the collector and destroys itself.
// The item's sphere trigger volume must be on its own object; it is disabled at creation.

#include <glm/vec3.hpp>

#include "items/IDroppable.h"
#include "items/IPickupable.h"
#include "items/Item.h"
#include "platform/Curve.h"
#include "platform/Event.h"
#include "platform/Routine.h"

namespace lootvale::platform {
class SphereCollider;
}

namespace lootvale::core::items {

class BaseItem : public Item, public interfaces::IDroppable, public interfaces::IPickupable {
public:
    // Raised once by each item when it reaches the collector. Offered to observers.
    static inline platform::Event<> ItemWasDestroyed;
    // The pick-up flight waits this long before it moves.
    static constexpr float kPickUpDelay = 0.5f;
    // Squared distance to the collector under which the item has arrived.
    static constexpr float kArrivalSqrDistance = 0.1f * 0.1f;

    void OnCreate() override;

    // LoadView, then the drop flight toward `targetPosition` over _dropTime seconds.
    void Spawn(glm::vec3 targetPosition) override;
    // Disables the trigger volume (no second pick-up), starts the flight to the collector and
    // returns the item data at once.
    std::shared_ptr<ItemData> PickUp() override;

    // Ready to be collected: the drop flight is over and nobody has picked the item up.
    bool Collectable() const;
    const platform::Ref<platform::SphereCollider>& TriggerVolume() const { return _trigger; }

protected:
    platform::Curve _dropCurve;
    platform::Curve _verticalCurve;
    float _heigh = 0;
    float _dropTime = 0;
    platform::Curve _pickupCurve;
    float _pickUpTime = 0;

private:
    friend void lootvale::game::RegisterLootTypes();

    platform::Routine DropFlight(glm::vec3 target, float duration);
    platform::Routine PickUpFlight(float duration);
    void SetTriggerEnabled(bool enabled);

    platform::Ref<platform::SphereCollider> _trigger;
};

}  // namespace lootvale::core::items
