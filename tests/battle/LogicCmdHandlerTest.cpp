// Command lines through the handler: the registry, the frame command, filters, and malformed lines.
#include "battle/LogicCmdHandler.h"

#include "battle/actors/SummonerCollection.h"
#include "battle/data/BattleDataMgr.h"
#include "common/LogCapture.h"
#include "engine/battleworld/BattleEntity.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Host::LogType;
using Quor::LogicCmdHandler;
using Quor::LogicCmdInfo;

// Every line a processor of this class was given, with its number and properties.
struct Seen {
    // Compared for identity only: equal addresses mean that one processor object served both
    // lines.
    const Quor::BaseCmdProcesser* instance;
    int cmd;
    int frame;
    int camp;
    // A copy, since the span is only a view of the handler's numbers. The command number is not in
    // it: "61,41,0,5" gives {41, 0, 5}, so index 0 is the frame, 1 the camp and 2 the first field
    // of the command itself.
    std::vector<int> args;
    std::string msg;
};
// Global because the factories are plain functions and cannot carry a recorder to the processors
// they make. Entries stay until a test or SetUp clears them, so counts below hold only from the
// last clear.
std::vector<Seen> g_seen;

class RecordingProcesser : public Quor::BaseCmdProcesser {
protected:
    // One entry for each call, so the size of g_seen tells how many lines got past the handler's
    // checks to a recording processor.
    void OnProcess(std::span<const int> args) override {
        g_seen.push_back({this, pCmd(), FrameRate(), Camp(), {args.begin(), args.end()}, std::string(pMsg())});
    }
};
// Adds no behaviour, only a second type: Make then yields a second factory, and numbers 7 and 8
// can be told apart from 2, 3 and 6.
class OtherRecordingProcesser : public RecordingProcesser {};

// One function for each type, whose address fits the factory field of a table row.
template <class T>
std::unique_ptr<Quor::BaseCmdProcesser> Make() {
    return std::make_unique<T>();
}

// The registry with recording processors in place of the given numbers.
std::vector<LogicCmdInfo> TableWith(const std::map<int, Quor::CmdProcesserFactory>& makers) {
    // Starts from the real rows, so field counts, camp flags and the other settings stay those of
    // the live registry and only the factory changes.
    std::vector<LogicCmdInfo> table(LogicCmdHandler::Table().begin(), LogicCmdHandler::Table().end());
    // Rows not named in makers keep their own factory. A number in makers that the registry lacks
    // is passed over silently.
    for (auto& row : table)
        if (auto it = makers.find(row.cmd); it != makers.end()) row.make = it->second;
    return table;
}

class LogicCmdHandlerTest : public testing::Test {
protected:
    // g_seen outlives the fixture, so entries of an earlier test would otherwise count in this
    // one.
    void SetUp() override {
        g_seen.clear();
        NewWorld();
    }
    // A fresh two-camp world at frame 40.
    void NewWorld() {
        // The old world goes before the new one is built. Assigning straight away would construct
        // the second world while the first still lived, though BattleEntity::Instance() can answer
        // with only one.
        if (world) world->Dispose();
        world.reset();
        world = std::make_unique<Engine::BattleEntity>(2);
        world->SetCorrectFrameRate(40);
    }
    // The world may be null here, as one test removes it itself. The battle type and own camp sit
    // in a shared instance and would carry over into the next test if they were not put back.
    void TearDown() override {
        if (world) world->Dispose();
        BattleDataMgr::Instance()->SetBattleType(0);
        BattleDataMgr::Instance()->SetOwnCamp(0);
    }
    std::unique_ptr<Engine::BattleEntity> world;
};

TEST_F(LogicCmdHandlerTest, RegistryHoldsEveryCommandNumberWithItsProcessorAndFieldCount) {
    struct Row {
        int cmd;
        // Compared as text, since equal literals may have different addresses. Empty for 63, which
        // names no processor.
        const char* processer;
        // Counts the command number, frame and camp too, so 3 is the least in the table and 61,
        // with one value of its own, needs 4.
        int minFields;
        // False where the third field is not checked as a camp, as with 27, which carries a wave
        // id there.
        bool campIsCamp;
    };
    const Row expected[] = {
        {1, "CmdBuyHero", 8, true},
        {2, "CmdAddHero", 7, true},
        {3, "CmdAddHero", 7, true},
        {4, "CmdChangeHeroCell", 5, true},
        {5, "CmdDeleteHero", 4, true},
        {6, "CmdAddHero", 7, true},
        {7, "CmdUpdateHeroBuff", 6, true},
        {8, "CmdUpdateHeroBuff", 6, true},
        {21, "CmdAddMonster", 7, true},
        {22, "CmdDeleteMonster", 4, true},
        {23, "CmdModMonsterHp", 9, true},
        {24, "CmdModMonsterDist", 5, true},
        {25, "CmdUpdateMonsterBuff", 6, true},
        {26, "CmdUpdateMonsterBuff", 6, true},
        {27, "CmdWaveBoss", 4, false},
        {28, "CmdModPlayerKillEnergy", 4, true},
        {29, "CmdAppearBoss", 7, true},
        {41, "CmdSkillSelectTarget", 11, true},
        {42, "CmdSkillAddPitfall", 9, true},
        {43, "CmdSkillDeletePitfall", 4, true},
        {44, "CmdPreSuperSkill", 3, true},
        {45, "CmdTalentSkill", 4, true},
        {46, "CmdModPitfallDist", 5, true},
        {47, "CmdModTalentId", 5, true},
        {48, "CmdSkillCoolPitfall", 4, true},
        {49, "CmdSkillActivePitfall", 4, true},
        {50, "CmdPosAddBuff", 5, true},
        {61, "CmdModPlayerMoney", 4, true},
        {62, "CmdModPlayerHP", 4, true},
        {63, "", 3, false},
        {64, "CmdPursueFrame", 3, false},
        {65, "CmdRandomGet", 3, false},
        {66, "CmdInsEnd", 3, false},
        {67, "CmdModPlayerRanking", 5, true},
        {68, "CmdSelectAtkPlayer", 3, true},
        {69, "CmdModPhase", 3, false},
    };
    // Equal sizes together with a hit for each expected number leave no room for an extra row,
    // since a number cannot be registered twice. Adding a command means adding its row here.
    ASSERT_EQ(LogicCmdHandler::Table().size(), std::size(expected));
    LogicCmdHandler handler;
    for (const Row& row : expected) {
        const LogicCmdInfo* info = handler.Info(row.cmd);
        // Must stop the test on null, because the checks below read through the pointer.
        ASSERT_NE(info, nullptr) << row.cmd;
        EXPECT_STREQ(info->processer, row.processer) << row.cmd;
        EXPECT_EQ(info->minFields, row.minFields) << row.cmd;
        EXPECT_EQ(info->campIsCamp, row.campIsCamp) << row.cmd;
    }
    // Mostly the numbers bordering the used ranges 1-8, 21-29, 41-50 and 61-69, plus a negative
    // one, which must not be taken for an index.
    for (int cmd : {0, 9, 20, 30, 40, 51, 60, 70, -1}) EXPECT_EQ(handler.Info(cmd), nullptr) << cmd;
    // Built here: the two that need no actors.
    EXPECT_NE(handler.Processer(44), nullptr);
    EXPECT_NE(handler.Processer(65), nullptr);
    EXPECT_NE(handler.Processer(44), handler.Processer(65));
}

TEST_F(LogicCmdHandlerTest, FrameCommandMovesTheWorldAndLogsEveryDeltaButOne) {
    struct Case {
        const char* line;
        int frameAfter;
        const char* error;  // the expected error line, or null
    };
    // The delta is the frame sent minus 40. One is silent; 0 and 5 are logged but still applied,
    // and 38 moves the world back with a message of its own. The last four are refused and leave
    // the frame at 40: -2 is negative, 36041 lies 36001 ahead, 2147483647 fits an int but is far
    // out of reach, and "63,41" is one field short.
    const Case cases[] = {
        {"63,41,0", 41, nullptr},
        {"63,40,0", 40, "Server Sync Frame Error,deltaFrame:0,FrameRate:40, Recv(Dll):63,40,0"},
        {"63,45,0", 45, "Server Sync Frame Error,deltaFrame:5,FrameRate:40, Recv(Dll):63,45,0"},
        {"63,38,0", 38, "Server Frame Error, Recv(Dll):63,38,0"},
        {"63,41,7,9,9", 41, nullptr},  // camp and further fields are ignored
        {"63,-2,0", 40, "process cmd error:63,-2,0"},
        {"63,36041,0", 40, "process cmd error:63,36041,0"},
        {"63,2147483647,0", 40, "process cmd error:63,2147483647,0"},
        {"63,41", 40, "process cmd error:63,41"},
    };
    for (const Case& c : cases) {
        // Each case needs frame 40 again, since an accepted line moves the world and would shift
        // the next delta.
        NewWorld();
        LogicCmdHandler handler;
        Testing::LogCapture log;
        const int targetBefore = world->TargetFrameRate();
        handler.ProcessCmd(c.line);
        EXPECT_EQ(world->FrameRate(), c.frameAfter) << c.line;
        const auto errors = log.Texts(LogType::Error);
        if (c.error) {
            // Compares the whole list, so a second error line fails the case as well as a wrong
            // text.
            EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.line;
        } else {
            EXPECT_TRUE(errors.empty()) << c.line << ": " << (errors.empty() ? "" : errors[0]);
        }
        // Picks the refused lines by the start of their message. The frame alone is not enough:
        // "63,40,0" also ends at 40 but is an accepted line.
        if (c.frameAfter == 40 && c.error && std::string(c.error).rfind("process", 0) == 0) {
            EXPECT_EQ(world->TargetFrameRate(), targetBefore) << c.line;
            world->TickFrameRate();  // nothing left to chase: no warning on the next engine frame
            EXPECT_EQ(world->FrameRate(), 40);
            EXPECT_EQ(log.Count(LogType::Warning), 0) << c.line;
        }
    }
}

TEST_F(LogicCmdHandlerTest, AFrameExactlyAnHourAheadRuns) {
    LogicCmdHandler handler;
    // 36040 - 40 = 36000 is still accepted, while 36041 is refused in the test above.
    handler.ProcessCmd("63,36040,0");
    EXPECT_EQ(world->FrameRate(), 36040);
}

TEST_F(LogicCmdHandlerTest, UnknownAndNotYetBuiltNumbersAreLoggedAlike) {
    // Every number of the table has its processor now; a table with one row without a factory stands for a
    // number whose processor is not built.
    static constexpr LogicCmdInfo kPartial[] = {{21, "ACT_TYPE_ADD_MONSTER", "CmdAddMonster", 7, true, true, nullptr}};
    LogicCmdHandler full;
    LogicCmdHandler partial(kPartial);
    Testing::LogCapture log;
    for (const char* line : {"30,41,0", "70,1,1", "-5,1,0"}) full.ProcessCmd(line);
    // "21,41" is also short of the seven fields, yet it gets the same message as the full line: a
    // missing processor is reported before the field count matters.
    for (const char* line : {"21,41,0,1001,1,100,0", "21,41"}) partial.ProcessCmd(line);
    EXPECT_EQ(log.Texts(LogType::Error),
              (std::vector<std::string>{"ProcessCmd dont process,data:30,41,0", "ProcessCmd dont process,data:70,1,1",
                                        "ProcessCmd dont process,data:-5,1,0",
                                        "ProcessCmd dont process,data:21,41,0,1001,1,100,0",
                                        "ProcessCmd dont process,data:21,41"}));
    EXPECT_EQ(world->FrameRate(), 40);
}

TEST_F(LogicCmdHandlerTest, MultiNumberProcessorsAreOneInstanceSeeingTheirOwnNumber) {
    const auto table = TableWith({{2, &Make<RecordingProcesser>},
                                  {3, &Make<RecordingProcesser>},
                                  {6, &Make<RecordingProcesser>},
                                  {7, &Make<OtherRecordingProcesser>},
                                  {8, &Make<OtherRecordingProcesser>}});
    LogicCmdHandler handler(table);
    EXPECT_EQ(handler.Processer(2), handler.Processer(3));
    EXPECT_EQ(handler.Processer(2), handler.Processer(6));
    EXPECT_EQ(handler.Processer(7), handler.Processer(8));
    EXPECT_NE(handler.Processer(2), handler.Processer(7));
    // The last line has blanks and a plus sign around its number and must still reach the
    // processor of 8.
    for (const char* line : {"2,41,0,1001,5,2,3", "3,42,1,1001,6,1,4", "6,43,0,1002,7,3,5", " +8 ,44,1,5,2001,-3"})
        handler.ProcessCmd(line);
    ASSERT_EQ(g_seen.size(), 4u);
    EXPECT_EQ(g_seen[0].cmd, 2);
    EXPECT_EQ(g_seen[1].cmd, 3);
    EXPECT_EQ(g_seen[2].cmd, 6);
    EXPECT_EQ(g_seen[3].cmd, 8);
    // 2 and 6 reach the same object although pCmd() differed, so the number has to be set anew for
    // each line.
    EXPECT_EQ(g_seen[0].instance, g_seen[2].instance);
    EXPECT_EQ(g_seen[1].frame, 42);
    EXPECT_EQ(g_seen[1].camp, 1);
    EXPECT_EQ(g_seen[1].args, (std::vector<int>{42, 1, 1001, 6, 1, 4}));
    EXPECT_EQ(g_seen[3].args, (std::vector<int>{44, 1, 5, 2001, -3}));
    // The processor sees the text as received, blanks and sign included, not a cleaned form.
    EXPECT_EQ(g_seen[3].msg, " +8 ,44,1,5,2001,-3");
}

TEST_F(LogicCmdHandlerTest, TutorialBattlesIgnoreTheOtherCampsMonsterAndLifeLines) {
    const auto table = TableWith({{23, &Make<RecordingProcesser>},
                                  {27, &Make<RecordingProcesser>},
                                  {62, &Make<RecordingProcesser>},
                                  {61, &Make<RecordingProcesser>}});
    struct Case {
        int battleType;
        const char* line;
        bool processed;
    };
    // The own camp is 0 throughout. Types 4, 5 and 7 drop camp 1 for 23 and 62, types 6 and 1 drop
    // nothing. 27 and 61 pass even in type 5.
    const Case cases[] = {
        {5, "23,41,1,7,50,0,0,0,10", false},
        {5, "23,41,0,7,50,0,0,0,10", true},
        {5, "27,41,1,3001", true},
        {5, "62,41,1,90", false},
        {5, "61,41,1,90", true},
        {4, "62,41,1,90", false},
        {7, "23,41,1,7,50,0,0,0,10", false},
        {6, "23,41,1,7,50,0,0,0,10", true},
        {1, "62,41,1,90", true},
    };
    for (const Case& c : cases) {
        BattleDataMgr::Instance()->SetBattleType(c.battleType);
        BattleDataMgr::Instance()->SetOwnCamp(0);
        LogicCmdHandler handler(table);
        g_seen.clear();
        handler.ProcessCmd(c.line);
        EXPECT_EQ(g_seen.size(), c.processed ? 1u : 0u) << c.battleType << " " << c.line;
    }
}

TEST_F(LogicCmdHandlerTest, TheTutorialFilterFollowsTheOwnCampForEachNumberItFilters) {
    // The numbers listed below but not here are the controls, which must run for both camps in
    // each battle type.
    const std::set<int> filtered = {21, 22, 23, 24, 25, 26, 62};
    const int numbers[] = {21, 22, 23, 24, 25, 26, 62, 27, 28, 61, 1, 5};
    std::map<int, Quor::CmdProcesserFactory> makers;
    for (int cmd : numbers) makers[cmd] = &Make<RecordingProcesser>;
    const auto table = TableWith(makers);
    // Four types, two own camps, twelve numbers and two camps make 192 lines. Type 1 is the
    // control without a filter.
    for (int battleType : {4, 5, 7, 1}) {
        for (int ownCamp : {1, 0}) {
            BattleDataMgr::Instance()->SetBattleType(battleType);
            BattleDataMgr::Instance()->SetOwnCamp(ownCamp);
            LogicCmdHandler handler(table);
            for (int cmd : numbers) {
                for (int camp : {0, 1}) {
                    // Every field the number's processor reads, zero but for the camp.
                    std::string line = std::to_string(cmd) + ",41," + std::to_string(camp);
                    // Starts at 3 because number, frame and camp are already written: 62 needs
                    // four fields and becomes "62,41,0,0". A shorter line would be refused for its
                    // length and look like a filtered one.
                    for (int field = 3; field < handler.Info(cmd)->minFields; ++field) line += ",0";
                    g_seen.clear();
                    handler.ProcessCmd(line);
                    // Holds for the types in this loop only. Type 6 does not filter either, so
                    // adding it here would need another condition.
                    const bool tutorial = battleType != 1;
                    // With type 5 and own camp 1, "62,41,0,0" is dropped and "62,41,1,0" runs;
                    // with own camp 0 it is the other way round.
                    const bool dropped = tutorial && camp != ownCamp && filtered.count(cmd);
                    EXPECT_EQ(g_seen.size(), dropped ? 0u : 1u)
                        << "type " << battleType << ", own camp " << ownCamp << ": " << line;
                }
            }
        }
    }
}

TEST_F(LogicCmdHandlerTest, MalformedLinesAreLoggedAndTheNextLineStillRuns) {
    const auto table = TableWith({{61, &Make<RecordingProcesser>}, {27, &Make<RecordingProcesser>}});
    LogicCmdHandler handler(table);
    // 4294967301 cut to 32 bits would read as 5 and pass for the good line, so only the count and
    // the log below can expose it.
    const char* bad[] = {
        "",                     // nothing
        "61,41,0",              // short for its command
        "61,41,0,x",            // not a number
        "61,41,0,12a",          //
        "61,41,0,1.5",          //
        "61,41,0,2147483648",   // int32 overflow
        "61,41,0,-2147483649",  //
        "61,41,0,99999999999999999999999",
        "61,41,0,9999999999",  // ten digits over int32
        "61,41,0,4294967301",  // over int32 by 2^32 + 5
        "61,41,0,-00000000002147483649",
        "61,41,,5",     // empty field
        "61,41,0,5,",   // trailing comma
        "61,41,2,5",    // camp outside the battle's two camps
        "61,41,-1,5",   //
        "6 1,41,0,5",   // blank inside a field
        "+-61,41,0,5",  //
        "61,41,0,--5",  //
        "61,41,0,-",    //
        "-",            //
        ",",            //
    };
    Testing::LogCapture log;
    for (const char* line : bad) {
        handler.ProcessCmd(line);
        // A good line after each bad one shows that no half-read number or field is left behind
        // for the next call.
        handler.ProcessCmd("61,41,0,5");
    }
    // One entry for each bad line means that only the good lines got through; a bad line that ran
    // would raise the count.
    ASSERT_EQ(g_seen.size(), std::size(bad));
    for (const Seen& seen : g_seen) EXPECT_EQ(seen.args, (std::vector<int>{41, 0, 5}));
    const auto errors = log.Texts(LogType::Error);
    ASSERT_EQ(errors.size(), std::size(bad));
    // The line is logged unchanged and in order. For the empty line the message ends at the colon.
    for (std::size_t i = 0; i < std::size(bad); ++i) EXPECT_EQ(errors[i], std::string("process cmd error:") + bad[i]);
    // A camp field that is a value (the wave id of 27) is not checked against the camps.
    handler.ProcessCmd("27,41,12,3001");
    EXPECT_EQ(g_seen.size(), std::size(bad) + 1);
    // Bounds of int32 are numbers, leading zeros and blanks around a field too.
    handler.ProcessCmd("61,41,0,2147483647");
    handler.ProcessCmd("61,41,0,-2147483648");
    // The magnitude 2147483648 does not fit a positive int, so the sign has to be taken into
    // account before the range is judged.
    EXPECT_EQ(g_seen.back().args[2], INT32_MIN);
    EXPECT_EQ(g_seen[g_seen.size() - 2].args[2], INT32_MAX);
    handler.ProcessCmd(" 61 , 41,0 ,-000000000000002147483648 ");
    // Twenty-one digits that are still in range: leading zeros must not count towards overflow.
    EXPECT_EQ(g_seen.back().args, (std::vector<int>{41, 0, INT32_MIN}));
    // Nine digits and ten, signs, leading zeros, and a line of more fields than most: each form reads
    // the same, whichever way the handler takes through it.
    const struct {
        const char* line;
        std::vector<int> args;
    } good[] = {
        {"61,41,0,999999999", {41, 0, 999999999}},
        {"61,41,0,-999999999", {41, 0, -999999999}},
        {"61,41,0,1000000000", {41, 0, 1000000000}},
        {"61,41,0,-0", {41, 0, 0}},
        {"61,41,0,+7", {41, 0, 7}},
        {"61,41,0,000000000007", {41, 0, 7}},
        {"061,041,00,5", {41, 0, 5}},
        {"61,41,0,5\n", {41, 0, 5}},
    };
    for (const auto& [line, args] : good) {
        g_seen.clear();
        handler.ProcessCmd(line);
        ASSERT_EQ(g_seen.size(), 1u) << line;
        EXPECT_EQ(g_seen[0].args, args) << line;
    }
    // Counts the arguments without the command number, so 23 means a line of 24 fields.
    for (const int fields : {23, 24, 25, 100}) {
        std::string line = "61,41,0";
        std::vector<int> args{41, 0};
        for (int i = 2; i < fields; ++i) {
            // Each place gets its own value, 1993 for i = 2 and 98993 for i = 99, so a lost,
            // repeated or swapped field shows in the comparison.
            line += "," + std::to_string(i * 1000 - 7);
            args.push_back(i * 1000 - 7);
        }
        g_seen.clear();
        handler.ProcessCmd(line);
        ASSERT_EQ(g_seen.size(), 1u) << fields;
        EXPECT_EQ(g_seen[0].args, args) << fields;
        // The next plain line is not mixed with the long one.
        handler.ProcessCmd("61,41,0,5");
        EXPECT_EQ(g_seen.back().args, (std::vector<int>{41, 0, 5}));
    }
}

TEST_F(LogicCmdHandlerTest, LinesThatNeedTheWorldAreDroppedWithoutOne) {
    world->Dispose();
    world.reset();
    ASSERT_EQ(Engine::BattleEntity::Instance(), nullptr);
    const auto table = TableWith({{61, &Make<RecordingProcesser>}, {69, &Make<RecordingProcesser>}});
    LogicCmdHandler handler(table);
    Testing::LogCapture log;
    handler.ProcessCmd("63,1,0");
    handler.ProcessCmd("61,1,0,5");
    handler.ProcessCmd("69,1,3");  // the phase needs no world
    handler.ProcessCmd("44,1,5");  // nor does 44, whose camp cannot be checked without one
    // 63 has no frame to move and 61 no camps to check against, so both are refused. 69 and 44 add
    // no error.
    EXPECT_EQ(log.Texts(LogType::Error),
              (std::vector<std::string>{"process cmd error:63,1,0", "process cmd error:61,1,0,5"}));
    // 44 keeps its real processor and leaves no entry here; that it was not refused shows only in
    // the error list above.
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].cmd, 69);
}

TEST(LogicCmdHandlerDeathTest, ANumberRegisteredTwiceIsAProgrammerError) {
    std::vector<LogicCmdInfo> table(LogicCmdHandler::Table().begin(), LogicCmdHandler::Table().end());
    table.push_back(table.front());
    // The constructor runs in a child process, which must end with this text on its error output;
    // the test process itself goes on.
    EXPECT_DEATH(LogicCmdHandler handler(table), "registered twice");
}

}  // namespace
