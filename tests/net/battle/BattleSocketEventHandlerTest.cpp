// The battle handler's hand-over: frames into the ring and the receivers, then on the main thread
// the receivers first and the raw frames after them; failures in Process; frame sizes at and past
// the limits; the receiver pools.
#include "net/battle/BattleSocketEventHandler.h"

#include "battle/data/BattleDataMgr.h"
#include "common/HalvexLib.h"
#include "common/LogCapture.h"
#include "common/NetFixture.h"
#include "net/messages/BattleMsg.h"
#include "net/messages/MsgLoginBSRate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Testing::MakeFrame;

class BattleSocketEventHandlerTest : public Testing::NetFixture {
protected:
    BattleSocketEventHandlerTest() {
        // A battle world whose link is never connected: the handler is fed by hand, on this thread.
        Engine::WorldContext c = Context(Engine::WorldType::Battle, "", 0);
        gi->LoadMap(c);
        conn = Battle();
        conn->Connect();  // makes the handler; without an address nothing is attempted
        handler = dynamic_cast<NetDriver::BattleSocketEventHandler*>(conn->eventHandler.get());
        BattleDataMgr::Instance()->isAllUser = false;
        BattleDataMgr::Instance()->HeroesInfo.clear();
    }
    ~BattleSocketEventHandlerTest() override { BattleDataMgr::ReleaseDisposed(); }

    void Feed(const std::vector<std::uint8_t>& frame) {
        const int id = frame.size() >= 4 ? frame[2] | (frame[3] << 8) : 0;
        handler->OnRead(frame.data(), static_cast<int>(frame.size()), static_cast<std::uint16_t>(id));
    }
    // The frames handed to the native logic, by message id.
    std::vector<int> FrameIds() {
        std::vector<int> ids;
        for (const auto& f : frames) ids.push_back(f[2] | (f[3] << 8));
        return ids;
    }

    NetDriver::Connection* conn = nullptr;
    NetDriver::BattleSocketEventHandler* handler = nullptr;
};

TEST_F(BattleSocketEventHandlerTest, ReceiversRunBeforeTheRawFramesOfTheSameTick) {
    ASSERT_NE(handler, nullptr);
    // 1004 all-users builds the battle world; it must see the rosters of the 1005 before it, and
    // the native logic must get both frames after the scene's call, in arrival order.
    NetDriver::BattleLogicLink::OnRcvMsg = [this](const std::uint8_t* frame, std::uint16_t length) {
        Testing::SceneCalls::calls.push_back("frame " + std::to_string(frame[2] | (frame[3] << 8)));
        frames.emplace_back(frame, frame + length);
    };
    Feed(MakeFrame(1005, {0x10, 0x07}));              // RndSeed 7
    Feed(Testing::AllUsersFrame());                   // 1004 action 1
    Feed(MakeFrame(1011, {}));                        // never decoded
    Feed(MakeFrame(2000, {0x08, 0x01}));              // never decoded
    EXPECT_TRUE(Testing::SceneCalls::calls.empty());  // nothing applied on the delivering side
    handler->OnUpdate(0.0f);
    EXPECT_EQ(Testing::SceneCalls::calls,
              (std::vector<std::string>{"InitBattleWorld", "frame 1005", "frame 1004", "frame 1011", "frame 2000"}));
    EXPECT_EQ(BattleDataMgr::Instance()->RandomSeed(), 7);
    EXPECT_TRUE(BattleDataMgr::Instance()->isAllUser);
    EXPECT_EQ(handler->RingSize(), 0);
}

TEST_F(BattleSocketEventHandlerTest, AFailingProcessIsLoggedAndItsReceiverStillRecycled) {
    Testing::LogCapture logs;
    Feed(MakeFrame(1001, {}));         // Process is not implemented
    Feed(MakeFrame(1002, {0x08, 1}));  // Result true, no user id
    handler->OnUpdate(0.0f);
    EXPECT_EQ(logs.Count(Host::LogType::Error), 2);
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "Battle ProcessMsg MsgSimClientApplyInsRecv.Process not implemented"));
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "Battle ProcessMsg MsgSimClientApplyInsRet: UserPsId is empty"));
    EXPECT_EQ(conn->receiverFactory->PooledCount(1001), 1);
    EXPECT_EQ(conn->receiverFactory->PooledCount(1002), 1);
    EXPECT_EQ(FrameIds(), (std::vector<int>{1001, 1002}));
}

TEST_F(BattleSocketEventHandlerTest, ABodyThatFailsToDecodeStillReachesTheNativeLogic) {
    Testing::LogCapture logs;
    Feed(MakeFrame(1006, {0x00}));  // field 0
    handler->OnUpdate(0.0f);
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "Read Error:___"));
    EXPECT_EQ(FrameIds(), (std::vector<int>{1006}));
    EXPECT_EQ(conn->receiverFactory->PooledCount(1006), 0);  // neither queued nor recycled
}

TEST_F(BattleSocketEventHandlerTest, FramesOfEverySizeAreTakenOrDroppedWithoutWaiting) {
    struct Case {
        int length;
        bool accepted;
    };
    const Case cases[] = {{3, false}, {4, true}, {1028, true}, {1029, false}, {2047, false}};
    for (const Case& c : cases) {
        frames.clear();
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(c.length), 0);
        // The head says what was delivered (for 3 bytes there is no whole head).
        if (c.length >= 4) NetDriver::BattleFrame::WriteHead(frame.data(), c.length - 4, 1011);
        Testing::LogCapture logs;
        handler->OnRead(frame.data(), c.length, static_cast<std::uint16_t>(1011));
        handler->OnUpdate(0.0f);
        ASSERT_EQ(frames.size(), c.accepted ? 1u : 0u) << c.length;
        if (c.accepted) {
            EXPECT_EQ(frames[0], frame) << c.length;
        }
        EXPECT_EQ(logs.Count(Host::LogType::Error), c.accepted ? 0 : 1) << c.length;
    }
    // A head that disagrees with the delivered length is dropped too.
    Testing::LogCapture logs;
    auto bad = MakeFrame(1011, {1, 2, 3});
    handler->OnRead(bad.data(), 6, static_cast<std::uint16_t>(1011));
    handler->OnUpdate(0.0f);
    EXPECT_EQ(logs.Count(Host::LogType::Error), 1);
}

TEST_F(BattleSocketEventHandlerTest, AFullRingFedFromTheMainThreadHandsTheBacklogOnInsteadOfWaiting) {
    // A frame of 1028 bytes takes 1030 of the ring's 2048: each delivery after the first must hand
    // the one waiting on rather than wait for itself.
    std::vector<std::uint8_t> frame(1028, 0);
    NetDriver::BattleFrame::WriteHead(frame.data(), 1024, 1011);
    for (int i = 0; i < 3; ++i) handler->OnRead(frame.data(), 1028, static_cast<std::uint16_t>(1011));
    EXPECT_EQ(frames.size(), 2u);
    handler->OnUpdate(0.0f);
    EXPECT_EQ(frames.size(), 3u);
}

TEST_F(BattleSocketEventHandlerTest, PoolsKeepTwoReceiversPerId) {
    for (int i = 0; i < 3; ++i) Feed(Testing::TickFrame(static_cast<std::uint8_t>(i + 1)));
    handler->OnUpdate(0.0f);
    EXPECT_EQ(conn->receiverFactory->PooledCount(1006), 2);
}

TEST_F(BattleSocketEventHandlerTest, DisconnectionKindsDecideTheReconnect) {
    conn->socket = NetDriver::SocketRegistry::Create("NetDriver.RakNetUDP");  // CanReconnect needs a transport
    Feed(Testing::TickFrame(1));
    handler->OnDisconnect(NetDriver::SocketErrorType::RemoteClose);
    EXPECT_EQ(handler->RingSize(), 0);
    EXPECT_EQ(handler->QueuedCount(), 0);
    EXPECT_NE(conn->State(), NetDriver::ConnectionState::Reconnect);
    handler->OnDisconnect(NetDriver::SocketErrorType::ConnectionReset);
    EXPECT_EQ(conn->State(), NetDriver::ConnectionState::Reconnect);
}

TEST_F(BattleSocketEventHandlerTest, LoginGoesOutAHundredthOfASecondAfterTheLinkComesUp) {
    struct Case {
        Engine::WorldType world;
        int expectedId;
    };
    for (const Case& c : {Case{Engine::WorldType::Battle, 1003}, Case{Engine::WorldType::Battle_Direct, 1001}}) {
        Engine::WorldContext context = Context(c.world, "", 0);
        context.directBattleSettings = {1000, {1001, 1003}};
        gi->LoadMap(context);
        NetDriver::Connection* battle = Battle();
        battle->Connect();
        Testing::LogCapture logs;
        battle->eventHandler->OnConnected();
        gi->TimerManager()->Tick(0.005f);
        EXPECT_FALSE(logs.Has(Host::LogType::Warning, "not connected"));
        gi->TimerManager()->Tick(0.01f);
        // No transport stands: the send is refused as a dead link, naming the login's id.
        EXPECT_TRUE(logs.Has(Host::LogType::Warning, "Send msg error id = " + std::to_string(c.expectedId)))
            << c.expectedId;
    }
}

}  // namespace
