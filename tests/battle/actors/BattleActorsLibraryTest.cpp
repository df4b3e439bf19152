// End to end, headless: a battle world, the bridge and the real libHalvex.so in script mode play buys,
// merges, changes, swaps, deletions, talents and energy and life changes; the boards, the players and the
// Lua commands sent are what the script implies.
#include "../BattleActorFixture.h"
#include "battle/MainLogic.h"
#include "battle/actors/Hero.h"
#include "battle/actors/SummonerSkillComponent.h"
#include "common/HalvexLib.h"
#include "common/LogCapture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Host::LogType;
using Quor::LuaArg;
using Args = std::vector<LuaArg>;
using Ints = std::vector<int>;

class BattleActorsLibraryTest : public Testing::BattleActorFixture {
protected:
    void SetUp() override {
        BattleActorFixture::SetUp();
        MainLogic::SetEntries(std::nullopt);
        script_ = std::filesystem::temp_directory_path() / ("quor-actors-" + std::to_string(getpid()) + ".txt");
    }
    void TearDown() override {
        MainLogic::Dispose();
        unsetenv("HALVEX_SCRIPT");
        std::filesystem::remove(script_);
        BattleActorFixture::TearDown();
    }
    void UseScript(const std::string& rows) {
        std::ofstream(script_) << rows;
        setenv("HALVEX_SCRIPT", script_.c_str(), 1);
    }
    static void Send(const std::vector<std::uint8_t>& frame) {
        MainLogic::OnRcvMsg(frame.data(), static_cast<std::uint32_t>(frame.size()));
    }
    std::vector<Args> ArgsOf(const char* name) const {
        std::vector<Args> out;
        for (const auto& e : lua.Named(name)) out.push_back(e.args);
        return out;
    }
    Quor::Hero* OnCell(int camp, int cell) { return world->Heroes().FindByCellId(camp, cell); }

    std::filesystem::path script_;
};

TEST_F(BattleActorsLibraryTest, AScriptedBattleLeavesTheBoardsAndPlayersItImplies) {
    UseScript(
        "1\t1,1,0,1001,57,1,0,0\n"   // buy on cell 0
        "1\t1,1,1,1002,58,1,2,0\n"   // the opponent buys
        "2\t61,2,0,90\n"             // energy
        "2\t61,2,0,70,3,20\n"        // energy with the gain shown over cell 3
        "3\t1,3,0,1001,59,1,1,0\n"   // buy on cell 1
        "3\t2,3,0,1001,60,2,1\n"     // merged into a star-2 hero on cell 1
        "3\t5,3,0,57\n"              // the merged heroes leave
        "3\t5,3,0,59\n"              //
        "4\t6,4,0,1002,61,1,6\n"     // a changed hero on cell 6
        "4\t4,4,0,1,6\n"             // swapped
        "4\t7,4,0,60,11,1\n"         // a state on the merged hero
        "5\t45,5,0,501\n"            // a talent
        "5\t62,5,0,8\n"              // life
        "5\t62,5,1,6\n"              //
        "6\t47,6,0,501,503\n"        // the talent replaced
        "6\t1,6,0,1001,62,1,99,0\n"  // a cell the board lacks: refused
        "7\t8,7,0,60,11,0\n");       // the state off
    data->HeroesInfo = {Roster(0, 7000, {1001, 1002}, {1, 1}, {501, 502}), Roster(1, 7001, {1002}, {1})};
    ASSERT_TRUE(MainLogic::Init(1));
    Testing::LogCapture log;
    Send(Testing::TickFrame(1));
    Send(Testing::AllUsersFrame());
    MakeWorld();
    world->Summoners().InitSummoners();
    MainLogic::OnFrame();
    world->SetCorrectFrameRate(0);
    MainLogic::BattleStart(false);
    world->Summoners().StartSummonersSkill();
    lua.entries.clear();
    for (int tick = 1; tick <= 8; ++tick) {
        Send(Testing::TickFrame(static_cast<std::uint8_t>(tick + 1)));
        MainLogic::OnFrame();
        EXPECT_EQ(world->FrameRate(), tick);
    }

    // Boards.
    EXPECT_EQ(world->Heroes().GetCampActiveCount(0), 2);
    Quor::Hero* changed = OnCell(0, 1);
    Quor::Hero* merged = OnCell(0, 6);
    ASSERT_NE(changed, nullptr);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(changed->Id(), 1002);
    EXPECT_EQ(changed->InstanceId(), 61);
    EXPECT_EQ(merged->Id(), 1001);
    EXPECT_EQ(merged->InstanceId(), 60);
    EXPECT_EQ(merged->StarLevel, 2);
    EXPECT_EQ(merged->States().RecordCount(3006), 2);
    EXPECT_FALSE(merged->IsFixtureState);
    ASSERT_NE(OnCell(1, 2), nullptr);
    EXPECT_EQ(OnCell(1, 2)->InstanceId(), 58);
    EXPECT_EQ(world->Heroes().Count(), 3);  // the deleted heroes are gone from the lists

    // Players.
    Quor::Summoner& own = *world->Summoners().FindByCamp(0);
    Quor::Summoner& other = *world->Summoners().FindByCamp(1);
    EXPECT_EQ(own.Energy, 70);
    EXPECT_EQ(own.BuyHeroCount, 2);
    EXPECT_EQ(other.BuyHeroCount, 1);
    EXPECT_EQ(own.Life, 8);
    EXPECT_EQ(other.Life, 6);
    EXPECT_EQ(own.InitiativeTalentId, (Ints{503, 502}));
    EXPECT_EQ(own.SkillComp->PubCd().FrameRate(), 5);
    EXPECT_EQ(alert.entries.size(), 1u);
    ASSERT_EQ(hud.entries.size(), 1u);
    EXPECT_EQ(hud.entries[0].text, "Energy20");

    // What went to Lua.
    EXPECT_EQ(ArgsOf("CmdRefreshHeroCount").back(), (Args{Ints{1, 1}}));
    EXPECT_EQ(ArgsOf("CmdShowBattleLife"), (std::vector<Args>{{8, true}, {6, false}}));
    EXPECT_EQ(ArgsOf("CmdRefreshBuyHeroEnergy"), (std::vector<Args>{{100, 20}, {90, 20}, {70, 20}, {70, 30}}));
    EXPECT_EQ(ArgsOf("CmdRefreshPublicCdTime"), (std::vector<Args>{{0, 3000}}));
    EXPECT_EQ(ArgsOf("CmdRefreshTalentCdTime"), (std::vector<Args>{{0, 0, 8000}, {0, 0, 5000}}));
    EXPECT_EQ(ArgsOf("CmdBattleHeros"), (std::vector<Args>{{Ints{1001, 1002}, Ints{503, 502}, true}}));

    EXPECT_EQ(log.Texts(LogType::Error), std::vector<std::string>{"process cmd error:1,6,0,1001,62,1,99,0"});
}

}  // namespace
