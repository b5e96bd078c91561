#pragma once
// Multicast events: handlers run in the order they were added; an event without handlers is
// not raised; a handler may remove itself (or others) while the event is being raised.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Delegate.h"
#include "platform/Handle.h"

namespace lootvale::platform {

class Connection;

namespace detail {
struct EventBase {
    virtual ~EventBase() = default;
    virtual void Disconnect(uint64_t id) = 0;
    std::shared_ptr<EventBase*> self = std::make_shared<EventBase*>(this);
};
}  // namespace detail

// Disconnects its handler when destroyed or reset; safe if the event died first.
class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<detail::EventBase*> event, uint64_t id) : _event(std::move(event)), _id(id) {}
    Connection(Connection&& o) noexcept : _event(std::move(o._event)), _id(std::exchange(o._id, 0)) {}
    Connection& operator=(Connection&& o) noexcept {
        if (this != &o) {
            Disconnect();
            _event = std::move(o._event);
            _id = std::exchange(o._id, 0);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Disconnect(); }
    void Disconnect() {
        if (_id == 0) return;
        if (auto e = _event.lock()) (*e)->Disconnect(_id);
        _id = 0;
    }
    bool Connected() const { return _id != 0 && !_event.expired(); }
    // Leave the handler installed for the event's lifetime.
    void Release() { _id = 0; }

private:
    std::weak_ptr<detail::EventBase*> _event;
    uint64_t _id = 0;
};

template <class... Args>
class Event : public detail::EventBase {
public:
    // Captures up to Delegate::kInlineSize bytes are kept in place: adding, raising and removing a
    // member-function handler or a small lambda allocates nothing beyond the handler list itself.
    using Handler = Delegate<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Adds a handler; it stays until the returned connection is dropped or Remove is called.
    [[nodiscard]] Connection Connect(Handler handler) { return Connection(self, AddEntry(std::move(handler), {}, nullptr)); }

    // Adds a handler that lives as long as `owner`: once the owner is gone it is skipped and dropped.
    uint64_t Add(Handler handler, const Trackable* owner = nullptr) {
        return AddEntry(std::move(handler), owner ? owner->Handle() : HandleId{}, owner);
    }

    // Adds a member-function handler that Remove(obj, method) can take off again.
    template <class T>
    void Add(T* obj, void (T::*method)(Args...)) {
        uint64_t id = Add([obj, method](Args... a) { (obj->*method)(a...); }, dynamic_cast<const Trackable*>(obj));
        _entries.back().key = obj;
        _entries.back().method = MethodKey(method);
        (void)id;
    }
    template <class T>
    void Remove(T* obj, void (T::*method)(Args...)) {
        auto key = MethodKey(method);
        for (auto& e : _entries) {
            if (!e.removed && e.key == obj && e.method == key) {
                Drop(e);
                break;
            }
        }
    }
    void Remove(uint64_t id) { Disconnect(id); }

    void Disconnect(uint64_t id) override {
        for (auto& e : _entries) {
            if (e.id == id && !e.removed) {
                Drop(e);
                return;
            }
        }
    }

    size_t Count() const { return _live; }
    bool Empty() const { return _live == 0; }
    void Clear() {
        for (auto& e : _entries) e.removed = true;
        _live = 0;
        _dirty = true;
        if (_raising == 0) Compact();
    }

    // Raises the event; handlers added during the raise wait for the next one.
    void Invoke(Args... args) {
        if (_live == 0) return;
        ++_raising;
        const size_t n = _entries.size();
        for (size_t i = 0; i < n; ++i) {
            if (_entries[i].removed) continue;
            if (_entries[i].owned && !HandleTable::Alive(_entries[i].owner)) {
                Drop(_entries[i]);
                continue;
            }
            // Copy (in place, no allocation for small handlers): the handler may add entries and
            // reallocate the list.
            Handler h = _entries[i].fn;
            h(args...);
        }
        if (--_raising == 0 && _dirty) Compact();
    }
    void operator()(Args... args) { Invoke(args...); }

private:
    using MethodBytes = std::array<unsigned char, 2 * sizeof(void*)>;
    struct Entry {
        uint64_t id;
        Handler fn;
        HandleId owner;
        bool owned;
        bool removed;
        const void* key;
        MethodBytes method;
    };

    // Member-function pointers have no order or hash; their bytes identify them.
    template <class M>
    static MethodBytes MethodKey(M m) {
        static_assert(sizeof(M) <= sizeof(MethodBytes));
        MethodBytes k{};
        std::memcpy(k.data(), &m, sizeof(M));
        return k;
    }

    uint64_t AddEntry(Handler fn, HandleId owner, const Trackable* ownerPtr) {
        uint64_t id = ++_nextId;
        _entries.push_back(Entry{id, std::move(fn), owner, ownerPtr != nullptr, false, nullptr, {}});
        ++_live;
        return id;
    }
    void Drop(Entry& e) {
        if (e.removed) return;
        e.removed = true;
        --_live;
        _dirty = true;
        if (_raising == 0) Compact();
    }
    void Compact() {
        std::erase_if(_entries, [](const Entry& e) { return e.removed; });
        _dirty = false;
    }

    std::vector<Entry> _entries;
    uint64_t _nextId = 0;
    size_t _live = 0;
    int _raising = 0;
    bool _dirty = false;
};

}  // namespace lootvale::platform
