#pragma once
// Periodic sphere scan around a scene object: reports each collider that comes into the sphere
// (ObjectAdded) and each that leaves it (ObjectRemoved). Base of the attacker, the enemy's chaser
// and the item collector; subclasses override the two reports and call the base first.

#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/Collider.h"
#include "platform/Component.h"
#include "platform/Content.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

namespace lootvale::platform {
class Physics;
}

namespace lootvale::game {
void RegisterCombatTypes();
}

namespace lootvale::core::object_handler {

class ObjectsHandler : public platform::Component {
public:
    // The latest scan's result (30 empty entries after StopListener).
    const std::vector<platform::Ref<platform::Collider>>& FoundItems() const { return _foundItems; }
    // The colliders reported as added and not yet as removed.
    const std::vector<platform::Ref<platform::Collider>>& TempItems() const { return _tempItems; }
    platform::LayerMask ObjectsMask() const { return _objectsMask; }
    void SetObjectsMask(platform::LayerMask mask) { _objectsMask = mask; }
    float HandleRadius() const { return _handleRadius; }
    // Takes effect at the next scan.
    void SetHandleRadius(float radius) { _handleRadius = radius; }

    // Starts the periodic scan; its first scan runs before this returns.
    // Throws std::logic_error("Listener already started!") when called a second time, also after a stop.
    void StartListener();
    // Stops the scan and forgets every known collider without reporting removals.
    // Throws std::logic_error("Listener not started!") when the listener was never started.
    void StopListener();
    // True from the first StartListener on, also after a stop.
    bool ListenerStarted() const { return _listenerStarted; }

    // Where the scan sphere sits: own world position plus the scan area's local centre (unrotated).
    glm::vec3 ScanCenter() const;

    // Creation step: starts the listener. Subclasses call it first (or last, as their rules say).
    void OnCreate() override;

protected:
    // A collider came into the sphere. Base: remember it in TempItems.
    virtual void ObjectAdded(const platform::Ref<platform::Collider>& item);
    // A known collider is no longer found. Base: forget it. `item` reads as empty when the
    // collider was destroyed since the scan that found it.
    virtual void ObjectRemoved(const platform::Ref<platform::Collider>& item);
    // One scan (does nothing while _isListen is false).
    void CheckObjects();

    platform::Ref<platform::SphereCollider> _handleArea;
    float _handleRadius = 0;
    std::vector<platform::Ref<platform::Collider>> _foundItems;
    std::vector<platform::Ref<platform::Collider>> _tempItems;

private:
    friend void lootvale::game::RegisterCombatTypes();

    platform::Routine Listen();
    bool Knows(const platform::Ref<platform::Collider>& item) const;

    platform::LayerMask _objectsMask;
    // The world's collision service, asked by every scan.
    platform::Physics* _physics = nullptr;
    float _listenFrequency = 0;
    bool _isListen = false;
    bool _isDebug = false;
    glm::vec4 _debugColor{1, 1, 1, 1};
    platform::RoutineHandle _objectsListener;
    // Stays set after a stop: a listener starts once in its life.
    bool _listenerStarted = false;
    // Bumped by StopListener so that a scan in progress stops reporting.
    uint32_t _stopCount = 0;
    // Reused between scans so a scan allocates nothing once the lists have grown.
    std::vector<platform::Ref<platform::Collider>> _removalPass;
};

}  // namespace lootvale::core::object_handler
