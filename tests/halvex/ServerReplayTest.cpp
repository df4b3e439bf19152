// The rules mode of the real libHalvex.so fed the battle test server's frames: a library that
// restarted late in a battle rebuilds it from the server's replay, split over several 1011.
#include "common/BattleServerRejoin.h"
#include "common/HalvexLib.h"
#include "halvex/RulesFixture.h"
#include "net/messages/MsgSycFrameNum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using namespace GameMsg;

// Collects what the library emits through Record. It sits at file level because the callback is a
// plain function with no context argument, so a test picks out its own part by remembering the
// size beforehand.
Lines g_lines;

void Record(const char* line, uint32_t len) { g_lines.emplace_back(line, len); }
const char* Serve(const char* name, uint32_t) { return Testing::BuiltGameData().Get(name); }

class ServerReplayTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, while TearDown still runs.
    void SetUp() override { ASSERT_TRUE(lib.Complete()); }
    void TearDown() override { lib.Release(); }

    // Releases before creating, so a second call within one test starts from a new instance and an
    // empty record instead of carrying on the first battle.
    void Begin() {
        g_lines.clear();
        lib.Release();
        lib.SetScript(nullptr, 0);
        lib.Create();
        lib.InitModule(&Serve);
        ASSERT_EQ(lib.BattleInit(1, &Record), 0);
    }
    // The length is passed as 16 bits, so a frame must stay below 65536 bytes.
    void Send(const std::vector<std::uint8_t>& frame) {
        lib.OnRcvMsg(1, frame.data(), static_cast<uint16_t>(frame.size()));
    }
    // The roster and the all-users 1004 of a connection, as its program hands them on.
    void Open(const Testing::Frames& frames) {
        const auto roster = std::find_if(frames.begin(), frames.end(),
                                         [](const auto& f) { return Testing::FrameId(f) == BattleMsg::_MSG_HERO; });
        // The id is compared first, so only a frame of that type is decoded as a MsgLoginBSRate.
        const auto all = std::find_if(frames.begin(), frames.end(), [](const auto& f) {
            return Testing::FrameId(f) == BattleMsg::_MSG_LOGINBS_RATE &&
                   Testing::DecodeFrame<MsgLoginBSRate>(f).Action == MsgLoginBSRate::ACTION_ALL_USER;
        });
        ASSERT_NE(roster, frames.end());
        ASSERT_NE(all, frames.end());
        Send(*roster);
        Send(*all);
    }

    Testing::HalvexLib lib;
};

TEST_F(ServerReplayTest, ARestartedLibraryRebuildsTheBattleFromTheSplitReplay) {
    const Testing::Rejoin r = Testing::PlayAndRejoin(70, 4242);
    const auto start = std::find_if(r.rejoin.begin(), r.rejoin.end(), [](const auto& f) {
        return Testing::IsAction(f, MsgAction::actionSendBattleDataStart);
    });
    ASSERT_NE(start, r.rejoin.end());
    const auto over = std::find_if(
        start, r.rejoin.end(), [](const auto& f) { return Testing::IsAction(f, MsgAction::actionSendBattleDataOver); });
    ASSERT_NE(over, r.rejoin.end());
    // A distance of 3 means at least two frames lie between the start and over markers, so the
    // replay really is split.
    ASSERT_GE(over - start, 3) << "the replay comes in several 1011";
    const std::uint32_t now = Testing::DecodeFrame<MsgAction>(*start).IdData2;

    // Without the break: the first connection's ticks and operations, then the ticks the second
    // one got up to the replay's present.
    Begin();
    Open(r.live);
    lib.BattleStart(0);
    // Lines up to here come from the opening, which the replay does not repeat, so they are left
    // out of the comparison.
    const std::size_t opening = g_lines.size();
    std::uint32_t lastTick = 0;
    for (const auto& f : r.live) {
        const int id = Testing::FrameId(f);
        if (id == BattleMsg::_MSG_SYC_FRAME_NUM) lastTick = Testing::DecodeFrame<MsgSycFrameNum>(f).FrameNum;
        if (id == BattleMsg::_MSG_SYC_FRAME_NUM || id == BattleMsg::_MSG_BATTLE_OPT) Send(f);
    }
    for (const auto& f : r.rejoin) {
        if (Testing::FrameId(f) != BattleMsg::_MSG_SYC_FRAME_NUM) continue;
        const std::uint32_t tick = Testing::DecodeFrame<MsgSycFrameNum>(f).FrameNum;
        // The two connections may overlap, so ticks already played and ticks after the replay's
        // end are passed over. What remains must follow without a gap: after tick 100 only 101
        // will do.
        if (tick <= lastTick || tick > now) continue;
        ASSERT_EQ(tick, lastTick + 1);
        Send(f);
        lastTick = tick;
    }
    ASSERT_EQ(lastTick, now);
    const Lines live(g_lines.begin() + static_cast<long>(opening), g_lines.end());
    ASSERT_FALSE(live.empty());
    EXPECT_GT(std::count_if(live.begin(), live.end(), [](const std::string& l) { return l.rfind("1,", 0) == 0; }), 0)
        << "some of the buys took place";

    // Restarted: roster, the reconnect start, operation 9, then the server's replay.
    Begin();
    Open(r.rejoin);
    lib.BattleStart(1);
    lib.SendCmd("9,0", 3);
    const std::size_t before = g_lines.size();
    // The range includes the over marker itself.
    for (auto f = start; f != over + 1; ++f) Send(*f);
    const Lines caught(g_lines.begin() + static_cast<long>(before), g_lines.end());
    ASSERT_GE(caught.size(), 2u);
    // Both ends count: a replay from tick 1 to tick 1200 holds 1200 frames.
    const std::string frames = std::to_string(now - Testing::DecodeFrame<MsgAction>(*start).IdData1 + 1);
    EXPECT_EQ(caught.front(), "64,0,1");
    EXPECT_EQ(caught.back(), "64," + frames + ",2");
    // Between the two 64 lines, the catch-up must give exactly the lines of the uninterrupted run,
    // in the same order.
    EXPECT_EQ(Lines(caught.begin() + 1, caught.end() - 1), live);
}

}  // namespace
