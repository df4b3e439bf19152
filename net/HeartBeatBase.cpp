/*
 * Runs a countdown that each tick shortens; when it reaches zero the beat is sent, or a time-out
 * is handled once too many beats went unanswered. A beat sets the wait to TimeOut, while an answer
 * sets it to Interval and clears the retry count. The counters are atomics because answers may
 * come from another thread.
 */
#include "net/HeartBeatBase.h"

#include "engine/EngineLogger.h"
#include "net/Connection.h"
#include "net/codec/LobbyMsg.h"

namespace NetDriver {

void HeartBeatBase::Start() {
    curRetryTimes.store(0, std::memory_order_release);
    // Zero time left makes the first update beat at once.
    remainTime.store(0.0f, std::memory_order_release);
    timedOut_.store(false, std::memory_order_release);
    bStart.store(true, std::memory_order_release);
}

void HeartBeatBase::OnUpdate(float deltaSeconds) {
    if (!Started()) return;
    const float left = remainTime.load(std::memory_order_acquire) - deltaSeconds;
    remainTime.store(left, std::memory_order_release);
    if (left > 0.0f) return;
    // fetch_add returns the old count: with a limit of 3, expiries 0 to 3 beat and the fifth, n =
    // 4, times out.
    const int n = curRetryTimes.fetch_add(1, std::memory_order_acq_rel);
    if (n > retryLimit)
        _OnTimeout();
    else
        _SendHeartBeat();
}

void HeartBeatBase::OnHeartBeatRecv(int time) {
    curRetryTimes.store(0, std::memory_order_release);
    remainTime.store(Interval(), std::memory_order_release);
    timedOut_.store(false, std::memory_order_release);
    PostHeartBeatRecv(time);
}

bool HeartBeatBase::FirstTimeout() { return !timedOut_.exchange(true, std::memory_order_acq_rel); }

void LobbyHeartBeat::_OnTimeout() {
    if (!FirstTimeout()) return;
    Engine::EngineLogger::LogWarning("LobbyHeartBeat _OnTimeout");
    // Unanswered beats mean a dead path even while TCP still reports the link up.
    if (context) context->Reconnect();
}

void LobbyHeartBeat::_SendHeartBeat() {
    // Set before sending, so that a quick answer's Interval is not overwritten by the time-out.
    remainTime.store(TimeOut(), std::memory_order_release);
    if (context) context->SendMessage(GameMsg::LobbyMsg::HeartBeat, std::any{});
}

void BattleSyncBeat::_OnTimeout() {
    if (FirstTimeout()) Engine::EngineLogger::LogWarning("BattleSyncBeat _OnTimeout");
    if (!context) return;
    if (!context->socket || !context->socket->Isconnected(false)) {
        context->reconnectCount.store(0);
        context->Reconnect();
    }
}

}  // namespace NetDriver
