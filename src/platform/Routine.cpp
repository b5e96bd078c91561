/*
 * Turns each co_await in a routine into a record on its promise: the kind of wait, what ends it
 * and the frame it was posted in. Nothing here resumes a coroutine; these awaits always suspend,
 * and the scheduler works from the record.
 */
#include "platform/Routine.h"

#include "platform/Log.h"
#include "platform/World.h"

namespace lootvale::platform::detail {

Routine RoutinePromise::get_return_object() { return Routine(Routine::Handle::from_promise(*this)); }

void RoutinePromise::unhandled_exception() {
    try {
        // Rethrown only so the handlers can sort it by type; the exception stops here and just
        // this routine ends.
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("A routine ended with an exception: ") + e.what());
    } catch (...) {
        Log::Error("A routine ended with an unknown exception");
    }
}

namespace {
uint64_t Frame() { return World::Current().Clock().frameCount; }
}  // namespace

std::suspend_always RoutinePromise::await_transform(WaitSeconds w) {
    wait = WaitKind::Seconds;
    // At game time 10.0 a wait of 0.5 ends at 10.5.
    until = World::Current().Clock().time + w.seconds;
    postedFrame = Frame();
    return {};
}

std::suspend_always RoutinePromise::await_transform(WaitRealSeconds w) {
    wait = WaitKind::RealSeconds;
    until = World::Current().Clock().unscaledTime + w.seconds;
    postedFrame = Frame();
    return {};
}

std::suspend_always RoutinePromise::await_transform(NextFrame) {
    wait = WaitKind::Frame;
    postedFrame = Frame();
    return {};
}

std::suspend_always RoutinePromise::await_transform(WaitWhile w) {
    wait = WaitKind::While;
    condition = std::move(w.condition);
    postedFrame = Frame();
    return {};
}

std::suspend_always RoutinePromise::await_transform(WaitUntil w) {
    wait = WaitKind::Until;
    condition = std::move(w.condition);
    postedFrame = Frame();
    return {};
}

std::suspend_always RoutinePromise::await_transform(Routine&& sub) {
    wait = WaitKind::Child;
    // Release empties the temporary Routine, whose destructor would otherwise destroy the child
    // before it starts.
    childToStart = sub.Release();
    child = 0;
    postedFrame = Frame();
    return {};
}

}  // namespace lootvale::platform::detail
