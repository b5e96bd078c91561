#pragma once
// Weak handles: every cross-object reference reads as empty once its target is gone.
// A handle is a slot index plus a generation; the slot's generation moves on when the
// target dies, so a stale handle can never reach freed memory.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace lootvale::platform {

struct HandleId {
    uint32_t index = 0;  // 0 is the null slot
    uint32_t generation = 0;
    bool operator==(const HandleId&) const = default;
};

class HandleTable {
public:
    static HandleId Acquire();
    static void Release(HandleId id);
    // Every weak reference asks this on every use, so it reads a plain copy of the slot array's
    // place instead of going through the function-local static (its guard and an out-of-line call).
    static bool Alive(HandleId id) {
        return id.index != 0 && id.index < s_view.size && s_view.generations[id.index] == id.generation;
    }
    // Counts the handles released so far. A handle found alive when this read R is still alive
    // while it reads R, which lets a holder of many handles check them once per release instead
    // of reading each slot on every use.
    static uint64_t Releases() { return s_releases; }
    // Handles handed out and not yet released: one per live Trackable.
    static size_t Live() { return Slots().size() - 1 - FreeList().size(); }

private:
    // Zero until the first handle is handed out (so safe while statics are still being made):
    // nothing is alive before then. Set again whenever the slot array grows.
    struct View {
        const uint32_t* generations;
        size_t size;
    };
    static constinit inline View s_view{nullptr, 0};
    static constinit inline uint64_t s_releases = 0;

    static std::vector<uint32_t>& Slots();
    static std::vector<uint32_t>& FreeList();
};

// Base of everything a handle may point at (scene objects, components, data that dies with them).
class Trackable {
public:
    Trackable() : _handle(HandleTable::Acquire()) {}
    Trackable(const Trackable&) : _handle(HandleTable::Acquire()) {}
    Trackable& operator=(const Trackable&) { return *this; }
    virtual ~Trackable() { HandleTable::Release(_handle); }
    HandleId Handle() const { return _handle; }

private:
    HandleId _handle;
};

// Weak reference to T. T may be an interface that a Trackable implements: the handle is the
// owner's, the pointer is the interface's.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if constexpr (std::is_base_of_v<Trackable, T>) {
            if (target) {
                _ptr = target;
                _id = target->Handle();
            }
        } else {
            static_assert(std::is_polymorphic_v<T>, "Ref<T> needs a Trackable or a polymorphic interface");
            if (auto* owner = dynamic_cast<const Trackable*>(target)) {
                _ptr = target;
                _id = owner->Handle();
            }
        }
    }
    Ref(T* target, const Trackable* owner) : _ptr(owner ? target : nullptr), _id(owner ? owner->Handle() : HandleId{}) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : _ptr(other.Get()), _id(_ptr ? other.Id() : HandleId{}) {}

    T* Get() const { return HandleTable::Alive(_id) ? _ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    HandleId Id() const { return _id; }
    // The pointer as held, alive or not: for a caller that knows its target lives (see
    // HandleTable::Releases), and for prefetching.
    T* Unchecked() const { return _ptr; }
    void Reset() { *this = Ref(); }

    // Same target, alive or not.
    template <class U>
    bool operator==(const Ref<U>& o) const { return _id == o.Id(); }
    bool operator==(const T* p) const { return Get() == p; }

    // Same target seen as another type it implements; empty when it does not.
    template <class U>
    Ref<U> As() const {
        if (T* p = Get()) {
            if (auto* u = dynamic_cast<U*>(p)) return Ref<U>::FromRaw(u, _id);
        }
        return {};
    }
    static Ref FromRaw(T* ptr, HandleId id) {
        Ref r;
        r._ptr = ptr;
        r._id = ptr ? id : HandleId{};
        return r;
    }

private:
    T* _ptr = nullptr;
    HandleId _id{};
};

}  // namespace lootvale::platform
