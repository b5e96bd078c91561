#pragma once
// Subscriptions to the trigger entry and exit of one collider, or of any collider of one object,
// filtered by a condition on the other collider. A subscription lives exactly as long as its
// owner component: once the owner is destroyed its handler never runs again (it also ends with
// its subject). The Physics service raises them right after the components' own
// OnTriggerEnter/OnTriggerExit steps for the same contact, in subscription order.
//
//   _entered = OnTriggerEnterWhere(*this, *_doorTrigger,
//       [](Collider& other) { return other.IsCharacterBody(); },
//       [this](Collider& other) { Open(); });
//
// Dropping the returned TriggerSubscription changes nothing; Disconnect() ends it early.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Handle.h"

namespace lootvale::platform {

class Collider;
class Component;
class SceneObject;
class TriggerSubscriptions;

using TriggerFilter = std::function<bool(Collider& other)>;  // empty: every collider
using TriggerHandler = std::function<void(Collider& other)>;
enum class TriggerEdge { Enter, Exit };

// A handle on one subscription. Copies refer to the same subscription.
class TriggerSubscription {
public:
    TriggerSubscription() = default;
    // Ends the subscription; nothing when it has already ended.
    void Disconnect();
    // Still installed: not disconnected and the owner not destroyed.
    bool Connected() const;

private:
    friend class TriggerSubscriptions;
    TriggerSubscription(std::weak_ptr<TriggerSubscriptions> table, uint64_t id)
        : _table(std::move(table)), _id(id) {}
    std::weak_ptr<TriggerSubscriptions> _table;
    uint64_t _id = 0;
};

// Entry or exit of `subject` with another collider that passes `where`.
TriggerSubscription OnTriggerEnterWhere(const Component& owner, Collider& subject, TriggerFilter where,
                                        TriggerHandler handler);
TriggerSubscription OnTriggerExitWhere(const Component& owner, Collider& subject, TriggerFilter where,
                                       TriggerHandler handler);
// Entry or exit of any collider on `subject` (not its children) with another that passes `where`.
TriggerSubscription OnTriggerEnterWhere(const Component& owner, SceneObject& subject, TriggerFilter where,
                                        TriggerHandler handler);
TriggerSubscription OnTriggerExitWhere(const Component& owner, SceneObject& subject, TriggerFilter where,
                                       TriggerHandler handler);

// The subscription list of one Physics service.
class TriggerSubscriptions : public std::enable_shared_from_this<TriggerSubscriptions> {
public:
    TriggerSubscription Add(TriggerEdge edge, const Component& owner, Ref<Collider> collider,
                            Ref<SceneObject> object, TriggerFilter where, TriggerHandler handler);
    void Remove(uint64_t id);
    bool Contains(uint64_t id) const;
    size_t Count() const;

    // Runs the handlers watching `self` for this edge with `other`. Handlers added meanwhile
    // wait for the next contact; handlers removed meanwhile do not run.
    void Raise(TriggerEdge edge, Collider& self, Collider& other);
    // Forgets subscriptions whose owner or subject is gone.
    void DropDead();

private:
    struct Entry {
        uint64_t id;
        TriggerEdge edge;
        HandleId owner;
        Ref<Collider> collider;   // set: this collider only
        Ref<SceneObject> object;  // set: any collider of this object
        TriggerFilter where;
        TriggerHandler handler;
        bool removed;
    };
    bool Dead(const Entry& e) const;
    void Compact();

    std::vector<Entry> _entries;
    uint64_t _nextId = 0;
    int _raising = 0;
    bool _dirty = false;
};

}  // namespace lootvale::platform
