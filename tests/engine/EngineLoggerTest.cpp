// The received-message line of the engine logger, over the battle records of the network code.
#include "engine/EngineLogger.h"

#include "common/LogCapture.h"
#include "engine/TimeUtils.h"
#include "engine/battleworld/BattleEntity.h"
#include "net/messages/BattleMsg.h"
#include "net/messages/MsgAction.h"
#include "net/messages/MsgPvpInsEnd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Engine::EngineLogger;

// Receivers in the shape the battle link's receivers take: the id and the record `msg`.
struct ActionRecv {
    // The enumerator has the value 1010, which the first test spells out in the line it expects.
    int MsgID() const { return GameMsg::BattleMsg::_MSG_ACTION; }
    GameMsg::MsgAction msg;
};

// Holds its record through a pointer that starts out null, so this shape can also stand for a
// receiver without a record.
struct PvpInsEndRecv {
    int MsgID() const { return GameMsg::BattleMsg::_MSG_PVP_INS_END; }
    std::unique_ptr<GameMsg::MsgPvpInsEnd> msg;
};

struct NoRecord {
    int MsgID() const { return 1; }
};
// Both ways of holding the record, by value and by unique_ptr, have to satisfy the concept, while
// a type with an id but no `msg` is turned down at compile time.
static_assert(Engine::LoggableReceiver<ActionRecv>);
static_assert(Engine::LoggableReceiver<PvpInsEndRecv>);
static_assert(!Engine::LoggableReceiver<NoRecord>);

// The number between `key` and the next ',' or '<'.
std::int64_t NumberAfter(const std::string& line, const std::string& key) {
    // A missing key gives -1, which can't pass for the frame number 0 that a test expects. A key
    // that is found must be followed by digits, because stoll throws when it can't convert
    // anything.
    const auto at = line.find(key);
    if (at == std::string::npos) return -1;
    const auto from = at + key.size();
    // With no delimiter after the number, find_first_of yields npos and the huge count is cut back
    // by substr to the end of the line.
    return std::stoll(line.substr(from, line.find_first_of(",<", from) - from));
}

TEST(EngineLoggerTest, LogRecvMsgWritesIdRecordFrameAndTime) {
    ActionRecv receiver;
    receiver.msg.Action = GameMsg::MsgAction::actionTalk;
    receiver.msg.FrameNum = 120;
    receiver.msg.IdData1 = 7;
    receiver.msg.StrData = "hi";
    Testing::LogCapture logs;
    // The clock is read on both sides of the call, because the exact time in the line can't be
    // known, only that it lies between the two readings.
    const std::int64_t before = Engine::TimeUtils::GetCurrSystemTime();
    EngineLogger::LogRecvMsg(receiver, EngineLogger::INFO);
    const std::int64_t after = Engine::TimeUtils::GetCurrSystemTime();

    const auto lines = logs.Texts(Host::LogType::Log);
    // Asserted rather than expected, since lines[0] is read next and an empty list would make that
    // undefined.
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    const std::string head =
        "<color=#0293F3>Receiver MsgID:1010,Data:{\"Action\":6,\"FrameNum\":120,\"IdData1\":7,\"IdData2\":0,"
        "\"IdData3\":0,\"StrData\":\"hi\"},ClientFrame:0,Time:";
    EXPECT_EQ(line.substr(0, head.size()), head);
    EXPECT_EQ(line.substr(line.size() - 8), "</color>");
    const std::int64_t time = NumberAfter(line, ",Time:");
    EXPECT_GE(time, before);
    EXPECT_LE(time, after);
}

TEST(EngineLoggerTest, LogRecvMsgShowsTheBattleFrameWhileABattleRuns) {
    PvpInsEndRecv receiver;
    receiver.msg = std::make_unique<GameMsg::MsgPvpInsEnd>();
    receiver.msg->WinCamp = 2;
    Testing::LogCapture logs;
    {
        // The world exists only inside this block. The first call therefore reports its frame, 37,
        // and the same call after the block reports 0.
        Engine::BattleEntity world(2);
        world.SetFrameRate(37);
        EngineLogger::LogRecvMsg(receiver, EngineLogger::INFO);
    }
    EngineLogger::LogRecvMsg(receiver, EngineLogger::INFO);
    // Keeps the receiver lines alone, so that other text logged while the world is alive can't
    // upset the count or the indexes.
    std::vector<std::string> lines;
    for (const auto& text : logs.Texts(Host::LogType::Log))
        if (text.find("Receiver MsgID:") != std::string::npos) lines.push_back(text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("MsgID:1009,Data:{\"FrameNum\":0,\"WinCamp\":2},ClientFrame:37,"), std::string::npos)
        << lines[0];
    EXPECT_EQ(NumberAfter(lines[1], "ClientFrame:"), 0) << lines[1];
}

TEST(EngineLoggerTest, LogRecvMsgKeepsTheLevelAndWritesANullRecordAsNull) {
    struct Case {
        int level;
        int logs, warnings, errors;
    };
    PvpInsEndRecv receiver;  // no record yet
    // Levels 3 and -1 lie on either side of the three known ones and must write nothing at all, so
    // their expected counts are all zero.
    for (const Case c : {Case{EngineLogger::INFO, 1, 0, 0}, Case{EngineLogger::WARNING, 0, 1, 0},
                         Case{EngineLogger::ERROR, 0, 0, 1}, Case{3, 0, 0, 0}, Case{-1, 0, 0, 0}}) {
        // A new capture for each level keeps the counts of one case out of the next.
        Testing::LogCapture logs;
        EngineLogger::LogRecvMsg(receiver, c.level);
        EXPECT_EQ(logs.Count(Host::LogType::Log), c.logs) << c.level;
        EXPECT_EQ(logs.Count(Host::LogType::Warning), c.warnings) << c.level;
        EXPECT_EQ(logs.Count(Host::LogType::Error), c.errors) << c.level;
        for (const auto& line : logs.Lines()) EXPECT_NE(line.text.find("MsgID:1009,Data:null,"), std::string::npos);
    }
}

}  // namespace
