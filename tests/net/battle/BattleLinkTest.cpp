// The battle link end to end on loopback: the client's connection, handler, receivers and the real
// transport of libHalvex.so against the battle test server of tests/peers, started here on a free
// port. The battle scene is not built here: a recording game mode stands in for its calls.
#include "battle/data/BattleDataMgr.h"
#include "common/BattleServerProcess.h"
#include "common/BattleServerRejoin.h"
#include "common/LogCapture.h"
#include "common/NetFixture.h"
#include "common/RaknetClient.h"
#include "net/battle/BattleLinkPort.h"
#include "net/codec/ProtoReader.h"
#include "net/messages/BaseStructSend.h"
#include "net/messages/BattleFrame.h"
#include "net/messages/BattleMsg.h"
#include "net/messages/MsgAction.h"
#include "net/messages/MsgBattleOpt.h"
#include "net/messages/MsgLoginBSRate.h"
#include "net/messages/MsgPvpInsEnd.h"
#include "net/messages/MsgSycFrameNum.h"
#include "net/messages/MsgUserReconnectOptRet.h"
#include "net/messages/MsgUserToken.h"
#include "net/messages/ProtoBufShared.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Bytes 2 and 3 hold the message id, low byte first: 0xEE, 0x03 gives 238 + 3 * 256 = 1006. The
// index is unchecked, so a frame must have at least four bytes.
int Id(const std::vector<std::uint8_t>& frame) { return frame[2] | (frame[3] << 8); }

// Skips the four header bytes and reads the rest as the body. The caller picks the R that fits the
// frame's id. A body that does not parse marks the test as failed but still returns the record, as
// far as it was read.
template <class R>
R Decode(const std::vector<std::uint8_t>& frame) {
    R record;
    NetDriver::ProtoReader reader(frame.data() + 4, static_cast<int>(frame.size()) - 4);
    EXPECT_TRUE(record.Read(reader));
    return record;
}

// The counterpart of Decode: Reset puts in the id, WriteBody adds the record, and package() closes
// the frame once the body is there. The bytes go straight to a RaknetClient, without the client's
// own connection code.
std::vector<std::uint8_t> Encode(int id, const GameMsg::BattleRecord& record) {
    NetDriver::BaseStructSend frame;
    frame.Reset(id);
    EXPECT_TRUE(NetDriver::ProtoBufShared::WriteBody(record, frame));
    frame.package();
    return frame.buffer;
}

// The ticks and operations of a frame list, in arrival order, as text.
std::vector<std::string> Play(const std::vector<std::vector<std::uint8_t>>& frames) {
    std::vector<std::string> out;
    for (const auto& f : frames) {
        // Frames with other ids leave no entry, so login and loading messages do not affect a
        // comparison. Frame number 12 becomes "tick 12".
        if (Id(f) == 1006) out.push_back("tick " + std::to_string(Decode<GameMsg::MsgSycFrameNum>(f).FrameNum));
        if (Id(f) == 1007) {
            const auto opt = Decode<GameMsg::MsgBattleOpt>(f);
            // Sender 1, Data1 2 and frame 57 become "opt 1 2 @57". Because the frame number is
            // part of the text, two plays are equal only if each operation was stamped with the
            // same frame at both ends.
            out.push_back("opt " + std::to_string(opt.IdUser) + " " + std::to_string(opt.Data1) + " @" +
                          std::to_string(opt.FrameNum));
        }
    }
    return out;
}

// The tests wait on two growing records: the scene calls, looked up by name, and the received
// frames, counted by id. Neither is emptied between steps, so a test that goes through a step
// twice must clear the calls or compare with an earlier count.
class BattleLinkTest : public Testing::NetFixture {
protected:
    // BattleDataMgr is a singleton, and PlayUntilStarted leaves its state at Start; without this
    // reset the next test would begin in a started battle.
    BattleLinkTest() { BattleDataMgr::Instance()->battleState = MsgBattleState::None; }
    ~BattleLinkTest() override {
        gi->LoadMap(Context(Engine::WorldType::Lobby, "", 0));  // the battle link goes with its world
        BattleDataMgr::ReleaseDisposed();
    }

    // Compares the whole text, so "StartBattle" does not match "StartBattle(reconnect)"; a wait
    // that accepts either must ask for both.
    bool Called(const std::string& call) const {
        return std::count(Testing::SceneCalls::calls.begin(), Testing::SceneCalls::calls.end(), call) > 0;
    }
    // Takes framesMutex itself, so code that already holds the lock walks the frames directly
    // instead of calling this.
    int Count(int id) {
        std::lock_guard lock(framesMutex);
        return static_cast<int>(
            std::count_if(frames.begin(), frames.end(), [&](const auto& f) { return Id(f) == id; }));
    }

    // Login, roster and world, loading done, start: what the battle scene would do on each step.
    void PlayUntilStarted(const char* what) {
        // The label tells the failures apart when one test starts twice. A failed ASSERT here
        // returns from this helper only; the calling test goes on with its next line.
        ASSERT_TRUE(RunUntil([&] { return Called("InitBattleWorld"); }, 10.0)) << what;
        EXPECT_TRUE(BattleDataMgr::Instance()->isCheckToken) << what;
        ASSERT_EQ(BattleDataMgr::Instance()->HeroesInfo.size(), 1u) << what;
        EXPECT_EQ(BattleDataMgr::Instance()->HeroesInfo[0].IduserPs, "player-1") << what;
        // The roster of one and this seed match the "--players 1" and "--seed 4242" that the tests
        // using this helper give their server; change them together.
        EXPECT_EQ(BattleDataMgr::Instance()->RandomSeed(), 4242) << what;
        // No scene is there to report that loading is done, so the test sends the report and only
        // then waits for the start.
        GameMsg::MsgLoginBSRate rateDone;
        rateDone.Action = GameMsg::MsgLoginBSRate::ACTION_RATE_DONE;
        ASSERT_TRUE(Battle()->SendMessage(GameMsg::BattleMsg::_MSG_LOGINBS_RATE, rateDone)) << what;
        // A first start and a start after a reconnect are recorded under different names; the
        // helper serves both.
        ASSERT_TRUE(RunUntil([&] { return Called("StartBattle") || Called("StartBattle(reconnect)"); }, 10.0)) << what;
        BattleDataMgr::Instance()->battleState = MsgBattleState::Start;
    }
};

TEST_F(BattleLinkTest, LogsInGetsItsRosterStartsAndSeesTicksAndItsOwnOperation) {
    Testing::BattleServerProcess server({"--tokens", "room", "--players", "1", "--seed", "4242", "--time-limit", "30"});
    gi->LoadMap(Context(Engine::WorldType::Battle, "127.0.0.1", server.Port()));
    PlayUntilStarted("first start");
    ASSERT_TRUE(RunUntil([&] { return Count(1006) >= 3; }, 5.0));
    // The attack-pattern choice as the battle scene sends it: only pattern 2 carries its camp.
    NetDriver::BattleLinkPort::Program().SelectAttackPattern(2, 1);
    NetDriver::BattleLinkPort::Program().SelectAttackPattern(3, 1);
    // The choices are counted as they come back from the server, not as they are sent.
    ASSERT_TRUE(RunUntil([&] { return Count(1007) >= 2; }, 5.0));
    std::vector<std::string> play;
    {
        // Held for the whole block, because the list must not change while Play and the loops
        // below walk it.
        std::lock_guard lock(framesMutex);
        play = Play(frames);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> choices;
        for (const auto& f : frames)
            if (Id(f) == 1007) {
                const auto opt = Decode<GameMsg::MsgBattleOpt>(f);
                EXPECT_EQ(opt.Action, GameMsg::MsgBattleOpt::actionSelectTargetType);
                choices.emplace_back(opt.Data1, opt.Data2);
            }
        // Both calls passed camp 1: pattern 2 arrives as {2, 1}, while pattern 3 arrives as {3,
        // 0}, its camp left out.
        EXPECT_EQ(choices, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2, 1}, {3, 0}}));
        // Every frame reached the native logic: the login answer, roster, all-users and start first.
        ASSERT_GE(frames.size(), 4u);
        EXPECT_EQ(std::vector<int>({Id(frames[0]), Id(frames[1]), Id(frames[2]), Id(frames[3])}),
                  (std::vector<int>{1003, 1005, 1004, 1004}));
    }
    const auto back =
        std::find_if(play.begin(), play.end(), [](const std::string& s) { return s.rfind("opt", 0) == 0; });
    ASSERT_NE(back, play.end());
    // The nine characters end at the '@', because the frame number after it depends on timing.
    EXPECT_EQ(back->substr(0, 9), "opt 1 2 @");  // stamped with the sender's user id and a frame
    // This command is expected after a plain first connect too, not only after a loss.
    EXPECT_TRUE(SentHas("CmdReconnect(1,false)"));
    // The ticks keep the battle watch from timing out.
    EXPECT_EQ(Battle()->heartbeat->CurRetryTimes() <= 1, true);
}

TEST_F(BattleLinkTest, AServerKilledMidBattleIsReconnectedAndTheBattleResumes) {
    auto server = std::make_unique<Testing::BattleServerProcess>(
        std::vector<std::string>{"--tokens", "room", "--players", "1", "--seed", "4242", "--time-limit", "60"});
    // Kept so that the second server can listen on the port the client goes on trying.
    const int port = server->Port();
    gi->LoadMap(Context(Engine::WorldType::Battle, "127.0.0.1", port));
    PlayUntilStarted("first start");
    ASSERT_TRUE(RunUntil([&] { return Count(1006) >= 2; }, 5.0));
    server->Kill();
    // The transport notices the silence, and the link starts its attempts, pausing the world.
    ASSERT_TRUE(RunUntil([&] { return SentHas("CmdReconnect(1,true,1,4)"); }, 15.0));
    EXPECT_TRUE(Called("Paused"));
    server = std::make_unique<Testing::BattleServerProcess>(
        std::vector<std::string>{"--tokens", "room", "--players", "1", "--seed", "4242", "--time-limit", "60"}, port);
    // Without this, the "InitBattleWorld" and "StartBattle" of the first start would satisfy the
    // waits below at once, and the earlier CmdReconnect(1,false) would pass for the new one.
    Testing::SceneCalls::calls.clear();
    sent.clear();
    // The frames are kept across the restart, so new ticks show only as growth over this count.
    const int ticksBefore = Count(1006);
    PlayUntilStarted("after the reconnect");
    EXPECT_TRUE(SentHas("CmdReconnect(1,false)"));
    ASSERT_TRUE(RunUntil([&] { return Count(1006) >= ticksBefore + 2; }, 5.0));
    EXPECT_EQ(Battle()->State(), NetDriver::ConnectionState::Connected);
    EXPECT_LE(Battle()->reconnectCount.load(), 4);
}

TEST_F(BattleLinkTest, AnIPv6AddressFailsTheConnectCleanlyAndEntersTheReconnectPath) {
    Testing::LogCapture logs;
    gi->LoadMap(Context(Engine::WorldType::Battle, "::1", 15105));
    // No frame is run between the load and these checks: the errors and the change to Reconnect
    // must come out of the load itself.
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "IPv6"));
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "Raknet_Connect Failed ::1"));
    EXPECT_EQ(Battle()->State(), NetDriver::ConnectionState::Reconnect);
    EXPECT_FALSE(Battle()->IsConnected());
}

// The two ways a lost battle link is noticed, each alone. The transport's own report of a loss
// (here with the battle watch stopped) is a reset, which reconnects at once.
TEST_F(BattleLinkTest, ALossTheTransportReportsReconnectsWithoutTheWatch) {
    Testing::BattleServerProcess server({"--tokens", "room", "--players", "1", "--seed", "4242", "--time-limit", "60"});
    gi->LoadMap(Context(Engine::WorldType::Battle, "127.0.0.1", server.Port()));
    PlayUntilStarted("start");
    ASSERT_TRUE(RunUntil([&] { return Count(1006) >= 2; }, 5.0));
    // With the watch stopped, only the transport's report can start the reconnect; the missing
    // time-out warning checked at the end confirms it.
    Battle()->heartbeat->Stop();
    Testing::LogCapture logs;
    server.Kill();
    ASSERT_TRUE(RunUntil([&] { return SentHas("CmdReconnect(1,true,1,4)"); }, 10.0));
    EXPECT_TRUE(logs.Has(Host::LogType::Log, "Battle OnDisconnect type:ConnectionReset"));
    EXPECT_FALSE(logs.Has(Host::LogType::Warning, "BattleSyncBeat _OnTimeout"));
}

// A link the server closes is reported as a remote close, which the handler leaves alone; the
// battle watch started at connect then finds the link down and reconnects it.
TEST_F(BattleLinkTest, TheBattleWatchReconnectsALinkTheServerClosed) {
    Testing::BattleServerProcess server(
        {"--tokens", "room", "--players", "1", "--seed", "4242", "--time-limit", "60", "--linger", "30"});
    gi->LoadMap(Context(Engine::WorldType::Battle, "127.0.0.1", server.Port()));
    PlayUntilStarted("start");
    // The rest of the test depends on the watch, so it must already be running before the link is
    // closed.
    ASSERT_TRUE(Battle()->heartbeat->Started());
    Testing::LogCapture logs;
    GameMsg::MsgAction retreat;  // the server ends the battle and closes the link
    retreat.Action = GameMsg::MsgAction::actionRetreat;
    ASSERT_TRUE(Battle()->SendMessage(GameMsg::BattleMsg::_MSG_ACTION, retreat));
    ASSERT_TRUE(RunUntil([&] { return logs.Has(Host::LogType::Log, "Battle OnDisconnect type:RemoteClose"); }, 5.0));
    // The remote close alone must not have started a reconnect; that makes the one awaited next
    // the work of the watch, as its warning then shows.
    EXPECT_NE(Battle()->State(), NetDriver::ConnectionState::Reconnect);
    ASSERT_TRUE(RunUntil([&] { return SentHas("CmdReconnect(1,true,1,4)"); }, 10.0));
    EXPECT_TRUE(logs.Has(Host::LogType::Warning, "BattleSyncBeat _OnTimeout"));
}

TEST_F(BattleLinkTest, AHostThatDoesNotResolveIsReportedAndRetried) {
    Testing::LogCapture logs;
    gi->LoadMap(Context(Engine::WorldType::Battle, "no-such-host.invalid", 15105));
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "RakNetUDP Socket.Domain2IP Fail."));
    EXPECT_EQ(Battle()->State(), NetDriver::ConnectionState::Reconnect);
    // Drops what the load has sent, so that the next TakeSent shows only the commands of the
    // frames below.
    TakeSent();
    // Ten frames of 0.125 s make 1.25 s, in which exactly one attempt is announced; it fails as
    // well, so the state stays Reconnect.
    for (int i = 0; i < 10; ++i) Frame(0.125f);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"CmdReconnect(1,true,1,4)"}));
    EXPECT_EQ(Battle()->State(), NetDriver::ConnectionState::Reconnect);
}

TEST(BattleServerTest, TwoClientsPlayOneBattleWhoseTicksAndOperationsArriveIdenticallyAtBoth) {
    Testing::BattleServerProcess server({"--tokens", "room", "--players", "2", "--seed", "99", "--time-limit", "30"});
    Testing::RaknetClient<1> a;
    Testing::RaknetClient<2> b;
    ASSERT_TRUE(a.Connect(server.Port()));
    ASSERT_TRUE(b.Connect(server.Port()));
    // Builds a condition for WaitFor: has(1007, 6) holds once six operations are in the list. The
    // id and the count are captured by value because the returned lambda outlives this call.
    const auto has = [](int id, int n) {
        return [=](const std::vector<std::vector<std::uint8_t>>& frames) {
            return std::count_if(frames.begin(), frames.end(), [&](const auto& f) { return Id(f) == id; }) >= n;
        };
    };
    ASSERT_TRUE(a.WaitFor([&](const auto&) { return a.Connected(); }));
    ASSERT_TRUE(b.WaitFor([&](const auto&) { return b.Connected(); }));
    GameMsg::MsgUserToken login;
    login.Action = GameMsg::MsgUserToken::ACTION_REQUEST;
    login.Token = "room";
    login.PsUser = "alice";
    a.Send(Encode(1003, login));
    // The record can be reused, since Encode has already turned alice's login into bytes.
    login.PsUser = "bob";
    b.Send(Encode(1003, login));
    ASSERT_TRUE(a.WaitFor(has(1004, 1)));
    ASSERT_TRUE(b.WaitFor(has(1004, 1)));
    GameMsg::MsgLoginBSRate rateDone;
    rateDone.Action = GameMsg::MsgLoginBSRate::ACTION_RATE_DONE;
    a.Send(Encode(1004, rateDone));
    b.Send(Encode(1004, rateDone));
    ASSERT_TRUE(a.WaitFor(has(1006, 2)));
    GameMsg::MsgBattleOpt opt;
    opt.Action = GameMsg::MsgBattleOpt::actionBuyCard;
    for (std::uint32_t i = 1; i <= 3; ++i) {
        // Client a sends 1, 2, 3 and b sends 11, 12, 13, so each operation can be told from the
        // others and a swapped or lost one shows in the comparison.
        opt.Data1 = i;
        a.Send(Encode(1007, opt));
        opt.Data1 = 10 + i;
        b.Send(Encode(1007, opt));
    }
    // Each client gets its own operations back along with the other's: 3 + 3 = 6.
    ASSERT_TRUE(a.WaitFor(has(1007, 6)));
    ASSERT_TRUE(b.WaitFor(has(1007, 6)));
    // A surrender ends the battle for both.
    GameMsg::MsgAction retreat;
    retreat.Action = GameMsg::MsgAction::actionRetreat;
    b.Send(Encode(1010, retreat));
    ASSERT_TRUE(a.WaitFor(has(1009, 1)));
    ASSERT_TRUE(b.WaitFor(has(1009, 1)));

    // Works on its own copy and drops whatever came after the 1009 frame, where the two lists may
    // differ. The list must contain a 1009, because end + 1 is taken without a check; the two
    // waits above see to that.
    auto cut = [](std::vector<std::vector<std::uint8_t>> frames) {
        // Up to the end of the battle, which both have.
        auto end = std::find_if(frames.begin(), frames.end(), [](const auto& f) { return Id(f) == 1009; });
        frames.erase(end + 1, frames.end());
        return frames;
    };
    const auto playA = Play(cut(a.Received()));
    const auto playB = Play(cut(b.Received()));
    EXPECT_EQ(playA, playB);
    EXPECT_EQ(std::count_if(playA.begin(), playA.end(), [](const std::string& s) { return s.rfind("opt", 0) == 0; }),
              6);
    // The cut list ends with its 1009 frame, so back() is the end record.
    const auto endA = Decode<GameMsg::MsgPvpInsEnd>(cut(a.Received()).back());
    EXPECT_EQ(endA.WinCamp, 0u);  // bob (camp 1) gave up
    // Both players gone, the server ends by itself.
    a.dispose();
    b.dispose();
    EXPECT_EQ(server.WaitExit(10.0), 0);
}

TEST(BattleServerTest, ARejoinLateInABattleGetsEveryOperationInOrderInFramesWithinTheLimit) {
    using namespace GameMsg;
    // Large enough that the replay needs more than one frame, which the check on the number of
    // lists relies on.
    constexpr int kOperations = 70;
    const Testing::Rejoin r = Testing::PlayAndRejoin(kOperations, 7);
    std::vector<MsgBattleOpt> live;
    // Zero means that no tick has been seen yet; the first tick's number is stored and later ones
    // leave it alone.
    std::uint32_t firstTick = 0;
    for (const auto& f : r.live) {
        if (Id(f) == BattleMsg::_MSG_BATTLE_OPT) live.push_back(Decode<MsgBattleOpt>(f));
        if (Id(f) == BattleMsg::_MSG_SYC_FRAME_NUM && firstTick == 0) firstTick = Decode<MsgSycFrameNum>(f).FrameNum;
    }
    ASSERT_EQ(live.size(), static_cast<std::size_t>(kOperations));

    // The replay: 1010 start, only 1011, 1010 over; each frame one the client's intake accepts.
    const auto start = std::find_if(r.rejoin.begin(), r.rejoin.end(), [](const auto& f) {
        return Testing::IsAction(f, MsgAction::actionSendBattleDataStart);
    });
    ASSERT_NE(start, r.rejoin.end());
    // The search begins at the start marker, so an end marker before it could not match and the
    // range below cannot run backwards.
    const auto over = std::find_if(
        start, r.rejoin.end(), [](const auto& f) { return Testing::IsAction(f, MsgAction::actionSendBattleDataOver); });
    ASSERT_NE(over, r.rejoin.end());
    const auto begin = Decode<MsgAction>(*start);
    // The start marker announces the range of the replay: from the first tick of the battle to a
    // frame no earlier than that of the last live operation.
    EXPECT_EQ(begin.IdData1, firstTick);
    EXPECT_GE(begin.IdData2, live.back().FrameNum);
    std::vector<BattleOpt> replayed;
    int lists = 0;
    for (auto f = start + 1; f != over; ++f) {
        // Nothing else may come between the markers; even a tick there fails the test.
        ASSERT_EQ(Id(*f), BattleMsg::_MSG_USER_RECONNECT_OPT_RET);
        EXPECT_LE(f->size(), static_cast<std::size_t>(NetDriver::BattleFrame::MAX_FRAME));
        EXPECT_TRUE(NetDriver::BattleFrame::Accept(f->data(), static_cast<int>(f->size()),
                                                   BattleMsg::_MSG_USER_RECONNECT_OPT_RET));
        const auto list = Decode<MsgUserReconnectOptRet>(*f);
        EXPECT_FALSE(list.BattleOpt.empty());
        // Appended in order of arrival, so the comparison below also covers the order across frame
        // borders.
        replayed.insert(replayed.end(), list.BattleOpt.begin(), list.BattleOpt.end());
        ++lists;
    }
    EXPECT_GE(lists, 2) << "70 operations do not fit one body";
    // Fatal, because the loop indexes both lists by the length of the live one.
    ASSERT_EQ(replayed.size(), live.size());
    for (std::size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(replayed[i].Action, static_cast<std::uint32_t>(live[i].Action)) << i;
        EXPECT_EQ(replayed[i].FrameNum, live[i].FrameNum) << i;
        EXPECT_EQ(replayed[i].IdUser, live[i].IdUser) << i;
        EXPECT_EQ(replayed[i].Data1, live[i].Data1) << i;
        // Checks against the numbering itself, 1 at index 0 up to 70 at index 69, so the test also
        // fails if both lists are out of order in the same way.
        EXPECT_EQ(replayed[i].Data1, static_cast<std::uint32_t>(i + 1)) << i;
        EXPECT_EQ(replayed[i].Data2, live[i].Data2) << i;
        EXPECT_EQ(replayed[i].Data3, live[i].Data3) << i;
    }
}

}  // namespace
