// End to end without GL: the battle scene, the battle world, the bridge and the real libHalvex.so in
// script mode play a recorded battle from the token answer to the end line. The test stands in for the
// battle connection: it applies each received message as the battle handler does, then hands the raw
// frame to the library, then ticks the scene.
#include "battle/BattleScene.h"
#include "battle/BattleSceneFixture.h"
#include "battle/actors/SummonerCollection.h"
#include "common/LogCapture.h"
#include "net/codec/MemoryStream.h"
#include "net/codec/ProtoWriter.h"
#include "net/messages/BattleFrame.h"
#include "net/messages/MsgHero.h"
#include "net/messages/MsgLoginBSRate.h"
#include "net/messages/MsgUserToken.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

using State = Quor::BaseBattleScene::BattleState;

std::vector<std::uint8_t> Frame(int msgId, const GameMsg::BattleRecord& record) {
    NetDriver::MemoryStream stream(256);
    {
        NetDriver::ProtoWriter writer(stream);
        EXPECT_TRUE(record.Write(writer));
    }
    std::vector<std::uint8_t> frame(NetDriver::BattleFrame::HEAD_SIZE + static_cast<std::size_t>(stream.Length()));
    NetDriver::BattleFrame::WriteHead(frame.data(), stream.Length(), msgId);
    std::copy(stream.Data(), stream.Data() + stream.Length(), frame.begin() + NetDriver::BattleFrame::HEAD_SIZE);
    return frame;
}

GameMsg::MsgLoginBSRate LoginRate(GameMsg::MsgLoginBSRate::ACTIONTYPE action) {
    GameMsg::MsgLoginBSRate m;
    m.Action = action;
    return m;
}

std::vector<std::uint8_t> Tick(std::uint32_t n) {
    std::vector<std::uint8_t> frame(NetDriver::BattleFrame::HEAD_SIZE + 2);
    NetDriver::BattleFrame::WriteHead(frame.data(), 2, 1006);
    frame[4] = 0x08;
    frame[5] = static_cast<std::uint8_t>(n);
    return frame;
}

class BattleSceneLibraryTest : public Testing::BattleSceneFixture {
protected:
    BattleSceneLibraryTest() : BattleSceneFixture(true) {
        script_ = dataDir / "battle-script.txt";
        std::ofstream(script_) << "0\t44,0,0\n"
                                  "3\t64,3,1\n"
                                  "5\t64,5,2\n"
                                  "8\t65,8,0\n"
                                  "12\t66,12,1\n"
                                  "13\t44,13,0\n";
        setenv("HALVEX_SCRIPT", script_.c_str(), 1);
    }
    ~BattleSceneLibraryTest() override { unsetenv("HALVEX_SCRIPT"); }

    // What the battle handler does with one received message, then the raw frame for the library.
    void Receive(const std::vector<std::uint8_t>& frame, const GameMsg::BattleRecord* record = nullptr) {
        BattleDataMgr* data = BattleDataMgr::Instance();
        if (auto* token = dynamic_cast<const GameMsg::MsgUserToken*>(record)) {
            if (token->Action == GameMsg::MsgUserToken::ACTION_OK) {
                data->ClearHeroesInfo();
                data->isCheckToken = true;
            }
        } else if (auto* hero = dynamic_cast<const GameMsg::MsgHero*>(record)) {
            data->SetBattleData(hero->Infolist, static_cast<int>(hero->RndSeed));
        } else if (auto* rate = dynamic_cast<const GameMsg::MsgLoginBSRate*>(record)) {
            if (rate->Action == GameMsg::MsgLoginBSRate::ACTION_ALL_USER) {
                data->isAllUser = true;
                scene->InitBattleWorld();
            } else if (rate->Action == GameMsg::MsgLoginBSRate::ACTION_INS_START_BAT) {
                scene->StartBattle(rate->IsClientReconnect != 0);
            }
        }
        MainLogic::OnRcvMsg(frame.data(), static_cast<std::uint32_t>(frame.size()));
    }

    std::filesystem::path script_;
};

TEST_F(BattleSceneLibraryTest, ARecordedBattlePlaysFromTheTokenAnswerToTheEnd) {
    Data()->selfPsUser = "me";
    scene = std::make_unique<Quor::BattleScene>();
    scene->InitGame(Engine::FURL{"", 0, "Quor.BattleScene", 1});
    Testing::LogCapture log;
    scene->StartPlay();
    ASSERT_TRUE(MainLogic::IsOpen()) << "the real library in script mode";

    GameMsg::MsgUserToken token;
    token.Action = GameMsg::MsgUserToken::ACTION_OK;
    token.PsUser = "me";
    Receive(Frame(1003, token), &token);
    GameMsg::MsgHero heroes;
    heroes.RndSeed = 31337;
    heroes.Infolist = {Testing::Roster(10, "rival", 0), Testing::Roster(11, "me", 1)};
    Receive(Frame(1005, heroes), &heroes);
    EXPECT_EQ(Data()->OwnCamp(), 1);
    Receive(Tick(1));  // a server tick before the start moves nothing
    const auto allUsers = LoginRate(GameMsg::MsgLoginBSRate::ACTION_ALL_USER);
    Receive(Frame(1004, allUsers), &allUsers);
    ASSERT_EQ(scene->State(), State::WaitToken);
    ASSERT_NE(World(), nullptr);
    EXPECT_EQ(World()->Random().Seed(), 31337);

    // The loading screen counts until the preload ends and the scene says it is done.
    for (int i = 0; i < 30 && Index("link.SendRateDone") < 0; ++i) scene->Tick(0.1f);
    ASSERT_EQ(scene->State(), State::WaitDone);
    const auto start = LoginRate(GameMsg::MsgLoginBSRate::ACTION_INS_START_BAT);
    Receive(Frame(1004, start), &start);
    ASSERT_EQ(scene->State(), State::Play);
    EXPECT_EQ(World()->FrameRate(), 0);

    std::vector<bool> rendering;
    for (std::uint32_t n = 2; n <= 20 && scene->State() == State::Play; ++n) {
        Receive(Tick(n));
        scene->Tick(0.1f);
        rendering.push_back(World()->IsPlayRender());
    }
    EXPECT_EQ(scene->State(), State::End);
    EXPECT_EQ(Data()->battleState, MsgBattleState::End);
    EXPECT_EQ(World()->FrameRate(), 12) << "the end line's frame";
    ASSERT_EQ(rendering.size(), 12u);
    EXPECT_EQ(rendering, (std::vector<bool>{true, true, false, false, true, true, true, true, true, true, true, true}));
    EXPECT_EQ(World()->Summoners().GetCampActiveCount(0) + World()->Summoners().GetCampActiveCount(1), 2);
    const long disconnect = Index("link.Disconnect");
    ASSERT_GE(disconnect, 0);
    EXPECT_EQ(journal[static_cast<std::size_t>(disconnect) + 1], "link.ActiveClose");
    ASSERT_TRUE(ports.zoomOutDone);
    ports.zoomOutDone();
    EXPECT_EQ(Lines("lua.CmdBattleEnd"), (std::vector<std::string>{"lua.CmdBattleEnd 1"}));

    // Nothing after the end line: further ticks leave the world where it ended.
    Receive(Tick(30));
    scene->Tick(0.1f);
    EXPECT_EQ(World()->FrameRate(), 12);
    EXPECT_FALSE(log.Has(Host::LogType::Error, "process cmd error"));
    EXPECT_FALSE(log.Has(Host::LogType::Error, "Frame Error"));
    EXPECT_FALSE(log.Has(Host::LogType::Error, "dont process"));

    scene.reset();
    EXPECT_FALSE(MainLogic::IsOpen());
    EXPECT_EQ(World(), nullptr);
}

}  // namespace
