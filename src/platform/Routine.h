#pragma once
// Timed routines: C++20 coroutines owned by a component. A routine runs at once up to its first
// wait; waits are on game time unless they say real time; a wait of 0 seconds waits one frame.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace lootvale::platform {

struct WaitSeconds {
    float seconds;
};
struct WaitRealSeconds {
    float seconds;
};
struct NextFrame {};
// Waits for as long as the condition holds (checked once per frame, from the next frame on).
struct WaitWhile {
    std::function<bool()> condition;
};
struct WaitUntil {
    std::function<bool()> condition;
};

class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(uint64_t id) : _id(id) {}
    uint64_t Id() const { return _id; }
    explicit operator bool() const { return _id != 0; }
    bool operator==(const RoutineHandle&) const = default;

private:
    uint64_t _id = 0;
};

class Routine;

namespace detail {
enum class WaitKind { None, Frame, Seconds, RealSeconds, While, Until, Child };

struct RoutinePromise {
    WaitKind wait = WaitKind::None;
    double until = 0;
    uint64_t postedFrame = 0;
    std::function<bool()> condition;
    uint64_t child = 0;
    // A pending child routine, started by the scheduler when this one suspends on it.
    std::coroutine_handle<RoutinePromise> childToStart;

    Routine get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    std::suspend_always await_transform(WaitSeconds w);
    std::suspend_always await_transform(WaitRealSeconds w);
    std::suspend_always await_transform(NextFrame);
    std::suspend_always await_transform(WaitWhile w);
    std::suspend_always await_transform(WaitUntil w);
    std::suspend_always await_transform(Routine&& sub);
};
}  // namespace detail

// The return type of a routine function: `Routine Blink() { co_await WaitSeconds{0.5f}; }`.
class Routine {
public:
    using promise_type = detail::RoutinePromise;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : _h(h) {}
    Routine(Routine&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (_h) _h.destroy();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (_h) _h.destroy();
    }
    Handle Release() { return std::exchange(_h, {}); }

private:
    Handle _h;
};

}  // namespace lootvale::platform
