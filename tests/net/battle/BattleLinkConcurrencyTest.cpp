// The battle link's thread crossings, for ThreadSanitizer: frames delivered on another thread while
// the main thread drains; the handler cleared from the delivering thread during the drain; and the
// transport disposed while its thread waits for room in a full ring.
#include "battle/data/BattleDataMgr.h"
#include "common/BattleServerProcess.h"
#include "common/HalvexLib.h"
#include "common/NetFixture.h"
#include "common/RaknetClient.h"
#include "net/battle/BattleSocketEventHandler.h"
#include "net/battle/RakNetUDP.h"
#include "net/messages/BaseStructSend.h"
#include "net/messages/MsgBattleOpt.h"
#include "net/messages/MsgLoginBSRate.h"
#include "net/messages/MsgUserToken.h"
#include "net/messages/ProtoBufShared.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

class BattleLinkConcurrencyTest : public Testing::NetFixture {
protected:
    BattleLinkConcurrencyTest() { BattleDataMgr::Instance()->battleState = MsgBattleState::None; }
    ~BattleLinkConcurrencyTest() override {
        gi->LoadMap(Context(Engine::WorldType::Lobby, "", 0));
        BattleDataMgr::ReleaseDisposed();
    }
    NetDriver::BattleSocketEventHandler* MakeHandler() {
        gi->LoadMap(Context(Engine::WorldType::Battle, "", 0));
        Battle()->Connect();  // the handler, without an attempt
        return dynamic_cast<NetDriver::BattleSocketEventHandler*>(Battle()->eventHandler.get());
    }
    std::size_t FrameCount() {
        std::lock_guard lock(framesMutex);
        return frames.size();
    }
};

TEST_F(BattleLinkConcurrencyTest, FramesFromAnotherThreadArriveWholeAndInOrder) {
    NetDriver::BattleSocketEventHandler* handler = MakeHandler();
    ASSERT_NE(handler, nullptr);
    constexpr int kFrames = 3000;
    std::atomic<bool> done{false};
    std::thread transport([&] {
        for (int i = 0; i < kFrames; ++i) {
            // Ticks (decoded into receivers) and replays (raw only), numbered in their bodies.
            auto frame = i % 2 ? Testing::MakeFrame(1011, {static_cast<std::uint8_t>(i & 0x7F)})
                               : Testing::TickFrame(static_cast<std::uint8_t>(i & 0x7F));
            handler->OnRead(frame.data(), static_cast<int>(frame.size()),
                            static_cast<std::uint16_t>(frame[2] | (frame[3] << 8)));
        }
        done = true;
    });
    const auto end = Clock::now() + std::chrono::seconds(60);
    while ((!done || FrameCount() < kFrames) && Clock::now() < end) handler->OnUpdate(0.0f);
    transport.join();
    handler->OnUpdate(0.0f);
    ASSERT_EQ(FrameCount(), static_cast<std::size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i) ASSERT_EQ(frames[static_cast<std::size_t>(i)].back(), i & 0x7F) << i;
    EXPECT_LE(Battle()->receiverFactory->PooledCount(1006), 2);
}

TEST_F(BattleLinkConcurrencyTest, AClearFromTheDeliveringThreadNeverRacesTheDrain) {
    NetDriver::BattleSocketEventHandler* handler = MakeHandler();
    ASSERT_NE(handler, nullptr);
    std::atomic<bool> done{false};
    std::thread transport([&] {
        for (int i = 0; i < 2000; ++i) {
            auto frame = Testing::TickFrame(static_cast<std::uint8_t>(i & 0x7F));
            handler->OnRead(frame.data(), static_cast<int>(frame.size()), static_cast<std::uint16_t>(1006));
            if (i % 50 == 0) handler->Clear();  // as a connect failure reported on this thread does
        }
        done = true;
    });
    while (!done) handler->OnUpdate(0.0f);
    transport.join();
    handler->OnUpdate(0.0f);
    EXPECT_EQ(handler->RingSize(), 0);
    EXPECT_EQ(handler->QueuedCount(), 0);
    EXPECT_GT(FrameCount(), 0u);
    // Every frame that survived a clear is whole.
    for (const auto& f : frames) ASSERT_EQ(f.size(), 6u);
}

TEST_F(BattleLinkConcurrencyTest, DisposingTheTransportWhileItsThreadWaitsOnAFullRingNeitherHangsNorCallsBack) {
    Testing::BattleServerProcess server({"--tokens", "room", "--players", "2", "--seed", "1", "--time-limit", "60"});
    Testing::RaknetClient<3> other;
    gi->LoadMap(Context(Engine::WorldType::Battle, "127.0.0.1", server.Port()));
    ASSERT_TRUE(other.Connect(server.Port()));
    ASSERT_TRUE(other.WaitFor([&](const auto&) { return other.Connected(); }));
    auto encode = [](int id, const GameMsg::BattleRecord& record) {
        NetDriver::BaseStructSend frame;
        frame.Reset(id);
        NetDriver::ProtoBufShared::WriteBody(record, frame);
        frame.package();
        return frame.buffer;
    };
    GameMsg::MsgUserToken login;
    login.Action = GameMsg::MsgUserToken::ACTION_REQUEST;
    login.Token = "room";
    login.PsUser = "other";
    other.Send(encode(1003, login));
    GameMsg::MsgLoginBSRate rateDone;
    rateDone.Action = GameMsg::MsgLoginBSRate::ACTION_RATE_DONE;
    // Our client logs in and finishes loading as the scene would; then stops draining.
    auto last = Clock::now();
    bool rateSent = false;
    const auto end = Clock::now() + std::chrono::seconds(15);
    while (!std::count(Testing::SceneCalls::calls.begin(), Testing::SceneCalls::calls.end(), "StartBattle") &&
           Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto now = Clock::now();
        Frame(std::chrono::duration<float>(now - last).count());
        last = now;
        if (!rateSent &&
            std::count(Testing::SceneCalls::calls.begin(), Testing::SceneCalls::calls.end(), "InitBattleWorld")) {
            Battle()->SendMessage(1004, rateDone);
            other.Send(encode(1004, rateDone));
            rateSent = true;
        }
    }
    ASSERT_TRUE(rateSent);
    // The other player floods operations; undrained, our ring fills and the transport thread waits.
    GameMsg::MsgBattleOpt opt;
    opt.Action = GameMsg::MsgBattleOpt::actionBuyCard;
    for (int i = 0; i < 600; ++i) other.Send(encode(1007, opt));
    auto* handler = dynamic_cast<NetDriver::BattleSocketEventHandler*>(Battle()->eventHandler.get());
    ASSERT_NE(handler, nullptr);
    const auto fill = Clock::now() + std::chrono::seconds(10);
    while (handler->RingSize() < 2048 - 40 && Clock::now() < fill)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(handler->RingSize(), 2048 - 40);
    // The world goes: its battle link is disposed with the transport's thread blocked in a callback.
    gi->LoadMap(Context(Engine::WorldType::Lobby, "", 0));
    EXPECT_EQ(NetDriver::RakNetModulePInvoke::Current(), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a late callback would touch freed memory
}

}  // namespace
