// The wave table, the wave creators' announcements and boss countdown across catch-ups and rollbacks.
#include "../MonsterFixture.h"
#include "battle/LogicCmdHandler.h"
#include "battle/data/MonsterWaveMgr.h"
#include "common/LogCapture.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"

#include <gtest/gtest.h>

namespace {

using Testing::MonsterFixture;

// Feeds text command lines for waves, monsters and boss timers into a lane world and checks what
// comes out: recorded Lua calls, a guide flag sent through the global event dispatcher, logged
// errors and the wave creator's own state. Boss countdowns depend on the world's frame, which
// these tests move themselves with SetCorrectFrameRate; one frame counts as 100 ms. Moving the
// frame back is a rollback, after which the creator must answer with the announcement that was
// valid then. A few tests skip the command lines and read the wave table or the creator directly.
struct FlagListener {
    void On(int value) { flag = value; }
    int flag = 0;
};

class MonsterWaveTest : public MonsterFixture {
protected:
    // The wave table is a singleton and outlives the test, so it is emptied here; otherwise the
    // group selected by one test would still be loaded in the next.
    void TearDown() override {
        MonsterWaveMgr::Instance()->Dispose();
        MonsterFixture::TearDown();
    }
    // Returns the first argument of each countdown call in the order sent, in milliseconds.
    // std::get throws if that argument is not an int, which fails the test.
    std::vector<int> Countdowns() const {
        std::vector<int> out;
        for (const auto& e : lua.Named("CmdShowBossGenerateTime")) out.push_back(std::get<int>(e.args.at(0)));
        return out;
    }
};

TEST_F(MonsterWaveTest, WaveTableKeepsTheFirstOfRepeatedWavesAndSerialNumbers) {
    // Dropping the table before the capture starts makes the rows load again under it, so the two
    // errors about repeated rows are counted.
    MonsterWaveMgr::Instance()->Dispose();
    Testing::LogCapture log;
    MonsterWaveMgr* waves = MonsterWaveMgr::Instance();
    waves->SetGroupId(5);
    EXPECT_EQ(waves->FirstWaveId(), 1);
    EXPECT_EQ(waves->LastWaveId(), 2);
    const auto& dict = waves->GetWaveIter();
    ASSERT_EQ(dict.size(), 2u);
    EXPECT_EQ(dict.at(1).size(), 2u);
    ASSERT_EQ(dict.at(2).size(), 1u);
    EXPECT_EQ(dict.at(2).at(1)->monsterid(), 2);  // the first row of serial 1
    EXPECT_EQ(log.Count(Host::LogType::Error), 2);

    // Group 0 and a group without rows: nothing loaded, the extreme ids.
    for (int group : {0, 8}) {
        waves->SetGroupId(group);
        EXPECT_TRUE(waves->GetWaveIter().empty()) << group;
        // An empty table answers with the first id above the last, so a loop from first to last
        // would run zero times.
        EXPECT_EQ(waves->FirstWaveId(), 32767) << group;
        EXPECT_EQ(waves->LastWaveId(), -32767) << group;
    }
}

TEST_F(MonsterWaveTest, ABattleTypeWithoutAModeRowIsRefused) {
    Testing::LogCapture log;
    EXPECT_FALSE(data->SetBattleType(77));
    EXPECT_EQ(data->ModeUnit(), nullptr);
    EXPECT_TRUE(log.Has(Host::LogType::Error, "SetBattleType: no mode row for battle type 77"));
    // A refused type does not block a later one: type 1 finds its mode row, and the wave table
    // then stands at group 5.
    EXPECT_TRUE(data->SetBattleType(1));
    ASSERT_NE(data->ModeUnit(), nullptr);
    EXPECT_EQ(MonsterWaveMgr::Instance()->GroupId(), 5);
}

TEST_F(MonsterWaveTest, PvpCreatorReadsTheModeRowAndGlobals) {
    MakeLaneWorld(1);
    Quor::PVPMonsterCreator* creator = world->Monsters().PvpCreator();
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(creator->FirstWaitFrame(), 30);
    EXPECT_EQ(creator->SpeedUpIntervalFrame(), 200);
    EXPECT_EQ(creator->HpCoefficient(), 1100);
}

TEST_F(MonsterWaveTest, BossAnnouncementCountsDownThroughACatchUp) {
    MakeLaneWorld(1);
    FlagListener listener;
    // The same delegate is used to register and unregister. It points at a local listener, so
    // leaving it in the global dispatcher would leave a pointer to a dead object.
    const Act<int> onFlag(&listener, &FlagListener::On);
    Engine::EventDispatcher::Global().Regist(Engine::EventDefine::STR_BATTLE_GUIDE_FLAG_ID, onFlag);
    Quor::LogicCmdHandler handler;
    world->SetCorrectFrameRate(10);
    handler.ProcessCmd("27,10,1,4");  // wave 1 announces boss 4
    EXPECT_EQ(lua.Named("CmdSetBossInfo").size(), 1u);
    ASSERT_EQ(lua.Named("CmdShowRandomBoss").size(), 1u);
    EXPECT_EQ(lua.Named("CmdShowRandomBoss")[0].args, (std::vector<Quor::LuaArg>{1, 4}));
    EXPECT_EQ(listener.flag, 2000);
    // A catch-up of ten frames, then its end asks for the time left.
    handler.ProcessCmd("64,10,1");
    world->SetCorrectFrameRate(20);
    handler.ProcessCmd("64,20,2");
    EXPECT_EQ(lua.Named("CmdDisplayBossCd").size(), 1u);
    // The boss arrives: the countdown shows 0; a boss frame in the past shows 0 too.
    handler.ProcessCmd("21,20,0,9,50,1000,0");
    world->SetCorrectFrameRate(400);
    world->Monsters().PvpCreator()->SetBossGenerateTime(-1);
    // The boss is due at frame 360: announced at frame 10 that is 350 frames or 35000 ms, and at
    // frame 20 it is 34000 ms. The two zeros come from the arrival and from the boss frame -1 at
    // frame 400.
    EXPECT_EQ(Countdowns(), (std::vector<int>{35000, 34000, 0, 0}));
    Engine::EventDispatcher::Global().UnRegist(Engine::EventDefine::STR_BATTLE_GUIDE_FLAG_ID, onFlag);
}

TEST_F(MonsterWaveTest, ANormalMonsterLeavesTheCountdownAlone) {
    MakeLaneWorld(1);
    Quor::LogicCmdHandler handler;
    // Apart from the frame, this line differs from the boss arrival in the previous test in one
    // field, 1 instead of 9.
    handler.ProcessCmd("21,0,0,1,50,1000,0");
    EXPECT_TRUE(Countdowns().empty());
    EXPECT_EQ(world->Monsters().GetCampActiveCount(0), 1);
}

TEST_F(MonsterWaveTest, RollingBackPastAnAnnouncementRestoresThePreviousBossFrame) {
    MakeLaneWorld(1);
    Quor::LogicCmdHandler handler;
    world->SetCorrectFrameRate(5);
    handler.ProcessCmd("27,5,3,4");  // boss at frame 55
    world->SetCorrectFrameRate(10);
    handler.ProcessCmd("27,10,1,6");  // boss at frame 360
    Quor::PVPMonsterCreator* creator = world->Monsters().PvpCreator();
    EXPECT_EQ(creator->CalcBossGenerateLeftTime(), 35000);
    world->SetCorrectFrameRate(8);
    // Frame 8 lies before the second announcement, so the first counts again: 55 - 8 = 47 frames,
    // or 4700 ms.
    EXPECT_EQ(creator->CalcBossGenerateLeftTime(), 4700);
    world->SetCorrectFrameRate(4);
    // Frame 4 is before both announcements: the recorder is empty and the time left reads 0.
    EXPECT_EQ(creator->CalcBossGenerateLeftTime(), 0);
    EXPECT_EQ(creator->BossCreateRecorder().Count(), 0);
}

TEST_F(MonsterWaveTest, AWaveWithoutABossRowStoresTheIdsAndTellsNoOne) {
    MakeLaneWorld(1);
    FlagListener listener;
    const Act<int> onFlag(&listener, &FlagListener::On);
    Engine::EventDispatcher::Global().Regist(Engine::EventDefine::STR_BATTLE_GUIDE_FLAG_ID, onFlag);
    Quor::LogicCmdHandler handler;
    handler.ProcessCmd("27,0,2,4");
    Quor::PVPMonsterCreator* creator = world->Monsters().PvpCreator();
    EXPECT_EQ(creator->WaveId(), 2);
    EXPECT_EQ(creator->BossId(), 4);
    EXPECT_TRUE(lua.entries.empty());
    EXPECT_EQ(listener.flag, 0);
    Engine::EventDispatcher::Global().UnRegist(Engine::EventDefine::STR_BATTLE_GUIDE_FLAG_ID, onFlag);
}

TEST_F(MonsterWaveTest, PveWavesAndOwnCampBossTimers) {
    MakeLaneWorld(2);
    Quor::LogicCmdHandler handler;
    handler.ProcessCmd("27,0,3,0");
    ASSERT_EQ(lua.Named("CmdPveWave").size(), 1u);
    EXPECT_EQ(lua.Named("CmdPveWave")[0].args, std::vector<Quor::LuaArg>{3});
    handler.ProcessCmd("29,0,1,9,100,200,0");  // the other camp: nothing
    handler.ProcessCmd("29,0,0,9,100,200,0");
    EXPECT_EQ(lua.Names(), (std::vector<std::string>{"CmdPveWave", "CmdSetBossInfo", "CmdShowBossGenerateTime",
                                                     "CmdDisplayBossCd"}));
    // The two times reach Lua as they stand in the line, with no conversion through the current
    // frame.
    EXPECT_EQ(lua.Named("CmdShowBossGenerateTime")[0].args, (std::vector<Quor::LuaArg>{100, 200}));
}

TEST_F(MonsterWaveTest, MeleeRollbackTouchesNoCreator) {
    MakeLaneWorld(1000);
    EXPECT_EQ(world->Monsters().MonsterCreator(), nullptr);
    Add(1, 0, 1, 10, 0);
    world->SetCorrectFrameRate(5);
    // Stepping from frame 5 to 2 is a rollback in a battle that has no creator to roll back. The
    // monster was added before frame 2, so it stays.
    world->SetCorrectFrameRate(2);
    EXPECT_EQ(world->Monsters().GetCampActiveCount(0), 1);
}

}  // namespace
