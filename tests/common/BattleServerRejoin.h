#pragma once
// A one-player battle on the battle test server with many operations, which the same player then
// rejoins from a second connection and asks for the battle so far: every frame each connection got.
#include "common/BattleServerProcess.h"
#include "common/RaknetClient.h"
#include "net/codec/ProtoReader.h"
#include "net/messages/BaseStructSend.h"
#include "net/messages/BattleMsg.h"
#include "net/messages/MsgAction.h"
#include "net/messages/MsgBattleOpt.h"
#include "net/messages/MsgLoginBSRate.h"
#include "net/messages/MsgUserToken.h"
#include "net/messages/ProtoBufShared.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace Testing {

using Frames = std::vector<std::vector<std::uint8_t>>;

inline int FrameId(const std::vector<std::uint8_t>& frame) {
    return frame.size() < 4 ? -1 : frame[2] | (frame[3] << 8);
}

template <class R>
R DecodeFrame(const std::vector<std::uint8_t>& frame) {
    R record;
    NetDriver::ProtoReader reader(frame.data() + 4, static_cast<int>(frame.size()) - 4);
    EXPECT_TRUE(record.Read(reader)) << record.Name();
    return record;
}

inline std::vector<std::uint8_t> EncodeFrame(int id, const GameMsg::BattleRecord& record) {
    NetDriver::BaseStructSend frame;
    frame.Reset(id);
    EXPECT_TRUE(NetDriver::ProtoBufShared::WriteBody(record, frame));
    frame.package();
    return frame.buffer;
}

// Whether a frame is the 1010 of `action`.
inline bool IsAction(const std::vector<std::uint8_t>& frame, std::int32_t action) {
    return FrameId(frame) == GameMsg::BattleMsg::_MSG_ACTION && DecodeFrame<GameMsg::MsgAction>(frame).Action == action;
}

struct Rejoin {
    Frames live;    // the first connection, from the login on
    Frames rejoin;  // the second one, up to the end of the replay
};

// `operations` buys of player "alice" (Data1 = 1, 2, ...; Data3 alternately short and five bytes
// long), then a rejoin late in the battle and its query.
inline Rejoin PlayAndRejoin(int operations, std::uint32_t seed) {
    using namespace GameMsg;
    Rejoin out;
    BattleServerProcess server(
        {"--tokens", "room", "--players", "1", "--seed", std::to_string(seed), "--time-limit", "60"});
    const auto count = [](int id, std::int32_t action = -1) {
        return [=](const Frames& frames) {
            return std::count_if(frames.begin(), frames.end(), [&](const auto& f) {
                return FrameId(f) == id && (action < 0 || IsAction(f, action));
            });
        };
    };
    MsgUserToken login;
    login.Action = MsgUserToken::ACTION_REQUEST;
    login.Token = "room";
    login.PsUser = "alice";
    MsgLoginBSRate rateDone;
    rateDone.Action = MsgLoginBSRate::ACTION_RATE_DONE;
    {
        RaknetClient<1> a;
        EXPECT_TRUE(a.Connect(server.Port()));
        EXPECT_TRUE(a.WaitFor([&](const Frames&) { return a.Connected(); }));
        a.Send(EncodeFrame(BattleMsg::_MSG_USER_TOKEN, login));
        EXPECT_TRUE(a.WaitFor([&](const Frames& f) { return count(BattleMsg::_MSG_LOGINBS_RATE)(f) >= 1; }));
        a.Send(EncodeFrame(BattleMsg::_MSG_LOGINBS_RATE, rateDone));
        EXPECT_TRUE(a.WaitFor([&](const Frames& f) { return count(BattleMsg::_MSG_SYC_FRAME_NUM)(f) >= 2; }));
        MsgBattleOpt opt;
        opt.Action = MsgBattleOpt::actionBuyCard;
        for (int i = 1; i <= operations; ++i) {
            opt.Data1 = static_cast<std::uint32_t>(i);
            opt.Data3 = i % 2 ? static_cast<std::uint32_t>(i) : 0xF0000000u + static_cast<std::uint32_t>(i);
            a.Send(EncodeFrame(BattleMsg::_MSG_BATTLE_OPT, opt));
            if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(40));  // over several ticks
        }
        EXPECT_TRUE(a.WaitFor([&](const Frames& f) { return count(BattleMsg::_MSG_BATTLE_OPT)(f) >= operations; }));
        // A few quiet ticks, then the same player comes back on a second connection.
        const auto ticks = count(BattleMsg::_MSG_SYC_FRAME_NUM)(a.Received());
        EXPECT_TRUE(a.WaitFor([&](const Frames& f) { return count(BattleMsg::_MSG_SYC_FRAME_NUM)(f) >= ticks + 3; }));
        RaknetClient<2> b;
        EXPECT_TRUE(b.Connect(server.Port()));
        EXPECT_TRUE(b.WaitFor([&](const Frames&) { return b.Connected(); }));
        b.Send(EncodeFrame(BattleMsg::_MSG_USER_TOKEN, login));
        EXPECT_TRUE(b.WaitFor([&](const Frames& f) { return count(BattleMsg::_MSG_LOGINBS_RATE)(f) >= 1; }));
        b.Send(EncodeFrame(BattleMsg::_MSG_LOGINBS_RATE, rateDone));
        EXPECT_TRUE(b.WaitFor([&](const Frames& f) { return count(BattleMsg::_MSG_LOGINBS_RATE)(f) >= 2; }));
        MsgAction query;
        query.Action = MsgAction::actionQueryBattleData;
        b.Send(EncodeFrame(BattleMsg::_MSG_ACTION, query));
        EXPECT_TRUE(b.WaitFor([&](const Frames& f) {
            return count(BattleMsg::_MSG_ACTION, MsgAction::actionSendBattleDataOver)(f) >= 1;
        }));
        out.live = a.Received();
        out.rejoin = b.Received();
    }
    return out;
}

}  // namespace Testing
