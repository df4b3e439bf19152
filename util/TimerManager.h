#pragma once
// One-shot delayed callbacks on the main thread. The clock is the sum of the frame times handed to
// Tick, so timers stand still while nothing ticks the manager. A timer set for t seconds at clock c
// fires in the first Tick whose new clock exceeds c + t (strictly). Expired timers fire in list
// order; a removal moves the last timer into the freed position, which the walk examines next.
#include "util/Delegate.h"
#include "util/TPooledList.h"

#include <any>
#include <memory>
#include <vector>

namespace Util {

// One pending timer. Exactly one of the two callbacks is set.
struct TimerData {
    bool bLoop = false;  // every timer is one-shot
    // The clock value after which the timer fires. Seconds in double precision: a float clock
    // stops resolving frame-sized delays after a few days of uptime.
    double expireTime = 0.0;
    Act<> callback;
    Delegate<void(const std::any&)> callback1;
    std::any param;  // the argument of callback1
};

class TimerManager {
public:
    TimerManager();
    TimerManager(const TimerManager&) = delete;
    TimerManager& operator=(const TimerManager&) = delete;

    // Advances the clock and fires every expired timer, including ones that callbacks set during
    // this walk once they have expired. A callback's exception is logged and the walk goes on.
    void Tick(float deltaSeconds);

    // The same callback may be pending several times.
    void SetTimer(float time, Act<> callback);
    void SetTimer(float time, Delegate<void(const std::any&)> callback, std::any param);

    // Removes the first pending timer, in list order, whose no-argument callback equals
    // `callback`; timers set with an argument never match. Nothing for a null callback.
    void ClearTimer(const Act<>& callback);

    // The clock in seconds: 0 at construction, raised by every Tick.
    double InternalTime() const { return internalTime_; }
    // The pending timers in list order (the records stay owned by the manager).
    const TPooledList<TimerData*>& Timers() const { return timers_; }
    // The timer whose callback is running, during Tick; else null.
    const TimerData* CurExecutingTimer() const { return curExecutingTimer_; }

private:
    TimerData* Acquire(float time);
    void Recycle(TimerData* timer);

    double internalTime_ = 0.0;
    TPooledList<TimerData*> timers_;
    TimerData* curExecutingTimer_ = nullptr;
    // Every record ever made, and the ones not pending, reused so that a warmed-up manager sets
    // timers without allocating.
    std::vector<std::unique_ptr<TimerData>> records_;
    std::vector<TimerData*> free_;
};

}  // namespace Util
