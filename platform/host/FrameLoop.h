#pragma once
// The engine's frame loop over the current scene. One frame:
//   time moves from the clock; Start of new behaviours; Update; routines whose wait ended;
//   LateUpdate; end-of-frame routines; destroyed objects retire.
#include "host/Time.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace Host {

class FrameLoop {
public:
    explicit FrameLoop(std::unique_ptr<Clock> clock);
    // Frees every scene object that is left.
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    void RunFrame();
    // Frames until the application is asked to quit, or `maxFrames` of them when that is positive;
    // with a real clock, frames are spaced to at most `targetFrameRate` per second (0: the
    // application's target frame rate, read each frame). Then Quit().
    void Run(std::int64_t maxFrames, int targetFrameRate = 0);
    // Called by Run after each frame with the number of frames run so far (drawing, events).
    void SetAfterFrame(std::function<void(std::int64_t)> afterFrame) { afterFrame_ = std::move(afterFrame); }
    // With a stepped clock: advances it by its step before each of `frames` frames.
    void Step(int frames = 1);

    // The application goes to (true) or comes back from (false) the background.
    void SetPaused(bool paused);
    bool paused() const { return paused_; }
    // OnApplicationQuit on every behaviour, once; then the scene is cleared.
    void Quit();

    Clock& clock() { return *clock_; }

private:
    std::unique_ptr<Clock> clock_;
    double lastFrameTime_ = 0.0;
    bool paused_ = false;
    bool quit_ = false;
    std::function<void(std::int64_t)> afterFrame_;
};

}  // namespace Host
