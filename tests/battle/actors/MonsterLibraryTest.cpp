// End to end, headless: a battle world, the bridge and the real libHalvex.so in script mode play waves,
// moves, hits, kills, a leak, a boss and a pitfall; the live monsters, their lane positions and HP, the
// pitfalls and the players' life are what the script implies, and a rollback of 20 frames with the same
// lines run again gives the same world.
#include "../MonsterFixture.h"
#include "battle/LogicCmdHandler.h"
#include "battle/MainLogic.h"
#include "battle/data/MonsterWaveMgr.h"
#include "battle/map/CampMap.h"
#include "common/HalvexLib.h"
#include "common/LogCapture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Host::LogType;
using Script = std::map<int, std::vector<std::string>>;  // frame -> lines

constexpr int kLastFrame = 30;

// Monster 11 (camp 0) walks 500 a frame and leaks at 22; monster 12 (camp 1) walks 400 a frame, is hit
// and killed at 15; wave 1 announces boss 4 at 8 and the boss, monster 13, enters camp 0 at 10 walking
// 300 a frame; a pitfall of camp 0 lies on camp 1's lane from 3 to 18.
Script MakeScript() {
    Script s;
    s[1] = {"21,1,0,1,11,100,0", "21,1,1,2,12,80,0"};
    s[3] = {"42,3,0,0,0,702,1,3000,21"};
    s[5] = {"23,5,0,11,70,1,0,0,30"};
    s[8] = {"27,8,1,4", "29,8,0,4,35000,1,0"};
    s[10] = {"21,10,0,9,13,500,0"};
    s[12] = {"46,12,0,21,4000"};
    s[15] = {"23,15,1,12,0,0,0,0,80", "22,15,1,12"};
    s[18] = {"43,18,0,21"};
    s[22] = {"22,22,0,11", "62,22,0,9"};
    s[25] = {"23,25,0,13,450,0,0,0,50"};
    for (int f = 2; f <= kLastFrame; ++f) {
        auto& lines = s[f];
        if (f < 22) lines.insert(lines.begin(), "24," + std::to_string(f) + ",0,11," + std::to_string(500 * f));
        if (f < 15) lines.insert(lines.begin(), "24," + std::to_string(f) + ",1,12," + std::to_string(400 * f));
        if (f > 10) lines.push_back("24," + std::to_string(f) + ",0,13," + std::to_string(300 * (f - 10)));
    }
    return s;
}

std::string ScriptFile(const Script& script) {
    std::ostringstream out;
    for (const auto& [frame, lines] : script)
        for (const auto& line : lines) out << frame << '\t' << line << '\n';
    return out.str();
}

class MonsterLibraryTest : public Testing::MonsterFixture {
protected:
    void SetUp() override {
        MonsterFixture::SetUp();
        MainLogic::SetEntries(std::nullopt);
        script_ = std::filesystem::temp_directory_path() / ("quor-monsters-" + std::to_string(getpid()) + ".txt");
    }
    void TearDown() override {
        MainLogic::Dispose();
        unsetenv("HALVEX_SCRIPT");
        std::filesystem::remove(script_);
        MonsterWaveMgr::Instance()->Dispose();
        MonsterFixture::TearDown();
    }
    static void Send(const std::vector<std::uint8_t>& frame) {
        MainLogic::OnRcvMsg(frame.data(), static_cast<std::uint32_t>(frame.size()));
    }

    // The live state the lines set, folded into one number (FNV-1a), entities in instance-id order.
    std::uint64_t Hash() const {
        std::uint64_t h = 1469598103934665603ULL;
        auto mix = [&h](std::int64_t v) {
            for (int i = 0; i < 8; ++i) {
                h ^= static_cast<std::uint8_t>(v >> (8 * i));
                h *= 1099511628211ULL;
            }
        };
        mix(world->FrameRate());
        for (int camp = 0; camp < 2; ++camp) {
            std::vector<Quor::Monster*> monsters;
            world->Monsters().GetActiveEntities(camp, monsters);
            std::sort(monsters.begin(), monsters.end(),
                      [](auto* a, auto* b) { return a->InstanceId() < b->InstanceId(); });
            mix(static_cast<std::int64_t>(monsters.size()));
            for (const Quor::Monster* m : monsters) {
                for (int v : {m->InstanceId(), m->Id(), m->Hp, m->DefaultHp, m->MoveDist(), m->MovePointIndex, m->Pos.x,
                              m->Pos.y, m->StartFrameRate()})
                    mix(v);
            }
            std::vector<Quor::Pitfall*> pitfalls;
            world->Pitfalls().GetActiveEntities(camp, pitfalls);
            mix(static_cast<std::int64_t>(pitfalls.size()));
            for (const Quor::Pitfall* p : pitfalls)
                for (int v : {p->InstanceId(), p->Dist, p->AtkCampType(), p->Pos.x, p->Pos.y}) mix(v);
            if (const Quor::Summoner* player = world->Summoners().FindByCamp(camp)) mix(player->Life);
        }
        mix(world->Monsters().PvpCreator()->CalcBossGenerateLeftTime());
        return h;
    }

    std::filesystem::path script_;
};

TEST_F(MonsterLibraryTest, AScriptedBattleLeavesTheLanesItImpliesAndARollbackReRunsToTheSameWorld) {
    const Script script = MakeScript();
    std::ofstream(script_) << ScriptFile(script);
    setenv("HALVEX_SCRIPT", script_.c_str(), 1);
    data->HeroesInfo = {Roster(0, 7000, {1001}, {1}), Roster(1, 7001, {1001}, {1})};
    ASSERT_TRUE(MainLogic::Init(1));
    Testing::LogCapture log;
    Send(Testing::TickFrame(1));
    Send(Testing::AllUsersFrame());
    MakeLaneWorld(1);
    world->Summoners().InitSummoners();
    MainLogic::OnFrame();
    MainLogic::BattleStart(false);
    Quor::Pitfall* pitfall = nullptr;
    for (int tick = 1; tick <= kLastFrame; ++tick) {
        Send(Testing::TickFrame(static_cast<std::uint8_t>(tick + 1)));
        MainLogic::OnFrame();
        ASSERT_EQ(world->FrameRate(), tick);
        if (tick == 3) {
            pitfall = world->Pitfalls().FindActiveEntityByInstanceId(0, 21);
            ASSERT_NE(pitfall, nullptr);
            EXPECT_EQ(pitfall->campMap, world->GetCampMap(1));
        }
        if (tick == 14) {
            Quor::Monster* m = world->Monsters().FindActiveEntityByInstanceId(1, 12);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->MoveDist(), 5600);
            EXPECT_EQ(m->MovePointIndex, 1);
            EXPECT_EQ(m->Hp, 80);
        }
        if (tick == 21) {
            Quor::Monster* m = world->Monsters().FindActiveEntityByInstanceId(0, 11);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->Hp, 70);
            EXPECT_EQ(m->MoveDist(), 10500);
            EXPECT_EQ(m->Pos.x, 3000);
            EXPECT_EQ(m->Pos.y, 9500);
        }
    }

    // The lanes: only the boss is left, 6000 along camp 0's lane with 450 of 500 HP.
    EXPECT_EQ(world->Monsters().GetCampActiveCount(1), 0);
    ASSERT_EQ(world->Monsters().GetCampActiveCount(0), 1);
    Quor::Monster* boss = world->Monsters().FindActiveEntityByInstanceId(0, 13);
    ASSERT_NE(boss, nullptr);
    EXPECT_TRUE(boss->IsBoss());
    EXPECT_EQ(boss->Hp, 450);
    EXPECT_EQ(boss->DefaultHp, 500);
    EXPECT_EQ(boss->MoveDist(), 6000);
    EXPECT_EQ(boss->MovePointIndex, 1);
    EXPECT_EQ(boss->Pos.x, 3000);
    EXPECT_EQ(boss->Pos.y, 5000);
    EXPECT_EQ(world->Pitfalls().GetCampActiveCount(0), 0);
    EXPECT_EQ(world->Summoners().FindByCamp(0)->Life, 9);
    EXPECT_EQ(world->Summoners().FindByCamp(1)->Life, 10);
    // The boss: announced at 8 for frame 358; its entry set the countdown to 0.
    std::vector<int> countdowns;
    for (const auto& e : lua.Named("CmdShowBossGenerateTime"))
        for (const auto& a : e.args) countdowns.push_back(std::get<int>(a));
    EXPECT_EQ(countdowns, (std::vector<int>{35000, 35000, 1, 0}));
    EXPECT_EQ(world->Monsters().PvpCreator()->CalcBossGenerateLeftTime(), (358 - kLastFrame) * 100);
    EXPECT_FALSE(log.Has(LogType::Error, "process cmd error"));
    EXPECT_FALSE(log.Has(LogType::Error, "ProcessCmd dont process"));

    // Twenty frames back, then the same lines again from the landing frame on.
    const std::uint64_t live = Hash();
    const int landing = kLastFrame - 20;
    world->SetCorrectFrameRate(landing);
    ASSERT_EQ(world->FrameRate(), landing);
    EXPECT_NE(Hash(), live);
    Quor::LogicCmdHandler handler;
    for (int f = landing; f <= kLastFrame; ++f) {
        if (f > landing) handler.ProcessCmd("63," + std::to_string(f) + ",0");
        auto it = script.find(f);
        if (it == script.end()) continue;
        for (const auto& line : it->second) handler.ProcessCmd(line);
    }
    EXPECT_EQ(world->FrameRate(), kLastFrame);
    EXPECT_EQ(Hash(), live);
}

}  // namespace
