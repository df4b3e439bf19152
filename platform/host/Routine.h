#pragma once
// Routines: C++20 coroutines run by a behaviour over frames.
//   Host::Routine Blink() { for (;;) { co_await Host::Seconds{0.5f}; ... co_await Host::NextFrame{}; } }
//   behaviour->StartRoutine(Blink());   // the first step runs inside this call
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace Host {

// Resumes in the update pass of the next frame.
struct NextFrame {};
// Resumes when the current frame ends (after every update and late update).
struct EndOfFrame {};
// Resumes in the first update pass at which this many seconds of frame time have passed.
struct Seconds {
    float value;
};
// Resumes in the first update pass, from the next frame on, at which the condition holds.
struct Until {
    std::function<bool()> condition;
};

enum class RoutineWait { None, NextFrame, EndOfFrame, Seconds, Until };

class Routine {
public:
    struct promise_type {
        RoutineWait wait = RoutineWait::None;
        std::uint64_t readyFrame = 0;
        double readyTime = 0.0;
        std::function<bool()> condition;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        // A failing routine is logged and ends; the frame goes on.
        void unhandled_exception();

        std::suspend_always await_transform(NextFrame);
        std::suspend_always await_transform(EndOfFrame);
        std::suspend_always await_transform(Seconds s);
        std::suspend_always await_transform(Until u);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const { return !handle_ || handle_.done(); }
    // Whether its wait has ended in the given phase of the current frame.
    bool Ready(bool endOfFramePass) const;
    void Resume() {
        if (!Done()) handle_.resume();
    }

private:
    explicit Routine(Handle h) : handle_(h) {}
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

}  // namespace Host
