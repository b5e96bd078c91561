/*
 * Keeps a flat list of trigger subscriptions and runs the matching handlers when a contact is
 * raised. The free functions pass through Subscribe to the Physics service's table, whose Add
 * returns a handle made of a weak pointer and an id. Handlers may subscribe, disconnect or destroy
 * objects while Raise walks the list, so removal just marks an entry, and Compact erases the
 * marked ones once no Raise is running.
 */
#include "platform/TriggerSubscription.h"

#include <algorithm>

#include "platform/Collider.h"
#include "platform/Physics.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace lootvale::platform {

void TriggerSubscription::Disconnect() {
    // Clears the id in this copy alone. Another copy may still call Remove with the same id, which
    // then finds nothing to end because ids aren't reused.
    if (_id == 0) return;
    if (auto table = _table.lock()) table->Remove(_id);
    _id = 0;
}

bool TriggerSubscription::Connected() const {
    auto table = _table.lock();
    return _id != 0 && table && table->Contains(_id);
}

namespace {
TriggerSubscription Subscribe(TriggerEdge edge, const Component& owner, Ref<Collider> collider,
                              Ref<SceneObject> object, TriggerFilter where, TriggerHandler handler) {
    // Callers fill in either the collider or the object and leave the other empty; that choice
    // decides how Raise matches the entry.
    return owner.GetWorld().Service<Physics>().Subscriptions().Add(
        edge, owner, std::move(collider), std::move(object), std::move(where), std::move(handler));
}
}  // namespace

TriggerSubscription OnTriggerEnterWhere(const Component& owner, Collider& subject, TriggerFilter where,
                                        TriggerHandler handler) {
    return Subscribe(TriggerEdge::Enter, owner, Ref<Collider>(&subject), {}, std::move(where),
                     std::move(handler));
}
TriggerSubscription OnTriggerExitWhere(const Component& owner, Collider& subject, TriggerFilter where,
                                       TriggerHandler handler) {
    return Subscribe(TriggerEdge::Exit, owner, Ref<Collider>(&subject), {}, std::move(where),
                     std::move(handler));
}
TriggerSubscription OnTriggerEnterWhere(const Component& owner, SceneObject& subject, TriggerFilter where,
                                        TriggerHandler handler) {
    return Subscribe(TriggerEdge::Enter, owner, {}, Ref<SceneObject>(&subject), std::move(where),
                     std::move(handler));
}
TriggerSubscription OnTriggerExitWhere(const Component& owner, SceneObject& subject, TriggerFilter where,
                                       TriggerHandler handler) {
    return Subscribe(TriggerEdge::Exit, owner, {}, Ref<SceneObject>(&subject), std::move(where),
                     std::move(handler));
}

TriggerSubscription TriggerSubscriptions::Add(TriggerEdge edge, const Component& owner,
                                              Ref<Collider> collider, Ref<SceneObject> object,
                                              TriggerFilter where, TriggerHandler handler) {
    // Without a handler or a subject nothing is stored, and the default handle returned has id 0,
    // so Connected() is false.
    if (!handler || (!collider && !object)) return {};
    // Incremented before use, so the first id is 1 and 0 stays free to mean no subscription.
    uint64_t id = ++_nextId;
    _entries.push_back(Entry{id, edge, owner.Handle(), std::move(collider), std::move(object),
                             std::move(where), std::move(handler), false});
    // The table must be owned by a shared_ptr for this to yield a usable handle. Being weak, the
    // handle doesn't keep the table alive.
    return TriggerSubscription(weak_from_this(), id);
}

void TriggerSubscriptions::Remove(uint64_t id) {
    for (auto& e : _entries) {
        if (e.id == id && !e.removed) {
            e.removed = true;
            _dirty = true;
            break;
        }
    }
    // Erasing during a Raise would shift the entries under its index, so the outermost Raise does
    // it at its end.
    if (_raising == 0 && _dirty) Compact();
}

bool TriggerSubscriptions::Contains(uint64_t id) const {
    for (auto& e : _entries)
        if (e.id == id) return !e.removed && !Dead(e);
    return false;
}

size_t TriggerSubscriptions::Count() const {
    return static_cast<size_t>(std::count_if(_entries.begin(), _entries.end(),
                                             [this](const Entry& e) { return !e.removed && !Dead(e); }));
}

bool TriggerSubscriptions::Dead(const Entry& e) const {
    if (!HandleTable::Alive(e.owner)) return true;
    // A nonzero index marks an entry made for a collider, which then lives and dies with that
    // collider; otherwise the object decides.
    return e.collider.Id().index != 0 ? !e.collider : !e.object;
}

void TriggerSubscriptions::Raise(TriggerEdge edge, Collider& self, Collider& other) {
    // A depth rather than a flag, because a handler may cause another Raise: the inner one drops
    // it from 2 to 1 and leaves the compaction to the outer.
    ++_raising;
    Ref<Collider> selfRef(&self), otherRef(&other);
    // Fixed before any handler runs. Additions land at n or beyond, and nothing is erased
    // meanwhile, so each index below n keeps its entry.
    const size_t n = _entries.size();
    for (size_t i = 0; i < n; ++i) {
        if (_entries[i].removed || _entries[i].edge != edge) continue;
        if (Dead(_entries[i])) {
            _entries[i].removed = true;
            _dirty = true;
            continue;
        }
        Collider* s = selfRef.Get();
        Collider* o = otherRef.Get();
        // An earlier handler may have destroyed either collider. Leaving by break still reaches
        // the depth count below.
        if (!s || !o) break;
        const Entry& e = _entries[i];
        // An object entry matches when the collider sits directly on that object.
        bool watched = e.collider ? e.collider.Get() == s : e.object.Get() == &s->Object();
        if (!watched) continue;
        // Copies: a handler may add subscriptions and move the list.
        TriggerFilter where = e.where;
        // The copy also keeps the handler's captures alive if it disconnects itself while running.
        TriggerHandler handler = e.handler;
        if (where && !where(*o)) continue;
        // The filter may have ended this subscription or its owner.
        if (_entries[i].removed || Dead(_entries[i]) || !(o = otherRef.Get())) continue;
        handler(*o);
    }
    if (--_raising == 0 && _dirty) Compact();
}

void TriggerSubscriptions::DropDead() {
    // Entries must stay in place during a Raise, which marks the dead ones it meets for itself.
    if (_raising) return;
    for (auto& e : _entries)
        if (!e.removed && Dead(e)) {
            e.removed = true;
            _dirty = true;
        }
    if (_dirty) Compact();
}

void TriggerSubscriptions::Compact() {
    // erase_if keeps the remaining entries in order, and with it the order in which handlers run.
    // Call this only while _raising is 0.
    std::erase_if(_entries, [](const Entry& e) { return e.removed; });
    _dirty = false;
}

}  // namespace lootvale::platform
