// The connections' state machines on a manual clock, over a scripted transport (the real one is
// exercised against the battle test server in BattleLinkTest): reconnect timelines of the lobby,
// battle and direct battle worlds, sends, the frame pool, switching and the simulated link.
#include "net/Connection.h"

#include "common/LogCapture.h"
#include "common/NetFixture.h"
#include "net/battle/BattleConnection.h"
#include "net/battle/BattleSocketEventHandler.h"
#include "net/messages/BattleMsg.h"
#include "net/messages/MsgAction.h"
#include "net/messages/MsgBattleOpt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the scripted transport does: the attempts (bit n: the n-th attempt, from 1) that connect,
// and when an established link is lost.
struct Script {
    unsigned connectOn = 0;
    double dropAt = -1.0;
};
Script g_script;
double g_now = 0.0;
int g_attempts = 0;
std::vector<std::string> g_events;

std::string At(double t) {
    std::ostringstream out;
    out << t;
    return out.str();
}

// Reports its outcome in the update after the attempt, as a transport's thread would a moment later.
class ScriptedSocket : public NetDriver::Socket {
public:
    bool Connect(const std::string&, int) override {
        ++g_attempts;
        g_events.push_back(At(g_now) + " connect");
        connecting_ = true;
        return true;
    }
    void Send(const std::uint8_t* bytes, int length, NetDriver::PacketReliability) override {
        sent.emplace_back(bytes, bytes + length);
    }
    void OnUpdate(float) override {
        NetDriver::SocketEventHandler* handler = Context ? Context->eventHandler.get() : nullptr;
        if (connecting_) {
            connecting_ = false;
            if (g_attempts < 32 && (g_script.connectOn >> g_attempts) & 1u)
                connected_ = true;
            else if (handler)
                handler->OnConnectFail(NetDriver::SocketErrorType::ConnectionRefused);
        } else if (connected_ && g_script.dropAt >= 0 && g_now >= g_script.dropAt) {
            connected_ = false;
            g_script.dropAt = -1;
            if (handler) handler->OnDisconnect(NetDriver::SocketErrorType::ConnectionReset);
        }
    }
    bool Isconnecting() override { return connecting_; }
    bool Isconnected(bool) override { return connected_; }

    std::vector<std::vector<std::uint8_t>> sent;

private:
    bool connecting_ = false;
    bool connected_ = false;
};

// The lobby handler's answer to a failed connect is a reconnect.
class ReconnectingHandler : public NetDriver::SocketEventHandler {
public:
    using SocketEventHandler::SocketEventHandler;
    void OnConnectFail(NetDriver::SocketErrorType) override {
        if (Context()) Context()->Reconnect();
    }
};

const bool kRegistered = NetDriver::SocketRegistry::Register<ScriptedSocket>("Test.ScriptedSocket") &&
                         NetDriver::EventHandlerRegistry::Register<ReconnectingHandler>("Test.ReconnectingHandler");

class ConnectionTest : public Testing::NetFixture {
public:
protected:
    ConnectionTest() {
        EXPECT_TRUE(kRegistered);
        g_script = {};
        g_now = 0.0;
        g_attempts = 0;
        g_events.clear();
    }

    static Engine::WorldContext Scripted(Engine::WorldType type) {
        Engine::WorldContext c = Context(type, "127.0.0.1", 7000);
        c.settings.lobbySocketType = "Test.ScriptedSocket";
        c.settings.lobbyEventHandlerType = "Test.ReconnectingHandler";
        c.settings.battleSocketType = "Test.ScriptedSocket";
        return c;
    }

    // Runs frames of 1/8 s (exact in binary) until `seconds`, noting the Lua UI's commands.
    void RunUntil(double seconds) {
        constexpr float dt = 0.125f;
        while (g_now + dt <= seconds + 1e-9) {
            g_now += dt;
            Frame(dt);
            for (const std::string& s : TakeSent()) g_events.push_back(At(g_now) + " " + s);
            for (const std::string& s : Testing::SceneCalls::calls) g_events.push_back(At(g_now) + " " + s);
            Testing::SceneCalls::calls.clear();
        }
    }
};

struct TimelineCase {
    const char* what;
    Engine::WorldType world;
    Script script;
    double runFor;
    std::vector<std::string> events;
    NetDriver::ConnectionState end;
};

class ReconnectTimelineTest : public ConnectionTest, public ::testing::WithParamInterface<TimelineCase> {};

TEST_P(ReconnectTimelineTest, FollowsItsTimeline) {
    const TimelineCase& c = GetParam();
    g_script = c.script;
    Testing::LogCapture logs;
    gi->LoadMap(Scripted(c.world));
    TakeSent();
    RunUntil(c.runFor);
    NetDriver::Connection* conn = c.world == Engine::WorldType::Lobby ? Lobby() : Battle();
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(g_events, c.events);
    EXPECT_EQ(conn->State(), c.end);
    if (c.world == Engine::WorldType::Battle_Direct) {
        EXPECT_TRUE(logs.Has(Host::LogType::Warning, "Battle connection reconnect fail with InsideTest."));
    }
    // Giving the battle link up tells the native logic once; a lobby give-up never does.
    const bool battleGaveUp = c.world != Engine::WorldType::Lobby && c.end == NetDriver::ConnectionState::Idle;
    EXPECT_EQ(logicDisconnects, battleGaveUp ? 1 : 0);
}

// The reconnect timelines of the three kinds of world, on a clock of 1/8 s frames.
INSTANTIATE_TEST_SUITE_P(
    Worlds, ReconnectTimelineTest,
    ::testing::Values(
        // A lobby link that never comes up: first retry 1 s after the failure, then every 5 s; five
        // attempts told to the lobby UI, then the give-up.
        TimelineCase{"lobby world, server down",
                     Engine::WorldType::Lobby,
                     {0, -1},
                     28.0,
                     {"0 connect", "1.25 connect", "1.25 CmdReconnect(0,true,1)", "6.5 connect",
                      "6.5 CmdReconnect(0,true,2)", "11.75 connect", "11.75 CmdReconnect(0,true,3)", "17 connect",
                      "17 CmdReconnect(0,true,4)", "22.25 connect", "22.25 CmdReconnect(0,true,5)",
                      "27.5 CmdReconnect(0,false)", "27.5 CmdReconnectFail(0,retry)", "27.625 CmdReconnect(0,false)"},
                     NetDriver::ConnectionState::Idle},
        // A battle link lost at 2 s: four attempts a second apart, each pausing the world and told
        // to the UI with the count and the limit; then the library hears of the loss and the UI gives up.
        TimelineCase{"battle world, link lost",
                     Engine::WorldType::Battle,
                     {1u << 1, 2.0},
                     10.0,
                     {"0 connect", "0.25 CmdReconnect(1,false)", "3.125 connect", "3.125 CmdReconnect(1,true,1,4)",
                      "3.125 Paused", "4.375 connect", "4.375 CmdReconnect(1,true,2,4)", "4.375 Paused",
                      "5.625 connect", "5.625 CmdReconnect(1,true,3,4)", "5.625 Paused", "6.875 connect",
                      "6.875 CmdReconnect(1,true,4,4)", "6.875 Paused", "8.125 CmdReconnect(1,false)",
                      "8.125 CmdReconnectFail(1,retry)", "8.25 CmdReconnect(1,false)"},
                     NetDriver::ConnectionState::Idle},
        // The second attempt comes back: the link resumes and the count starts afresh.
        TimelineCase{"battle world, link back on the second attempt",
                     Engine::WorldType::Battle,
                     {(1u << 1) | (1u << 3), 2.0},
                     6.0,
                     {"0 connect", "0.25 CmdReconnect(1,false)", "3.125 connect", "3.125 CmdReconnect(1,true,1,4)",
                      "3.125 Paused", "4.375 connect", "4.375 CmdReconnect(1,true,2,4)", "4.375 Paused",
                      "4.625 CmdReconnect(1,false)"},
                     NetDriver::ConnectionState::Connected},
        // A direct test battle never retries.
        TimelineCase{"direct battle world, link lost",
                     Engine::WorldType::Battle_Direct,
                     {1u << 1, 2.0},
                     5.0,
                     {"0 connect", "0.25 CmdReconnect(1,false)", "3.125 CmdReconnect(1,false)",
                      "3.125 CmdReconnectFail(1,retry)", "3.25 CmdReconnect(1,false)"},
                     NetDriver::ConnectionState::Idle}));

TEST_F(ConnectionTest, ConnectIsRefusedWithoutAddressAndNotRepeatedWhileConnecting) {
    gi->LoadMap(Scripted(Engine::WorldType::Battle));
    NetDriver::Connection* conn = Battle();
    EXPECT_EQ(conn->State(), NetDriver::ConnectionState::Connecting);
    EXPECT_TRUE(conn->Connect());  // already connecting: no second attempt
    EXPECT_EQ(g_attempts, 1);
    conn->host.clear();
    conn->SetState(NetDriver::ConnectionState::Idle);
    EXPECT_FALSE(conn->Connect());
    EXPECT_EQ(conn->State(), NetDriver::ConnectionState::Idle);
    EXPECT_EQ(g_attempts, 1);
}

TEST_F(ConnectionTest, BattleSendsFrameWhenConnectedAndReportsTheDeadLink) {
    g_script.connectOn = (1u << 1) | (1u << 2);
    gi->LoadMap(Scripted(Engine::WorldType::Battle));
    RunUntil(0.25);
    NetDriver::Connection* conn = Battle();
    ASSERT_EQ(conn->State(), NetDriver::ConnectionState::Connected);
    auto* socket = dynamic_cast<ScriptedSocket*>(conn->socket.get());
    ASSERT_NE(socket, nullptr);
    GameMsg::MsgAction talk;
    talk.Action = GameMsg::MsgAction::actionTalk;
    talk.IdData1 = 3;
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(conn->SendMessage(GameMsg::BattleMsg::_MSG_ACTION, talk));
    ASSERT_EQ(socket->sent.size(), 10u);
    // 12 body bytes: 08 06 10 00 18 03 20 00 28 00 32 00.
    EXPECT_EQ(socket->sent[0], (std::vector<std::uint8_t>{0x10, 0x00, 0xF2, 0x03, 0x08, 0x06, 0x10, 0x00, 0x18, 0x03,
                                                          0x20, 0x00, 0x28, 0x00, 0x32, 0x00}));
    // A payload of another record class, and an id without sender, send nothing.
    GameMsg::MsgBattleOpt opt;
    EXPECT_FALSE(conn->SendMessage(GameMsg::BattleMsg::_MSG_ACTION, opt));
    {
        Testing::LogCapture logs;
        EXPECT_FALSE(conn->SendMessage(GameMsg::BattleMsg::_MSG_PING, talk));
        EXPECT_TRUE(logs.Has(Host::LogType::Warning, "SendMsg Not Work By Type: 2000 "));
    }
    EXPECT_EQ(socket->sent.size(), 10u);

    // Link down: the send fails and the handler turns it into a reconnect.
    g_script.dropAt = 0.0;
    RunUntil(0.375);
    ASSERT_EQ(conn->State(), NetDriver::ConnectionState::Reconnect);
    conn->SetState(NetDriver::ConnectionState::Connected);
    Testing::LogCapture logs;
    EXPECT_FALSE(conn->SendMessage(GameMsg::BattleMsg::_MSG_ACTION, talk));
    EXPECT_TRUE(logs.Has(Host::LogType::Warning, "Send msg error id = 1010, battle connection not connected"));
    EXPECT_EQ(conn->State(), NetDriver::ConnectionState::Reconnect);
}

TEST_F(ConnectionTest, SwitchDropsTheLinkAndConnectsToTheNewAddress) {
    g_script.connectOn = (1u << 1) | (1u << 2);
    gi->LoadMap(Scripted(Engine::WorldType::Battle));
    RunUntil(0.25);
    NetDriver::Connection* conn = Battle();
    ASSERT_EQ(conn->State(), NetDriver::ConnectionState::Connected);
    conn->Switch("127.0.0.2", 7001);
    RunUntil(0.375);
    EXPECT_EQ(conn->host, "127.0.0.2");
    EXPECT_EQ(conn->port, 7001);
    EXPECT_EQ(g_attempts, 2);
    EXPECT_EQ(conn->State(), NetDriver::ConnectionState::Connecting);
}

TEST_F(ConnectionTest, SimulatedLinkConnectsHalfASecondLaterWithoutTransportConnect) {
    Engine::WorldContext c = Scripted(Engine::WorldType::Battle);
    c.netMode = Engine::NetMode::NM_CLIENT;
    gi->LoadMap(c);
    NetDriver::Connection* conn = Battle();
    ASSERT_NE(dynamic_cast<NetDriver::BattleSimulateConnection*>(conn), nullptr);
    EXPECT_EQ(conn->heartbeat, nullptr);
    RunUntil(0.5);
    EXPECT_EQ(conn->State(), NetDriver::ConnectionState::Idle);
    RunUntil(0.625);
    EXPECT_EQ(conn->State(), NetDriver::ConnectionState::Connected);
    EXPECT_EQ(g_attempts, 0);
    // Its sends go to the simulated server (none is made here) and answer false.
    GameMsg::MsgAction talk;
    EXPECT_FALSE(conn->SendMessage(GameMsg::BattleMsg::_MSG_ACTION, talk));
}

class LobbyPromptTest : public ConnectionTest, public ::testing::WithParamInterface<Engine::WorldType> {};

// The lobby link's reconnect prompts belong to the lobby's screens: in a battle world its attempts
// and its give-up go on without a word to the lobby UI (the lobby world's timeline is above).
TEST_P(LobbyPromptTest, TheLobbyLinkRetriesWithoutPromptsOutsideLobbyWorlds) {
    g_script.connectOn = 1u << 1;
    gi->LoadMap(Scripted(Engine::WorldType::Lobby));
    RunUntil(0.25);
    ASSERT_EQ(Lobby()->State(), NetDriver::ConnectionState::Connected);
    Engine::WorldContext battle = Scripted(GetParam());
    battle.fURL.host.clear();  // no battle link: only the lobby's attempts are seen
    battle.fURL.port = 0;
    gi->LoadMap(battle);
    ASSERT_EQ(World()->Context.worldType, GetParam());
    ASSERT_NE(Lobby(), nullptr);
    g_events.clear();
    Testing::LogCapture logs;
    Lobby()->Reconnect();  // as its handler does when the link is lost
    RunUntil(g_now + 30.0);
    const std::vector<std::string> warnings = logs.Texts(Host::LogType::Warning);
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "Lobby connection reconnect."), 5);
    EXPECT_GE(std::count(warnings.begin(), warnings.end(), "Lobby connection reconnect fail."), 1);
    EXPECT_GE(g_attempts, 6);
    for (const std::string& e : g_events) {
        EXPECT_EQ(e.find("CmdReconnect(0,true"), std::string::npos) << e;
        EXPECT_EQ(e.find("CmdReconnectFail(0)"), std::string::npos) << e;
    }
}

INSTANTIATE_TEST_SUITE_P(BattleWorlds, LobbyPromptTest,
                         ::testing::Values(Engine::WorldType::Battle, Engine::WorldType::Battle_Direct));

}  // namespace
