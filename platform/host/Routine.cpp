/*
 * Records what a coroutine waits for at each co_await and decides when that wait is over. The
 * await_transform overloads store the kind of wait and the earliest frame in the promise; Ready
 * compares them with Time, and the caller then calls Resume.
 */
#include "host/Routine.h"

#include "host/Debug.h"
#include "host/Time.h"

#include <string>

namespace Host {

void Routine::promise_type::unhandled_exception() {
    wait = RoutineWait::None;
    try {
        // Rethrown to tell standard exceptions from others; nothing leaves this handler, so the
        // coroutine goes on to its final suspend and counts as done.
        throw;
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Routine failed: ") + e.what());
    } catch (...) {
        Debug::LogError("Routine failed: unknown exception");
    }
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
    wait = RoutineWait::NextFrame;
    readyFrame = Time::frameCount() + 1;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(EndOfFrame) {
    wait = RoutineWait::EndOfFrame;
    // Awaited during the end-of-frame pass itself, it waits for the end of the next frame.
    readyFrame = Time::frameCount() + (Time::phase() == FramePhase::EndOfFrame ? 1 : 0);
    return {};
}

std::suspend_always Routine::promise_type::await_transform(Seconds s) {
    wait = RoutineWait::Seconds;
    // Even Seconds{0} waits a frame: awaited in frame 7, it is ready from frame 8.
    readyFrame = Time::frameCount() + 1;
    readyTime = Time::time() + static_cast<double>(s.value);
    return {};
}

std::suspend_always Routine::promise_type::await_transform(Until u) {
    wait = RoutineWait::Until;
    readyFrame = Time::frameCount() + 1;
    condition = std::move(u.condition);
    return {};
}

bool Routine::Ready(bool endOfFramePass) const {
    if (Done()) return false;
    const promise_type& p = handle_.promise();
    const std::uint64_t frame = Time::frameCount();
    switch (p.wait) {
        // Before its first co_await a routine is never ready, so its starter must resume it
        // directly.
        case RoutineWait::None: return false;
        case RoutineWait::EndOfFrame: return endOfFramePass && frame >= p.readyFrame;
        case RoutineWait::NextFrame: return !endOfFramePass && frame >= p.readyFrame;
        case RoutineWait::Seconds: return !endOfFramePass && frame >= p.readyFrame && Time::time() >= p.readyTime;
        // The condition runs only once the frame is reached; an empty one counts as true.
        case RoutineWait::Until: return !endOfFramePass && frame >= p.readyFrame && (!p.condition || p.condition());
    }
    return false;
}

}  // namespace Host
