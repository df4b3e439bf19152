#include "util/TimerManager.h"

#include "engine/EngineLogger.h"

#include <exception>
#include <string>
#include <utility>

namespace Util {

TimerManager::TimerManager() : timers_(16) {}

void TimerManager::Tick(float deltaSeconds) {
    internalTime_ += static_cast<double>(deltaSeconds);
    // The count is re-read at every step, so timers set by a callback join this walk.
    for (int i = 0; i < timers_.size();) {
        TimerData* timer = timers_.buffer[static_cast<std::size_t>(i)];
        if (!(internalTime_ > timer->expireTime)) {
            ++i;
            continue;
        }
        curExecutingTimer_ = timer;
        try {
            if (timer->callback1)
                timer->callback1(timer->param);
            else if (timer->callback)
                timer->callback();
            else
                Engine::EngineLogger::LogError(
                    "TimerManager:Tick Object reference not set to an instance of an object.");
        } catch (const std::exception& e) {
            Engine::EngineLogger::LogError(std::string("TimerManager:Tick ") + e.what());
        } catch (...) {
            Engine::EngineLogger::LogError("TimerManager:Tick unknown exception");
        }
        // A callback that cleared its own timer has already taken it off the list (and reset
        // curExecutingTimer); either way the record is free only now that its callback returned.
        if (curExecutingTimer_ == timer) timers_.Remove(timer);
        Recycle(timer);
        // Position i now holds the timer that was last, or lies past the end: examine it again.
    }
    curExecutingTimer_ = nullptr;
}

void TimerManager::SetTimer(float time, Act<> callback) { Acquire(time)->callback = std::move(callback); }

void TimerManager::SetTimer(float time, Delegate<void(const std::any&)> callback, std::any param) {
    TimerData* timer = Acquire(time);
    timer->callback1 = std::move(callback);
    timer->param = std::move(param);
}

void TimerManager::ClearTimer(const Act<>& callback) {
    if (!callback) return;
    for (int i = 0; i < timers_.size(); ++i) {
        TimerData* timer = timers_.buffer[static_cast<std::size_t>(i)];
        if (!(timer->callback == callback)) continue;
        timers_.RemoveAt(i);
        if (timer == curExecutingTimer_)
            curExecutingTimer_ = nullptr;  // its callback is still running; Tick recycles it
        else
            Recycle(timer);
        return;
    }
}

TimerData* TimerManager::Acquire(float time) {
    TimerData* timer;
    if (free_.empty()) {
        records_.push_back(std::make_unique<TimerData>());
        free_.reserve(records_.size());  // so that recycling never allocates
        timer = records_.back().get();
    } else {
        timer = free_.back();
        free_.pop_back();
    }
    timer->expireTime = internalTime_ + static_cast<double>(time);
    timers_.Add(timer);
    return timer;
}

void TimerManager::Recycle(TimerData* timer) {
    // Drop the callbacks and the argument now: the manager holds them only while pending.
    timer->callback = nullptr;
    timer->callback1 = nullptr;
    timer->param.reset();
    free_.push_back(timer);
}

}  // namespace Util
