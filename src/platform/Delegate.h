/*
 * Holds one callable of unknown type as a small buffer plus a pointer to a static function table
 * made for that type. The converting constructor chooses between two tables: one treats the buffer
 * as the object itself, the other as a pointer to an object on the heap. Calls, copies, moves and
 * destruction all go through the chosen table, so the rest of the class never asks which form it
 * holds. A null table pointer means the delegate is empty, and the buffer then has no meaning.
 */
#pragma once
// A copyable callable like std::function, with room for 48 bytes of captures in place, so the
// usual handlers (an object and a member function, a lambda holding a few pointers) never touch
// the heap when stored, copied or called. Larger callables go to the heap.

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace lootvale::platform {

template <class Signature>
class Delegate;

template <class R, class... Args>
class Delegate<R(Args...)> {
public:
    static constexpr size_t kInlineSize = 48;

    Delegate() = default;
    Delegate(std::nullptr_t) {}

    // Excluding Delegate itself keeps a copy from a non-const delegate on the copy constructor
    // instead of wrapping one delegate in another. The test uses D& because the stored copy is
    // called as an lvalue.
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, Delegate> && std::is_invocable_r_v<R, D&, Args...>>>
    Delegate(F&& f) {
        if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D> || IsStdFunction<D>::value) {
            if (!f) return;  // an empty function or null pointer makes an empty delegate
        }
        if constexpr (FitsInline<D>()) {
            ::new (static_cast<void*>(_storage)) D(std::forward<F>(f));
            _ops = &InlineOps<D>::ops;
        } else {
            *reinterpret_cast<D**>(_storage) = new D(std::forward<F>(f));
            _ops = &HeapOps<D>::ops;
        }
    }

    Delegate(const Delegate& o) : _ops(o._ops) {
        if (_ops) _ops->copy(_storage, o._storage);
    }
    Delegate(Delegate&& o) noexcept : _ops(o._ops) {
        if (_ops) {
            // The table's move also ends the source object's life, so the source must be marked
            // empty; otherwise its destructor would destroy that object a second time.
            _ops->move(_storage, o._storage);
            o._ops = nullptr;
        }
    }
    Delegate& operator=(const Delegate& o) {
        if (this != &o) {
            // Copying into a temporary first means that a copy that throws leaves the current
            // callable in place; the move that follows cannot throw.
            Delegate copy(o);
            *this = std::move(copy);
        }
        return *this;
    }
    Delegate& operator=(Delegate&& o) noexcept {
        if (this != &o) {
            Reset();
            if (o._ops) {
                _ops = o._ops;
                _ops->move(_storage, o._storage);
                o._ops = nullptr;
            }
        }
        return *this;
    }
    ~Delegate() { Reset(); }

    explicit operator bool() const { return _ops != nullptr; }
    // Whether the callable lives in place (for tests of the no-allocation promise).
    bool StoredInline() const { return _ops && _ops->inlineStored; }

    // A const delegate still calls its callable as non-const, so a mutable lambda keeps its
    // changed state between calls. Calling an empty delegate throws std::bad_function_call.
    R operator()(Args... args) const {
        if (!_ops) throw std::bad_function_call();
        return _ops->call(const_cast<unsigned char*>(_storage), std::forward<Args>(args)...);
    }

private:
    struct Ops {
        R (*call)(void* storage, Args&&... args);
        void (*copy)(void* to, const void* from);
        void (*move)(void* to, void* from);  // leaves `from` destroyed
        void (*destroy)(void* storage);
        bool inlineStored;
    };

    template <class T>
    struct IsStdFunction : std::false_type {};
    template <class S>
    struct IsStdFunction<std::function<S>> : std::true_type {};

    // Calls f, dropping its result when the delegate returns nothing.
    template <class Result, class F>
    static Result Invoke(F& f, Args&&... args) {
        if constexpr (std::is_void_v<Result>)
            std::invoke(f, std::forward<Args>(args)...);
        else
            return std::invoke(f, std::forward<Args>(args)...);
    }

    // The nothrow-move condition backs the noexcept move operations above, since an inline object
    // is really moved there. A lambda holding six 8-byte pointers takes 48 bytes and stays in
    // place; a seventh makes 56 and sends it to the heap.
    template <class D>
    static constexpr bool FitsInline() {
        return sizeof(D) <= kInlineSize && alignof(D) <= alignof(std::max_align_t) &&
               std::is_nothrow_move_constructible_v<D>;
    }

    template <class D>
    struct InlineOps {
        static D& Get(void* s) { return *std::launder(reinterpret_cast<D*>(s)); }
        static R Call(void* s, Args&&... args) { return Invoke<R>(Get(s), std::forward<Args>(args)...); }
        static void Copy(void* to, const void* from) {
            ::new (to) D(*std::launder(reinterpret_cast<const D*>(from)));
        }
        static void Move(void* to, void* from) {
            ::new (to) D(std::move(Get(from)));
            Get(from).~D();
        }
        static void Destroy(void* s) { Get(s).~D(); }
        static constexpr Ops ops{&Call, &Copy, &Move, &Destroy, true};
    };

    template <class D>
    struct HeapOps {
        static D*& Get(void* s) { return *reinterpret_cast<D**>(s); }
        static R Call(void* s, Args&&... args) { return Invoke<R>(*Get(s), std::forward<Args>(args)...); }
        static void Copy(void* to, const void* from) {
            *reinterpret_cast<D**>(to) = new D(**reinterpret_cast<D* const*>(from));
        }
        static void Move(void* to, void* from) {
            *reinterpret_cast<D**>(to) = Get(from);
            // Only the pointer changes hands, so moving a heap callable neither allocates nor runs
            // its move constructor.
            Get(from) = nullptr;
        }
        static void Destroy(void* s) { delete Get(s); }
        static constexpr Ops ops{&Call, &Copy, &Move, &Destroy, false};
    };

    void Reset() {
        if (_ops) {
            _ops->destroy(_storage);
            _ops = nullptr;
        }
    }

    alignas(std::max_align_t) unsigned char _storage[kInlineSize];
    const Ops* _ops = nullptr;
};

}  // namespace lootvale::platform
