// The scene starters of the UI client: the context each one loads, the command it sends the Lua
// UI first, and the worlds during which a battle starter is ignored.
#include "app/UIGameClient.h"

#include "battle/BattleScene.h"
#include "battle/data/BattleDataMgr.h"
#include "common/EngineFrame.h"
#include "common/LogCapture.h"
#include "engine/GameInstance.h"
#include "engine/world/WorldContext.h"
#include "host/Application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Engine::NetMode;
using Engine::WorldType;
using UI::UIGameClient;

// The program's scene classes register themselves from their own files: a reference links them in, as
// the program's whole-archive link does, whatever the build.
void (*volatile const kLinkTheScenes)(const Quor::BattleScenePorts&) = &Quor::BaseBattleScene::SetDefaultPorts;

class UIGameClientTest : public Testing::EngineFrame {
protected:
    UIGameClientTest() {
        // The starters make the program's own scenes, which read the packaged tables.
        EXPECT_NE(kLinkTheScenes, nullptr);
        Host::Application::SetStreamingAssetsPath(QUOR_TEST_PACKAGED_DIR);
        Lua("sent = '' UIManager = { Command = function(name, ...)"
            "  local args = {...} sent = sent .. name .. '(' .. table.concat(args, ',') .. ');' end }"
            "UserDataMgr = { data = { chief = { uid = 4021 } } } RoomDataMgr = { curRoomId = '88' }");
        client.StartUp();
    }
    std::string Sent() const { return UI::LuaManager::Instance()->lua()->GetValue("sent").ToText(); }
    void ClearSent() { Lua("sent = ''"); }
    static const Engine::World* World() { return Engine::GameInstance::Instance()->GetWorld(); }
    static const Engine::WorldContext& Current() { return World()->Context; }

    UIGameClient client;
};

TEST_F(UIGameClientTest, EachStarterLoadsItsContextAfterItsCommand) {
    const Engine::WorldContext& defaults = Engine::WorldContext::DefaultContext();
    struct Case {
        const char* what;
        void (*start)();
        const char* sent;
        WorldType worldType;
        NetMode netMode;
        const char* host;
        int port;
        const char* gameType;
        int battleType;
        const char* token;
    };
    const Case cases[] = {
        // The lobby starter sends nothing of its own: the first command is its scene's.
        {"lobby", [] { UIGameClient::StartLobby("lobby.example", 7001); }, "CmdStartLobby();", WorldType::Lobby,
         NetMode::NM_SERVER, "lobby.example", 7001, "LobbyScene", 0, ""},
        {"connect battle", [] { UIGameClient::StartConnectBattle("battle.example", 7002, 3); }, "CmdDestroyUI(Lobby);",
         WorldType::Battle, NetMode::NM_SERVER, "battle.example", 7002, "Quor.BattleScene", 3, "4021"},
        {"unload", [] { UIGameClient::StartUnloadBattle(); }, "CmdDestroyUI();", WorldType::Lobby, defaults.netMode, "",
         0, "UnloadBattleScene", 0, ""},
        {"guide", [] { UIGameClient::StartGuideBattle(2); }, "CmdDestroyUI();", WorldType::Battle, NetMode::NM_CLIENT,
         "", 0, "Quor.GuideBattleScene", 2, "pwlax"},
        {"guide unload", [] { UIGameClient::StartGuideUnloadBattle(2); }, "CmdDestroyUI();", WorldType::Lobby,
         defaults.netMode, "", 0, "UnloadGuideBattleScene", 0, ""},
        {"direct", [] { UIGameClient::StartDirectBattle(); }, "CmdDestroyUI();", WorldType::Battle_Direct,
         NetMode::NM_SERVER, "127.0.0.1", 15105, "Quor.BattleScene", 1000, ""},
        // Nothing of the direct battle's context is carried into the next one.
        {"lobby after direct", [] { UIGameClient::StartLobby("lobby.example", 7003); }, "CmdStartLobby();",
         WorldType::Lobby, NetMode::NM_SERVER, "lobby.example", 7003, "LobbyScene", 0, ""},
    };
    for (const Case& c : cases) {
        ClearSent();
        const Engine::World* before = Engine::GameInstance::HasInstance() ? World() : nullptr;
        c.start();
        ASSERT_NE(World(), nullptr) << c.what;
        EXPECT_NE(World(), before) << c.what;
        // The starter's own command comes first; the scene it starts may send more after it.
        const std::string sent = Sent();
        EXPECT_EQ(sent.substr(0, sent.find(';') == std::string::npos ? sent.size() : sent.find(';') + 1), c.sent)
            << c.what;
        const Engine::WorldContext& context = Current();
        EXPECT_EQ(context.worldType, c.worldType) << c.what;
        EXPECT_EQ(context.netMode, c.netMode) << c.what;
        EXPECT_EQ(context.fURL.host, c.host) << c.what;
        EXPECT_EQ(context.fURL.port, c.port) << c.what;
        EXPECT_EQ(context.fURL.gameType, c.gameType) << c.what;
        EXPECT_EQ(context.fURL.battleType, c.battleType) << c.what;
        EXPECT_EQ(context.conInfo ? context.conInfo->token : "", c.token) << c.what;
        EXPECT_EQ(context.settings.lobbyConnectionClass, defaults.settings.lobbyConnectionClass) << c.what;
        EXPECT_EQ(context.settings.battleConnectionClass, defaults.settings.battleConnectionClass) << c.what;
    }
    // The default context is never edited.
    EXPECT_EQ(defaults.worldType, WorldType::Lobby);
    EXPECT_FALSE(defaults.conInfo.has_value());
    EXPECT_EQ(defaults.netMode, NetMode::NM_CLIENT);
    EXPECT_EQ(defaults.fURL.host, "127.0.0.1");
    EXPECT_EQ(defaults.fURL.port, 8090);
    EXPECT_EQ(defaults.fURL.gameType, "Engine.GameMode");
    EXPECT_EQ(defaults.fURL.battleType, -1);
}

TEST_F(UIGameClientTest, BattleStartersCarryTheirLoginDataAndDirectSettings) {
    UIGameClient::StartConnectBattle("battle.example", 7002, 3);
    ASSERT_TRUE(Current().conInfo.has_value());
    EXPECT_EQ(Current().conInfo->wicketId, "88");
    EXPECT_EQ(BattleDataMgr::Instance()->selfPsUser, "4021");
    UIGameClient::StartUnloadBattle();
    EXPECT_FALSE(Current().conInfo.has_value());
    UIGameClient::StartGuideBattle(2);
    ASSERT_TRUE(Current().conInfo.has_value());
    EXPECT_EQ(Current().conInfo->wicketId, "pwlax");
    EXPECT_EQ(BattleDataMgr::Instance()->selfPsUser, "pwlax");
    UIGameClient::StartDirectBattle();
    EXPECT_EQ(Current().directBattleSettings.insType, 1000);
    EXPECT_EQ(Current().directBattleSettings.heroes, (std::vector<int>{1001, 1003, 2000, 2001, 4002}));
    EXPECT_FALSE(Current().conInfo.has_value());
    // A clone keeps none of it.
    const Engine::WorldContext clone = Current().Clone();
    EXPECT_EQ(clone.worldType, WorldType::Lobby);
    EXPECT_EQ(clone.directBattleSettings.insType, 0);
    EXPECT_TRUE(clone.directBattleSettings.heroes.empty());
}

TEST_F(UIGameClientTest, BattleStartersAreIgnoredOnlyInTheirOwnKindOfWorld) {
    UIGameClient::StartGuideBattle(1);
    ASSERT_EQ(Current().worldType, WorldType::Battle);
    const Engine::World* guide = World();
    ClearSent();
    // A tutorial battle is a battle world: neither battle starter runs, and nothing is sent.
    UIGameClient::StartConnectBattle("battle.example", 7002, 3);
    UIGameClient::StartGuideBattle(2);
    EXPECT_EQ(World(), guide);
    EXPECT_EQ(Sent(), "");

    // A direct battle is accepted during a battle, and refuses only another direct battle.
    UIGameClient::StartDirectBattle();
    ASSERT_EQ(Current().worldType, WorldType::Battle_Direct);
    const Engine::World* direct = World();
    ClearSent();
    UIGameClient::StartDirectBattle();
    EXPECT_EQ(World(), direct);
    EXPECT_EQ(Sent(), "");
    UIGameClient::StartGuideBattle(2);
    EXPECT_EQ(Current().fURL.gameType, "Quor.GuideBattleScene");
    // The tutorial scene starts as every battle scene does.
    EXPECT_EQ(Sent(), "CmdDestroyUI();CmdStartPvpBattle();CmdStartLoading();");
}

TEST_F(UIGameClientTest, ConnectBattleWithoutThePlayerOrRoomTablesChangesNothing) {
    UIGameClient::StartLobby("lobby.example", 7001);
    const Engine::World* lobby = World();
    for (const char* code : {"UserDataMgr = nil", "UserDataMgr = { data = {} }", "RoomDataMgr = nil"}) {
        Lua("UserDataMgr = { data = { chief = { uid = 1 } } } RoomDataMgr = { curRoomId = 1 }");
        Lua(code);
        ClearSent();
        Testing::LogCapture logs;
        UIGameClient::StartConnectBattle("battle.example", 7002, 3);
        EXPECT_EQ(World(), lobby) << code;
        EXPECT_EQ(Sent(), "") << code;
        EXPECT_TRUE(logs.Has(Host::LogType::Error, "StartConnectBattle")) << code;
    }
}

TEST_F(UIGameClientTest, StartersRunBeforeTheLuaClientStarts) {
    client.Dispose();
    Testing::LogCapture logs;
    UIGameClient::StartUnloadBattle();
    EXPECT_EQ(Sent(), "");  // commands before the Lua client started are dropped
    ASSERT_NE(World(), nullptr);
    EXPECT_EQ(Current().fURL.gameType, "UnloadBattleScene");
    EXPECT_NE(World()->CurrGame, nullptr);
    EXPECT_TRUE(logs.Has(Host::LogType::Log, "SendCommand CmdDestroyUI dropped"));
}

TEST_F(UIGameClientTest, ShellScenesTellTheLuaUIWhenTheyBeginPlay) {
    struct Case {
        void (*start)();
        const char* sent;
    };
    const Case cases[] = {
        {[] { UIGameClient::StartLobby("lobby.example", 7001); }, "CmdStartLobby();"},
        {[] { UIGameClient::StartUnloadBattle(); }, "CmdDestroyUI();CmdStartUnloadBattle();"},
        {[] { UIGameClient::StartGuideUnloadBattle(3); }, "CmdDestroyUI();CmdStartUnloadBattle();"},
    };
    for (const Case& c : cases) {
        ClearSent();
        c.start();
        EXPECT_EQ(Sent().substr(0, std::string(c.sent).size()), c.sent);
    }
}

}  // namespace
