// Heartbeats on a manual clock: beats, the time-out after four unanswered beats (logged once per
// episode), answers that restart the count, and the battle watch's reconnect of a dropped link.
#include "common/LogCapture.h"
#include "net/HeartBeatBase.h"
#include "net/battle/BattleConnection.h"
#include "net/battle/BattleParts.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Counts beats and time-outs.
class CountingBeat : public NetDriver::HeartBeatBase {
public:
    using HeartBeatBase::HeartBeatBase;
    int beats = 0;
    int timeouts = 0;

protected:
    void _SendHeartBeat() override {
        HeartBeatBase::_SendHeartBeat();
        ++beats;
    }
    void _OnTimeout() override { ++timeouts; }
};

TEST(HeartBeatTest, FourBeatsThenTheTimeOutAtEveryUpdateUntilAnAnswer) {
    CountingBeat beat(nullptr);
    beat.Init(5.0f, 1.0f);
    beat.OnUpdate(0.25f);
    EXPECT_EQ(beat.beats, 0);  // not started
    beat.Start();
    // Beats at 0, 1, 2 and 3 s; from 4 s on the time-out at every update.
    struct Step {
        float dt;
        int beats, timeouts;
    };
    const Step steps[] = {{0.25f, 1, 0}, {0.5f, 1, 0}, {0.5f, 2, 0},  {1.0f, 3, 0},
                          {1.0f, 4, 0},  {1.0f, 4, 1}, {0.25f, 4, 2}, {0.25f, 4, 3}};
    for (const Step& s : steps) {
        beat.OnUpdate(s.dt);
        EXPECT_EQ(beat.beats, s.beats);
        EXPECT_EQ(beat.timeouts, s.timeouts);
    }
    // An answer: the next beat comes `interval` later, and the count starts again.
    beat.OnHeartBeatRecv(0);
    EXPECT_EQ(beat.CurRetryTimes(), 0);
    beat.OnUpdate(4.75f);
    EXPECT_EQ(beat.beats, 4);
    beat.OnUpdate(0.5f);
    EXPECT_EQ(beat.beats, 5);
    beat.Stop();
    beat.OnUpdate(10.0f);
    EXPECT_EQ(beat.beats, 5);
    EXPECT_EQ(beat.timeouts, 3);
}

TEST(HeartBeatTest, AnAnswerFromAnotherThreadRestartsTheCount) {
    CountingBeat beat(nullptr);
    beat.Init(1.0f, 1.0f);
    beat.Start();
    for (int i = 0; i < 4; ++i) beat.OnUpdate(1.0f);
    EXPECT_EQ(beat.CurRetryTimes(), 4);
    std::thread network([&] { beat.OnHeartBeatRecv(0); });
    network.join();
    EXPECT_EQ(beat.CurRetryTimes(), 0);
    EXPECT_FLOAT_EQ(beat.RemainTime(), 1.0f);
    for (int i = 0; i < 4; ++i) beat.OnUpdate(1.0f);
    EXPECT_EQ(beat.timeouts, 0);  // four more beats first
    beat.OnUpdate(1.0f);
    EXPECT_EQ(beat.timeouts, 1);
}

TEST(HeartBeatTest, TheBattleWatchLogsOnceAndReconnectsOnlyADroppedLink) {
    NetDriver::RegisterBattleParts();
    NetDriver::BattleConnection conn;
    conn.socket = NetDriver::SocketRegistry::Create("NetDriver.RakNetUDP");  // never connected
    NetDriver::BattleSyncBeat& beat = *static_cast<NetDriver::BattleSyncBeat*>(
        (conn.heartbeat = std::make_unique<NetDriver::BattleSyncBeat>(&conn)).get());
    beat.Init(1.0f, 1.0f);
    beat.Start();
    conn.reconnectCount = 3;
    Testing::LogCapture logs;
    for (int i = 0; i < 4; ++i) beat.OnUpdate(1.0f);  // the first four expiries only re-arm
    EXPECT_EQ(conn.State(), NetDriver::ConnectionState::Idle);
    beat.OnUpdate(1.0f);
    EXPECT_EQ(conn.State(), NetDriver::ConnectionState::Reconnect);
    EXPECT_EQ(conn.reconnectCount.load(), 0);  // a fresh series of attempts
    for (int i = 0; i < 10; ++i) beat.OnUpdate(0.1f);
    EXPECT_EQ(logs.Texts(Host::LogType::Warning), (std::vector<std::string>{"BattleSyncBeat _OnTimeout"}));
    // Without a transport the watch also reconnects, and an answer starts a new episode.
    beat.OnHeartBeatRecv(0);
    for (int i = 0; i < 6; ++i) beat.OnUpdate(1.0f);
    EXPECT_EQ(logs.Count(Host::LogType::Warning), 2);
}

}  // namespace
