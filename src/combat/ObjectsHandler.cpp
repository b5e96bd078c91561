#include "combat/ObjectsHandler.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Collider.h"
#include "platform/Physics.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace lootvale::core::object_handler {

using platform::Collider;
using platform::Ref;

namespace {
constexpr size_t kStoppedFoundItems = 30;
}

void ObjectsHandler::OnCreate() { StartListener(); }

void ObjectsHandler::StartListener() {
    if (_listenerStarted) throw std::logic_error("Listener already started!");
    // Marked before the first scan runs, so an ObjectAdded that starts the listener again inside
    // that scan is refused like any second start.
    _listenerStarted = true;
    // Room for the 30 entries a stop leaves (so a death allocates nothing here) and for a crowd.
    _foundItems.reserve(kStoppedFoundItems);
    _tempItems.reserve(kStoppedFoundItems);
    _removalPass.reserve(kStoppedFoundItems);
    _physics = &GetWorld().Service<platform::Physics>();
    _objectsListener = StartRoutine(Listen());
}

void ObjectsHandler::StopListener() {
    if (!_listenerStarted) throw std::logic_error("Listener not started!");
    StopRoutine(_objectsListener);
    ++_stopCount;
    _foundItems.assign(kStoppedFoundItems, Ref<Collider>());
    _tempItems.clear();
}

platform::Routine ObjectsHandler::Listen() {
    const uint32_t stopCount = _stopCount;
    while (true) {
        CheckObjects();
        // A stop from inside the scan (before StartListener even returned) ends the routine too.
        if (_stopCount != stopCount) co_return;
        co_await platform::WaitSeconds{_listenFrequency};
    }
}

glm::vec3 ObjectsHandler::ScanCenter() const {
    glm::vec3 center = GetTransform().Position();
    // The area's local centre is an offset as it stands: not rotated or scaled with the object.
    if (const platform::SphereCollider* area = _handleArea.Get()) center += area->Center();
    return center;
}

bool ObjectsHandler::Knows(const Ref<Collider>& item) const {
    return std::find(_tempItems.begin(), _tempItems.end(), item) != _tempItems.end();
}

void ObjectsHandler::CheckObjects() {
    if (!_isListen) return;
    const uint32_t stopCount = _stopCount;

    _physics->OverlapSphere(ScanCenter(), _handleRadius, _objectsMask, _foundItems);
    // Most scans find just what they knew (the hero, or nothing), in the same order.
    if (_foundItems == _tempItems) return;

    // Additions first, in the engine's result order. Index walk: an override may run a lot of game code.
    for (size_t i = 0; i < _foundItems.size(); ++i) {
        Ref<Collider> item = _foundItems[i];
        if (!item || Knows(item)) continue;
        ObjectAdded(item);
        if (_stopCount != stopCount) return;
    }

    // Then removals, over the known list as it stands now (additions included): every collider
    // missing from this scan is reported, even when an earlier removal shortened the list.
    _removalPass.assign(_tempItems.begin(), _tempItems.end());
    for (const Ref<Collider>& item : _removalPass) {
        if (std::find(_foundItems.begin(), _foundItems.end(), item) != _foundItems.end()) continue;
        ObjectRemoved(item);
        if (_stopCount != stopCount) break;
    }
    _removalPass.clear();
}

void ObjectsHandler::ObjectAdded(const Ref<Collider>& item) { _tempItems.push_back(item); }

void ObjectsHandler::ObjectRemoved(const Ref<Collider>& item) {
    auto it = std::find(_tempItems.begin(), _tempItems.end(), item);
    if (it != _tempItems.end()) _tempItems.erase(it);
}

}  // namespace lootvale::core::object_handler
