/*
 * Checks what GameInstance::LoadMap does to worlds, game modes and network connections. Each test
 * loads one or more contexts that name a registered mode class, then inspects the current world,
 * the event log written by the mode hooks and the counters of battle connections. The lobby
 * connection must survive a change of world, while a battle connection is disposed with its world.
 * A replaced world is cleaned up at once but freed only by PostFrameTick, and several tests depend
 * on that gap.
 */
#include "engine/world/World.h"

#include "common/EngineFrame.h"
#include "common/LogCapture.h"
#include "engine/GameInstance.h"
#include "engine/world/ClassRegistry.h"
#include "engine/world/Controller.h"
#include "engine/world/GameMode.h"
#include "net/NetSystem.h"
#include "net/battle/BattleConnection.h"
#include "util/TimerManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Events of the mode hooks in the order they ran, shared by the modes in this file; the fixture
// empties it before each test.
std::vector<std::string> g_log;

// InitGame and StartPlay run the base version first and log afterwards, so a line means the base
// call has returned. Dispose and ResetWhenPaused only log.
class LobbyMode : public Engine::GameMode {
public:
    void InitGame(Engine::FURL url) override {
        Engine::GameMode::InitGame(url);
        g_log.push_back("Lobby.InitGame " + url.host);
    }
    void StartPlay() override {
        Engine::GameMode::StartPlay();
        g_log.push_back("Lobby.StartPlay");
    }
    void Dispose() override { g_log.push_back("Lobby.Dispose"); }
    void ResetWhenPaused() override { g_log.push_back("Lobby.ResetWhenPaused"); }
};

// Adds nothing but a second class to register, so a battle world writes the same "Lobby." lines to
// the log as a lobby world does.
class BattleMode : public LobbyMode {};

// Counts what happens to battle connections, which are freed with their world.
struct BattleCounters {
    int made = 0, disposed = 0;
};
BattleCounters g_battle;

// Counts constructions and Dispose calls, not live objects: a second Dispose of one connection
// would show up as one more in disposed.
class CountingBattleConnection : public NetDriver::BattleConnection {
public:
    CountingBattleConnection() { ++g_battle.made; }
    void Dispose() override {
        ++g_battle.disposed;
        NetDriver::BattleConnection::Dispose();
    }
};

// Runs during static initialisation, before any test. The && chain stops at the first registration
// that fails, and the fixture then reports it. Controller is registered on purpose as a class that
// exists but is no game mode. The plus sign turns the lambda into a plain function pointer.
const bool kRegistered = Engine::ClassRegistry::Register<LobbyMode>("Test.LobbyMode") &&
                         Engine::ClassRegistry::Register<BattleMode>("Test.BattleMode") &&
                         Engine::ClassRegistry::Register<Engine::Controller>("Test.NotAMode") &&
                         NetDriver::Connection::RegisterClass(
                             "Test.BattleConnection", +[]() -> std::unique_ptr<NetDriver::Connection> {
                                 return std::make_unique<CountingBattleConnection>();
                             });

// Works on a clone, so the shared default context stays as it was. Both battle connection settings
// name the counting class, so the simulated client form is built from it too.
Engine::WorldContext Context(Engine::WorldType type, const std::string& mode,
                             Engine::NetMode net = Engine::NetMode::NM_SERVER) {
    Engine::WorldContext c = Engine::WorldContext::DefaultContext().Clone();
    c.worldType = type;
    c.netMode = net;
    c.fURL.host = "127.0.0.1";
    c.fURL.port = 7000;
    c.fURL.gameType = mode;
    c.settings.battleConnectionClass = "Test.BattleConnection";
    c.settings.battleSimulateConnectionClass = "Test.BattleConnection";
    return c;
}

class WorldTest : public Testing::EngineFrame {
protected:
    WorldTest() {
        EXPECT_TRUE(kRegistered);
        // Both globals outlive a test, so what an earlier one left behind must go before this one
        // loads a map.
        g_log.clear();
        g_battle = {};
        gi = Engine::GameInstance::Instance();
    }
    Engine::GameInstance* gi;
};

TEST_F(WorldTest, LobbyConnectionPassesFromWorldToWorldAndBattleConnectionEndsWithItsWorld) {
    gi->LoadMap(Context(Engine::WorldType::Lobby, "Test.LobbyMode"));
    Engine::World* lobbyWorld = gi->GetWorld();
    NetDriver::Connection* lobby = lobbyWorld->NetSystem->LobbyConnection();
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->world, lobbyWorld);
    // The lobby's TCP transport tries the (closed) port: connecting, or already retrying.
    const NetDriver::ConnectionState s = lobby->State();
    EXPECT_TRUE(s == NetDriver::ConnectionState::Connecting || s == NetDriver::ConnectionState::Reconnect)
        << NetDriver::EnumName(s);
    EXPECT_EQ(lobbyWorld->NetSystem->BattleConnection(), nullptr);

    gi->LoadMap(Context(Engine::WorldType::Battle, "Test.BattleMode"));
    Engine::World* battleWorld = gi->GetWorld();
    EXPECT_EQ(battleWorld->NetSystem->LobbyConnection(), lobby);  // the same, still open
    EXPECT_FALSE(lobby->IsDisposed());
    EXPECT_EQ(lobby->world, battleWorld);
    NetDriver::Connection* battle = battleWorld->NetSystem->BattleConnection();
    ASSERT_NE(battle, nullptr);
    EXPECT_NE(battle->heartbeat, nullptr);
    EXPECT_EQ(battle->world, battleWorld);
    // The old pointer can still be read because no PostFrameTick has run since the change: the
    // lobby world is cleaned up and has lost its NetSystem, but is not freed yet.
    EXPECT_TRUE(lobbyWorld->IsCleanedUp());
    EXPECT_EQ(lobbyWorld->NetSystem, nullptr);

    gi->LoadMap(Context(Engine::WorldType::Lobby, "Test.LobbyMode"));
    // Three loads included one battle world, so one connection was made, and leaving that world
    // disposed it exactly once.
    EXPECT_EQ(g_battle.made, 1);
    EXPECT_EQ(g_battle.disposed, 1);
    EXPECT_EQ(gi->GetWorld()->NetSystem->BattleConnection(), nullptr);
    EXPECT_EQ(gi->GetWorld()->NetSystem->LobbyConnection(), lobby);
    // The order matters as much as the content: each old mode is disposed before the next one gets
    // InitGame.
    EXPECT_EQ(g_log, (std::vector<std::string>{"Lobby.InitGame 127.0.0.1", "Lobby.StartPlay", "Lobby.Dispose",
                                               "Lobby.InitGame 127.0.0.1", "Lobby.StartPlay", "Lobby.Dispose",
                                               "Lobby.InitGame 127.0.0.1", "Lobby.StartPlay"}));
}

TEST_F(WorldTest, ClientModeBattleIsSimulatedWithoutHeartbeat) {
    gi->LoadMap(Context(Engine::WorldType::Battle_Direct, "Test.BattleMode", Engine::NetMode::NM_CLIENT));
    NetDriver::Connection* battle = gi->GetWorld()->NetSystem->BattleConnection();
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(battle->heartbeat, nullptr);
    EXPECT_EQ(battle->State(), NetDriver::ConnectionState::Idle);
    gi->TimerManager()->Tick(0.6f);  // the client form counts as connected half a second later
    EXPECT_EQ(battle->State(), NetDriver::ConnectionState::Connected);
}

TEST_F(WorldTest, ANamedClassThatIsNoGameModeIsLoggedAndNoHookRuns) {
    for (const char* name : {"Test.NotAMode", "No.Such.Class"}) {
        Testing::LogCapture logs;
        gi->LoadMap(Context(Engine::WorldType::Lobby, name));
        Engine::World* w = gi->GetWorld();
        EXPECT_EQ(w->CurrGame, nullptr);
        EXPECT_EQ(Engine::World::Instance, w);
        // One error names the class (the lobby link logs its missing transport besides).
        const auto errors = logs.Texts(Host::LogType::Error);
        EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                                [&](const std::string& e) { return e.find(name) != std::string::npos; }),
                  1)
            << name;
        // CurrGame is null here, so pausing and ticking must get along without a mode.
        w->PauseWorld();
        loop->Step(1);
        gi->Tick();  // ticks the network system alone
        EXPECT_GT(w->NetSystem->LobbyConnection()->ticks, 0);
    }
    EXPECT_TRUE(g_log.empty());
}

TEST_F(WorldTest, PauseWorldTellsTheMode) {
    gi->LoadMap(Context(Engine::WorldType::Lobby, "Test.LobbyMode"));
    gi->GetWorld()->PauseWorld();
    EXPECT_EQ(g_log.back(), "Lobby.ResetWhenPaused");
}

TEST_F(WorldTest, CopyWorldDataToNothingIsLoggedAndChangesNothing) {
    gi->LoadMap(Context(Engine::WorldType::Lobby, "Test.LobbyMode"));
    Engine::World* w = gi->GetWorld();
    NetDriver::NetSystem* net = w->NetSystem;
    Testing::LogCapture logs;
    w->CopyWorldData(nullptr);
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "Copy world data to null!!"));
    EXPECT_EQ(w->NetSystem, net);
    EXPECT_EQ(net->LobbyConnection()->world, w);
}

TEST_F(WorldTest, InstanceNeverPointsAtAFreedWorld) {
    gi->LoadMap(Context(Engine::WorldType::Lobby, "Test.LobbyMode"));
    gi->Cleanup();
    // Cleanup takes the world away from the game instance at once, while the static Instance is
    // checked only after the step that frees the world.
    EXPECT_EQ(gi->GetWorld(), nullptr);
    gi->PostFrameTick();  // the cleaned world is freed at the end of the frame
    EXPECT_EQ(Engine::World::Instance, nullptr);
}

// A mode that changes the scene from inside its own tick and then keeps using itself.
class SceneChangingMode : public Engine::GameMode {
public:
    void Tick(float dt) override {
        Engine::GameMode::Tick(dt);
        if (changed) return;
        // Set before LoadMap, so a further tick of this mode returns early and cannot load the map
        // a second time.
        changed = true;
        Engine::GameInstance::Instance()->LoadMap(Context(Engine::WorldType::Lobby, "Test.LobbyMode"));
        ticksAfterChange += 1;  // this object must still be alive here
        g_log.push_back("after change " + std::to_string(ticksAfterChange));
    }
    bool changed = false;
    int ticksAfterChange = 0;
};
const bool kSceneChanging = Engine::ClassRegistry::Register<SceneChangingMode>("Test.SceneChangingMode");

TEST_F(WorldTest, AWorldChangedFromInsideItsModeIsRetiredAtTheEndOfTheFrame) {
    EXPECT_TRUE(kSceneChanging);
    gi->LoadMap(Context(Engine::WorldType::Lobby, "Test.SceneChangingMode"));
    Engine::World* first = gi->GetWorld();
    loop->Step(1);
    gi->Tick();
    EXPECT_NE(gi->GetWorld(), first);
    EXPECT_TRUE(first->IsCleanedUp());
    // This line is written after LoadMap returned, so the old mode finished its tick although its
    // world had already been replaced and cleaned up. Freeing that world in PostFrameTick must
    // leave Instance on the new one.
    EXPECT_EQ(g_log.back(), "after change 1");
    gi->PostFrameTick();
    EXPECT_EQ(Engine::World::Instance, gi->GetWorld());
}

}  // namespace
