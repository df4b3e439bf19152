#pragma once
// The engine's clocks: the frame loop sets these once per frame; everything else reads them.
#include <cstdint>

namespace Host {

// Where the frame loop is; routines use it to decide which wait ends when.
enum class FramePhase { Idle, Update, EndOfFrame };

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the clock was made; never goes backwards.
    virtual double Now() = 0;
};

// The program's clock: monotonic wall time.
class RealClock final : public Clock {
public:
    RealClock();
    double Now() override;

private:
    std::int64_t start_;
};

// A clock that moves only when told: tests step it by a fixed amount per frame.
class SteppedClock final : public Clock {
public:
    explicit SteppedClock(double step = 1.0 / 60.0) : step_(step) {}
    double Now() override { return now_; }
    void Advance(double seconds) { now_ += seconds; }
    void AdvanceStep() { now_ += step_; }
    void SetStep(double seconds) { step_ = seconds; }
    double Step() const { return step_; }

private:
    double now_ = 0.0;
    double step_;
};

class Time {
public:
    // Seconds between the start of the previous frame and the start of this one (0 on the first).
    static float deltaTime() { return deltaTime_; }
    // Seconds of frame time since the loop started, as of the start of this frame.
    static double time() { return time_; }
    // Real seconds since the loop started, read from its clock now.
    static float realtimeSinceStartup();
    // Frames begun since the loop started; the first frame is 1.
    static std::uint64_t frameCount() { return frameCount_; }
    static FramePhase phase() { return phase_; }

private:
    friend class FrameLoop;
    inline static float deltaTime_ = 0.0f;
    inline static double time_ = 0.0;
    inline static std::uint64_t frameCount_ = 0;
    inline static FramePhase phase_ = FramePhase::Idle;
    inline static Clock* clock_ = nullptr;  // the running loop's clock; null outside a loop
};

}  // namespace Host
