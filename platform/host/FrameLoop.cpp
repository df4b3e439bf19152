/*
 * Drives the behaviours of the current scene through their hooks, frame after frame, and publishes
 * the frame's time and phase through the static members of Time. Run or Step calls RunFrame, which
 * makes a separate pass over the scene for each stage, so that the Start calls of a frame come
 * before its first Update. Quit ends the loop for good: afterwards RunFrame returns at once.
 */
#include "host/FrameLoop.h"

#include "host/Application.h"
#include "host/Behaviour.h"
#include "host/Debug.h"
#include "host/GameObject.h"
#include "host/Scene.h"

#include <chrono>
#include <exception>
#include <string>
#include <thread>

namespace Host {
namespace {

// The engine logs what a hook throws and goes on with the next behaviour; the thrower's own
// remaining work for that frame is skipped.
template <class F>
void Guarded(const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Debug::LogError(std::string(hook) + " failed: " + e.what());
    } catch (...) {
        Debug::LogError(std::string(hook) + " failed: unknown exception");
    }
}

}  // namespace

FrameLoop::FrameLoop(std::unique_ptr<Clock> clock) : clock_(std::move(clock)) {
    Time::clock_ = clock_.get();
    Time::deltaTime_ = 0.0f;
    Time::time_ = 0.0;
    Time::frameCount_ = 0;
    Time::phase_ = FramePhase::Idle;
    lastFrameTime_ = clock_->Now();
}

// The scene goes first, while Time still points at the clock; the clock itself is freed after this
// body.
FrameLoop::~FrameLoop() {
    Scene::Current().Clear();
    Time::clock_ = nullptr;
    Time::phase_ = FramePhase::Idle;
}

void FrameLoop::RunFrame() {
    if (quit_) return;
    const double now = clock_->Now();
    // The first frame has no predecessor and gets a delta of 0, so time spent loading before it is
    // not counted.
    const double delta = Time::frameCount_ == 0 ? 0.0 : now - lastFrameTime_;
    lastFrameTime_ = now;
    Time::deltaTime_ = static_cast<float>(delta);
    Time::time_ += delta;
    ++Time::frameCount_;

    Scene& scene = Scene::Current();
    Time::phase_ = FramePhase::Update;
    scene.ForEachBehaviour([](Behaviour& b) {
        if (!b.started_ && b.awoken_ && b.isActiveAndEnabled()) {
            // Set before the call, so a Start that throws is not called again next frame, though
            // Update still follows.
            b.started_ = true;
            Guarded("Start", [&b] { b.Start(); });
        }
    });
    scene.ForEachBehaviour([](Behaviour& b) {
        if (b.started_ && b.isActiveAndEnabled()) Guarded("Update", [&b] { b.Update(); });
    });
    scene.ForEachBehaviour([](Behaviour& b) {
        if (b.isActiveAndEnabled()) b.ResumeRoutines(false);
    });
    scene.ForEachBehaviour([](Behaviour& b) {
        if (b.started_ && b.isActiveAndEnabled()) Guarded("LateUpdate", [&b] { b.LateUpdate(); });
    });
    Time::phase_ = FramePhase::EndOfFrame;
    scene.ForEachBehaviour([](Behaviour& b) {
        if (b.isActiveAndEnabled()) b.ResumeRoutines(true);
    });
    Time::phase_ = FramePhase::Idle;
    scene.RetireDestroyed();
}

void FrameLoop::Run(std::int64_t maxFrames, int targetFrameRate) {
    const bool stepped = dynamic_cast<SteppedClock*>(clock_.get()) != nullptr;
    for (std::int64_t n = 0; !Application::IsQuitRequested() && (maxFrames <= 0 || n < maxFrames); ++n) {
        if (stepped) {
            Step(1);
            if (afterFrame_) afterFrame_(n + 1);
            continue;
        }
        const double start = clock_->Now();
        RunFrame();
        if (afterFrame_) afterFrame_(n + 1);
        const int rate = targetFrameRate > 0 ? targetFrameRate : Application::targetFrameRate();
        const double minFrame = rate > 0 ? 1.0 / rate : 0.0;
        // At a rate of 50 a frame may take 0.02 s; if the work and the after-frame callback took
        // 0.005 s, the thread sleeps 0.015 s. A late frame gives a negative value and no sleep.
        const double spare = minFrame - (clock_->Now() - start);
        if (spare > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(spare));
    }
    Quit();
}

void FrameLoop::Step(int frames) {
    auto* stepped = dynamic_cast<SteppedClock*>(clock_.get());
    for (int i = 0; i < frames; ++i) {
        if (stepped) stepped->AdvanceStep();
        RunFrame();
    }
}

void FrameLoop::SetPaused(bool paused) {
    // A repeated value is dropped, so behaviours hear only real changes.
    if (quit_ || paused == paused_) return;
    paused_ = paused;
    Scene::Current().ForEachBehaviour([paused](Behaviour& b) {
        if (b.awoken_ && b.isActiveAndEnabled())
            Guarded("OnApplicationPause", [&b, paused] { b.OnApplicationPause(paused); });
    });
}

void FrameLoop::Quit() {
    if (quit_) return;
    // Set first, so that a hook which calls Quit again returns at once instead of starting a
    // second round. Inactive behaviours are told too, as long as they have awoken.
    quit_ = true;
    Scene::Current().ForEachBehaviour([](Behaviour& b) {
        if (b.awoken_) Guarded("OnApplicationQuit", [&b] { b.OnApplicationQuit(); });
    });
    Scene::Current().Clear();
}

}  // namespace Host
