// End to end through the program's paths: the Lua starter of a networked battle, the battle
// connection with its handler, receivers and senders, the battle scene with the program's ports, the
// bridge and the real libHalvex.so in rules mode, the command processors and the actors, against the
// battle test server on loopback (its second seat idle). From the login to the end line, once in rules
// mode and once with a script of recorded lines.
#include "app/UIGameClient.h"
#include "battle/BattleScene.h"
#include "battle/MainLogic.h"
#include "battle/actors/MonsterCollection.h"
#include "battle/actors/SummonerCollection.h"
#include "battle/data/BattleDataMgr.h"
#include "common/BattleServerProcess.h"
#include "common/LibraryBattleFixture.h"
#include "common/LogCapture.h"
#include "engine/battleworld/BattleEntity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

using State = Quor::BaseBattleScene::BattleState;

class BattleSceneLibraryTest : public Testing::LibraryBattleFixture {
protected:
    BattleSceneLibraryTest() { SetLuaPlayerAndRoom(); }
};

TEST_F(BattleSceneLibraryTest, ALoggedInBattleLoadsStartsPlaysAndEndsOnASurrender) {
    Testing::BattleServerProcess server(
        {"--tokens", "room", "--players", "2", "--idle", "1", "--seed", "777", "--time-limit", "60"});
    Testing::LogCapture log;
    UI::UIGameClient::StartConnectBattle("127.0.0.1", server.Port(), 1);
    ASSERT_NE(Scene(), nullptr) << "the program's battle scene is the battle world's game mode";

    // Login, rosters, world, preload, 1004 rate-done from the scene, the server's start.
    ASSERT_TRUE(RunUntil([&] { return Scene()->State() == State::Play; }, 15.0))
        << "state " << static_cast<int>(Scene()->State());
    BattleDataMgr* data = BattleDataMgr::Instance();
    ASSERT_EQ(data->HeroesInfo.size(), 2u);
    EXPECT_EQ(data->OwnCamp(), 1) << "the idle seat is camp 0";
    EXPECT_EQ(data->RandomSeed(), 777);
    EXPECT_TRUE(SentHas("CmdEndLoading()"));
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    ASSERT_NE(world, nullptr);

    // The library's rules create monsters on both lanes once the first wave is due.
    ASSERT_TRUE(RunUntil([&] { return world->Monsters().GetCampActiveCount() > 0; }, 15.0))
        << "frame " << world->FrameRate();
    EXPECT_GT(world->FrameRate(), 0);

    // The surrender goes out through the scene's link; the server's 1009 reaches the library, whose
    // end line ends the scene with the other camp winning.
    Scene()->Ports().link->SendSurrender();
    ASSERT_TRUE(RunUntil([&] { return Scene()->State() == State::End; }, 10.0));
    EXPECT_EQ(data->battleState, MsgBattleState::End);
    EXPECT_TRUE(log.Has(Host::LogType::Log, "Battle end, win camp 0"));
    EXPECT_TRUE(SentHas("CmdBattleEnd(1)"));
    EXPECT_FALSE(log.Has(Host::LogType::Error, "process cmd error"));
    EXPECT_FALSE(log.Has(Host::LogType::Error, "dont process"));
    EXPECT_FALSE(log.Has(Host::LogType::Error, "InitBattleWorld failed"));
}

TEST_F(BattleSceneLibraryTest, ARecordedBattlePlaysItsCatchUpAndEndLinesAtTheServersFrames) {
    const auto script = dataDir / "battle-script.txt";
    std::filesystem::create_directories(dataDir);
    std::ofstream(script) << "0\t44,0,0\n"
                             "3\t64,3,1\n"
                             "5\t64,5,2\n"
                             "8\t65,8,0\n"
                             "12\t66,12,1\n"
                             "13\t44,13,0\n";
    setenv("HALVEX_SCRIPT", script.c_str(), 1);
    Testing::BattleServerProcess server({"--tokens", "room", "--players", "2", "--idle", "1", "--time-limit", "60"});
    Testing::LogCapture log;
    UI::UIGameClient::StartConnectBattle("127.0.0.1", server.Port(), 1);
    ASSERT_NE(Scene(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return Scene()->State() == State::Play; }, 15.0));
    ASSERT_TRUE(MainLogic::IsOpen()) << "the real library in script mode";
    Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    ASSERT_NE(world, nullptr);

    // The render flag at each frame the world reaches: off from the catch-up's start to its end.
    std::vector<std::pair<int, bool>> reached;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (reached.empty() || reached.back().first != world->FrameRate())
                reached.emplace_back(world->FrameRate(), world->IsPlayRender());
            return Scene()->State() == State::End;
        },
        10.0));
    EXPECT_EQ(world->FrameRate(), 12) << "the end line's frame";
    for (const auto& [frame, render] : reached) {
        if (frame < 1) continue;
        EXPECT_EQ(render, frame < 3 || frame >= 5) << "frame " << frame;
    }
    EXPECT_TRUE(log.Has(Host::LogType::Log, "Battle end, win camp 1"));
    EXPECT_TRUE(SentHas("CmdBattleEnd(1)"));
    EXPECT_EQ(world->Summoners().GetCampActiveCount(0) + world->Summoners().GetCampActiveCount(1), 2);

    // Nothing after the end line: the world stays where it ended.
    RunUntil([] { return false; }, 0.5);
    EXPECT_EQ(world->FrameRate(), 12);
    EXPECT_FALSE(log.Has(Host::LogType::Error, "process cmd error"));
    EXPECT_FALSE(log.Has(Host::LogType::Error, "Frame Error"));
}

}  // namespace
