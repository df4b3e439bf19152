#pragma once
// A connection's heartbeat: a countdown on the main thread that beats and waits for answers, and
// after `retryLimit` + 1 unanswered beats declares a time-out. The lobby's beats send a message;
// the battle's only watch for the server's frame ticks.
#include <atomic>

namespace NetDriver {

class Connection;

class HeartBeatBase {
public:
    static constexpr int DefaultRetryLimit = 3;

    explicit HeartBeatBase(Connection* connection) : context(connection) {}
    virtual ~HeartBeatBase() = default;

    // Main thread; the lobby's network thread reads the interval when an answer arrives.
    void Init(float intervalSeconds, float timeOutSeconds) {
        interval.store(intervalSeconds, std::memory_order_release);
        timeOut.store(timeOutSeconds, std::memory_order_release);
    }
    virtual void Start();
    virtual void Stop() { bStart.store(false, std::memory_order_release); }
    // Main thread: the countdown; each expiry beats or, past the retry limit, times out.
    void OnUpdate(float deltaSeconds);
    // An answer arrived; any thread (the lobby's come from a network thread).
    void OnHeartBeatRecv(int time);
    virtual void PostHeartBeatRecv(int) {}

    bool Started() const { return bStart.load(std::memory_order_acquire); }
    int CurRetryTimes() const { return curRetryTimes.load(std::memory_order_acquire); }
    float RemainTime() const { return remainTime.load(std::memory_order_acquire); }
    float Interval() const { return interval.load(std::memory_order_acquire); }
    float TimeOut() const { return timeOut.load(std::memory_order_acquire); }

    Connection* context;
    int retryLimit = DefaultRetryLimit;
    int ping = 0;  // carried, never written

protected:
    virtual void _OnTimeout() {}
    virtual void _SendHeartBeat() { remainTime.store(TimeOut(), std::memory_order_release); }
    // True once per episode of time-outs: the line is logged once, not at every tick.
    bool FirstTimeout();

    std::atomic<float> interval{0.0f};
    std::atomic<float> timeOut{0.0f};
    std::atomic<int> curRetryTimes{0};
    std::atomic<float> remainTime{0.0f};
    std::atomic<bool> bStart{false};

private:
    std::atomic<bool> timedOut_{false};
};

class LobbyHeartBeat : public HeartBeatBase {
public:
    using HeartBeatBase::HeartBeatBase;

protected:
    void _OnTimeout() override;
    void _SendHeartBeat() override;
};

class BattleSyncBeat : public HeartBeatBase {
public:
    using HeartBeatBase::HeartBeatBase;

protected:
    void _OnTimeout() override;
};

}  // namespace NetDriver
