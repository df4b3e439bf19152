// The lobby link over real TCP against the Node lobby server of tests/peers, on 127.0.0.1 and ::1:
// handshake, heartbeats, requests and responses reaching Lua, pushes, batches, kicks, the server
// closing during the handshake and while working, and the time-out of a connect to a silent port.
#include "common/BattleServerProcess.h"
#include "common/LobbyServerProcess.h"
#include "common/LogCapture.h"
#include "common/NetFixture.h"
#include "net/lobby/LobbyConnection.h"
#include "net/lobby/LobbyMessages.h"
#include "net/lobby/LobbySocketEventHandler.h"
#include "net/lobby/SystemTCP.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Json = nlohmann::json;
using Testing::LobbyServerProcess;

std::vector<std::string> g_restarts;
void RecordRestart(Act<> action) {
    g_restarts.push_back(action ? "restart+action" : "restart");
    if (action) action();  // as the launcher does once its restart has completed
}

class LobbyLinkTest : public Testing::NetFixture, public ::testing::WithParamInterface<const char*> {
protected:
    LobbyLinkTest() {
        g_restarts.clear();
        previousRestart_ = GameMsg::PushBeKickedRecv::Restart;
        GameMsg::PushBeKickedRecv::Restart = &RecordRestart;
        Lua("netmsgs = {} UIManager.OnNetMsg = function(route, text) netmsgs[#netmsgs + 1] = route .. ' ' .. text end");
    }
    ~LobbyLinkTest() override { GameMsg::PushBeKickedRecv::Restart = previousRestart_; }

    static Json Schemas() {
        // Schema files as the server keeps them; it sends them compiled in the handshake.
        return Json{{"server", {{"1001", {{"required string name", 1}, {"required uInt32 n", 2}}}}},
                    {"client", {{"1001", {{"required uInt32 a", 1}}}}},
                    {"responses", {{"1001", {{"name", "hero"}, {"n", 7}}}}}};
    }

    // Starts the server and a lobby world connected to it.
    bool Start(Json config = Schemas()) {
        if (!LobbyServerProcess::Installed()) return false;
        server = std::make_unique<LobbyServerProcess>(GetParam(), config);
        if (server->port() == 0) return false;
        gi->LoadMap(Context(Engine::WorldType::Lobby, GetParam(), server->port()));
        return true;
    }
    NetDriver::LobbySocketEventHandler* Handler() const {
        return Lobby() ? dynamic_cast<NetDriver::LobbySocketEventHandler*>(Lobby()->eventHandler.get()) : nullptr;
    }

    // Engine frames of `dt` until `done` holds (real time bounded by `seconds`).
    template <class F>
    bool PumpUntil(F done, double seconds = 10.0, float dt = 0.02f) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            Frame(dt);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    std::vector<std::string> NetMsgs() {
        std::vector<std::string> out;
        LuaBind::LuaState* lua = UI::LuaManager::Instance()->lua();
        const auto table = lua->GetTable("netmsgs");
        for (std::int64_t i = 1; table && i <= table->Length(); ++i) out.push_back(table->Get(i).ToText());
        return out;
    }
    bool Working() const { return Handler() && Handler()->State() == NetDriver::ProtocolState::working; }
    bool Handshaken() {
        if (!PumpUntil([&] { return Working(); })) return false;
        return server->WaitEvent("ack").has_value();
    }
    bool SentHas(const std::string& command) {
        for (const std::string& s : TakeSent()) seen.push_back(s);
        for (const std::string& s : seen)
            if (s == command) return true;
        return false;
    }

    std::unique_ptr<LobbyServerProcess> server;
    std::vector<std::string> seen;  // Lua UI commands seen so far

private:
    GameMsg::PushBeKickedRecv::RestartFn previousRestart_ = nullptr;
};

#define START_OR_SKIP(...)                                                            \
    do {                                                                              \
        if (!Start(__VA_ARGS__)) GTEST_SKIP() << "node or the lobby peer is missing"; \
    } while (0)

TEST_P(LobbyLinkTest, HandshakeWithSchemasThenARequestAndItsResponseReachLua) {
    START_OR_SKIP();
    const auto hello = server->WaitEvent("hello");
    ASSERT_TRUE(hello);
    EXPECT_EQ((*hello)["msg"]["sys"]["version"], "0.3.0");
    EXPECT_EQ((*hello)["msg"]["sys"]["type"], GameMsg::HandShakeClientType);
    EXPECT_EQ((*hello)["msg"]["user"], Json::object());
    ASSERT_TRUE(Handshaken());
    ASSERT_TRUE(PumpUntil([&] { return SentHas("CmdLoginHandShakeComplete()"); }));
    EXPECT_TRUE(SentHas("CmdReconnect(0,false)"));

    // Schema-coded both ways on 1001; JSON on 1002.
    Lua("ok1 = UI.UIGameClient.LobbyNetSend(1001, '{\"a\": 42}')"
        "ok2 = UI.UIGameClient.LobbyNetSend(1002, '{\"b\": \"x\"}')");
    const auto r1 =
        server->WaitFor([](const Json& j) { return j.value("ev", "") == "request" && j["route"] == 1001; }, 10);
    ASSERT_TRUE(r1);
    EXPECT_EQ((*r1)["msg"], (Json{{"a", 42}}));
    EXPECT_EQ((*r1)["id"], 1);
    ASSERT_TRUE(PumpUntil([&] { return NetMsgs().size() == 2; }));
    const std::vector<std::string> msgs = NetMsgs();
    ASSERT_EQ(msgs[0].rfind("1001 ", 0), 0u);
    EXPECT_EQ(Json::parse(msgs[0].substr(5)), (Json{{"name", "hero"}, {"n", 7}}));
    EXPECT_EQ(msgs[1], "1002 {\"echo\":{\"b\":\"x\"}}");  // JSON routes reach Lua as the server wrote them
}

TEST_P(LobbyLinkTest, HeartbeatsAreSentAndAnsweredAndAServerThatStopsAnsweringDropsTheLink) {
    START_OR_SKIP(Json{{"heartbeat", 2}});
    ASSERT_TRUE(Handshaken());
    // The first beat at the first update after the answer, the next 2 s after the server's reply.
    ASSERT_TRUE(server->WaitEvent("heartbeat"));
    EXPECT_EQ(Lobby()->heartbeat->Interval(), 2.0f);
    EXPECT_TRUE(PumpUntil([&] { return Lobby()->heartbeat->CurRetryTimes() == 0; }));
    PumpUntil([] { return false; }, 0.3, 0.5f);  // a few frames, 3 s of clock
    ASSERT_TRUE(server->WaitEvent("heartbeat", 5));

    // A stalled server: beats go unanswered; the fifth expiry counts as a dead path and reconnects.
    Testing::LogCapture logs;
    ASSERT_TRUE(server->Command({{"cmd", "stall"}, {"on", true}}));
    ASSERT_TRUE(PumpUntil([&] { return logs.Has(Host::LogType::Warning, "LobbyHeartBeat _OnTimeout"); }, 20, 0.25f));
    ASSERT_TRUE(PumpUntil([&] { return logs.Has(Host::LogType::Warning, "Lobby connection reconnect."); }, 20, 0.25f));
    ASSERT_TRUE(server->Command({{"cmd", "stall"}, {"on", false}}));
    EXPECT_TRUE(server->WaitEvent("connection"));  // the first, then the reconnect
    EXPECT_TRUE(PumpUntil([&] { return Working(); }));
}

TEST_P(LobbyLinkTest, PushesByRouteAndTextRouteAndABatchInOrder) {
    START_OR_SKIP();
    ASSERT_TRUE(Handshaken());
    Testing::LogCapture logs;
    ASSERT_TRUE(server->Command({{"cmd", "push"}, {"route", 3001}, {"msg", {{"gold", 5}}}}));
    ASSERT_TRUE(server->Command({{"cmd", "push"}, {"route", "area.onChat"}, {"msg", {{"t", "hi"}}}}));
    ASSERT_TRUE(server->Command({{"cmd", "batch"},
                                 {"packages", Json::array({{{"type", 3001}, {"data", "{\"x\":1}"}},
                                                           {{"type", 3003}, {"data", "not json"}},
                                                           {{"data", "{}"}},
                                                           {{"type", 3002}, {"data", {{"y", 2}}}}})}}));
    ASSERT_TRUE(server->Command({{"cmd", "push"}, {"route", 3004}, {"msg", {{"after", true}}}}));
    ASSERT_TRUE(PumpUntil([&] { return NetMsgs().size() == 4; }));
    EXPECT_EQ(NetMsgs(), (std::vector<std::string>{"3001 {\"gold\":5}", "3001 {\"x\":1}", "3002 {\"y\":2}",
                                                   "3004 {\"after\":true}"}));
    // The text route has no number: logged, not handed to Lua; bad batch elements logged and skipped.
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "Server Push Msg No Id: area.onChat"));
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "Lobby batch element 3003 dropped"));
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "no \"type\" route"));
}

struct KickCase {
    Json kick;
    std::vector<std::string> restarts;
    bool pushBeKicked;
};

TEST_P(LobbyLinkTest, EachKickReasonDropsTheLinkWithItsEffect) {
    const std::vector<KickCase> cases = {
        {{{"reason", "duplicate"}}, {"restart+action"}, true}, {{{"reason", "not in login period."}}, {}, false},
        {{{"reason", "guest time use out."}}, {}, false},      {{{"reason", "no adult time use out."}}, {}, false},
        {{{"reason", "maintenance"}}, {"restart"}, false},     {{{"code", 500}}, {}, false},
    };
    START_OR_SKIP();
    for (const KickCase& c : cases) {
        SCOPED_TRACE(c.kick.dump());
        if (Lobby()->State() != NetDriver::ConnectionState::Connected) {
            Lobby()->RetryConnect();
            ASSERT_TRUE(PumpUntil([&] { return Working(); }, 15, 0.5f));
        }
        ASSERT_TRUE(PumpUntil([&] { return Working(); }));
        server->Take("ack");
        g_restarts.clear();
        seen.clear();
        TakeSent();
        Json command = c.kick;
        command["cmd"] = "kick";
        ASSERT_TRUE(server->Command(command));
        ASSERT_TRUE(PumpUntil([&] { return Lobby()->State() == NetDriver::ConnectionState::Idle; }));
        PumpUntil([] { return false; }, 0.1);
        EXPECT_EQ(g_restarts, c.restarts);
        EXPECT_EQ(SentHas("CmdPushBeKicked()"), c.pushBeKicked);
        EXPECT_TRUE(SentHas("CmdReconnect(0,false)"));
        EXPECT_EQ(Lobby()->socket, nullptr);  // the link stays down
    }
}

// A kick reaches the battle too: the battle link is dropped (and the native logic told), not retried.
TEST_P(LobbyLinkTest, AKickDuringABattleDropsTheBattleLink) {
    START_OR_SKIP();
    ASSERT_TRUE(Handshaken());
    Testing::BattleServerProcess battle({"--tokens", "room", "--players", "1", "--time-limit", "30"});
    gi->LoadMap(Context(Engine::WorldType::Battle, "127.0.0.1", battle.Port()));
    ASSERT_NE(Lobby(), nullptr);  // handed on to the battle world
    ASSERT_TRUE(PumpUntil([&] { return Battle() && Battle()->IsConnected(); }));
    ASSERT_TRUE(Working());
    ASSERT_TRUE(server->Command(Json{{"cmd", "kick"}, {"reason", "not in login period."}}));
    ASSERT_TRUE(PumpUntil([&] {
        return Battle()->State() == NetDriver::ConnectionState::Idle &&
               Lobby()->State() == NetDriver::ConnectionState::Idle;
    }));
    PumpUntil([] { return false; }, 1.5);  // longer than a reconnect wait
    EXPECT_EQ(Battle()->State(), NetDriver::ConnectionState::Idle);
    EXPECT_EQ(Battle()->socket, nullptr);
    EXPECT_EQ(logicDisconnects, 1);
    EXPECT_TRUE(g_restarts.empty());
    EXPECT_TRUE(SentHas("CmdReconnect(1,false)"));
    EXPECT_FALSE(SentHas("CmdReconnect(1,true,1,4)"));
    gi->LoadMap(Context(Engine::WorldType::Lobby, GetParam(), server->port()));
}

struct AnswerCase {
    Json config;
    bool ack;       // the acknowledgement reaches the server
    bool complete;  // "CmdLoginHandShakeComplete" reaches Lua
    bool heartbeatStarted;
    const char* error;  // an error line expected, or null
};

TEST_P(LobbyLinkTest, TheHandshakeAnswerDecidesAcknowledgementHeartbeatAndCompletion) {
    const std::vector<AnswerCase> cases = {
        {{{"lv", 1008}}, false, true, false, "LOBBY VERSION MISMATCH!!!"},
        {{{"heartbeat", 0}}, true, true, false, nullptr},
        {{{"heartbeat", 4}}, true, true, true, nullptr},
        {{{"code", 500}}, false, false, false, "Handshake error! Please check your handshake config."},
    };
    bool first = true;
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.config.dump());
        Testing::LogCapture logs;
        seen.clear();
        TakeSent();
        std::unique_ptr<LobbyServerProcess> previous;
        if (first) {
            START_OR_SKIP(c.config);
            first = false;
        } else {
            // A server of its own for each answer; the link switches to it, and the previous server
            // stops only once the link has left it (its close would otherwise race the switch and
            // start a reconnect, which restarts the heartbeat).
            previous = std::move(server);
            server = std::make_unique<LobbyServerProcess>(GetParam(), c.config);
            ASSERT_NE(server->port(), 0);
            Lobby()->Switch(GetParam(), server->port());
        }
        ASSERT_TRUE(PumpUntil([&] { return server->WaitEvent("hello", 0).has_value(); }));
        previous.reset();
        ASSERT_TRUE(PumpUntil([&] { return Working(); }));
        PumpUntil([&] { return SentHas("CmdLoginHandShakeComplete()") || logs.Count(Host::LogType::Error) > 0; });
        PumpUntil([] { return false; }, 0.1);
        EXPECT_EQ(server->WaitEvent("ack", c.ack ? 10 : 0.3).has_value(), c.ack);
        EXPECT_EQ(SentHas("CmdLoginHandShakeComplete()"), c.complete);
        EXPECT_EQ(Lobby()->heartbeat->Started(), c.heartbeatStarted);
        if (c.error) {
            EXPECT_TRUE(logs.Has(Host::LogType::Error, c.error));
        }
    }
}

TEST_P(LobbyLinkTest, AServerClosingDuringTheHandshakeIsNotCalledAgain) {
    Testing::LogCapture logs;
    START_OR_SKIP(Json{{"closeOnHello", true}});
    ASSERT_TRUE(server->WaitEvent("connection"));
    ASSERT_TRUE(server->WaitEvent("hello"));
    ASSERT_TRUE(server->WaitEvent("end"));
    PumpUntil([&] { return logs.Has(Host::LogType::Warning, "LobbyDisconnet RemoteClose"); });
    PumpUntil([] { return false; }, 1.0, 0.5f);  // 10 s or more of clock
    EXPECT_TRUE(logs.Has(Host::LogType::Warning, "LobbyDisconnet RemoteClose"));
    EXPECT_FALSE(logs.Has(Host::LogType::Warning, "Lobby connection reconnect."));
    EXPECT_FALSE(server->WaitEvent("connection", 0.2));
    EXPECT_NE(Handler()->State(), NetDriver::ProtocolState::working);
}

TEST_P(LobbyLinkTest, AnUnreadableHandshakeAnswerFailsTheHandshake) {
    START_OR_SKIP(Json{{"badHandshake", true}});
    Testing::LogCapture logs;
    ASSERT_TRUE(PumpUntil([&] { return Lobby()->State() == NetDriver::ConnectionState::Idle; }));
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "Handshake error! Please check your handshake config."));
    EXPECT_FALSE(Working());
    EXPECT_FALSE(SentHas("CmdLoginHandShakeComplete()"));
    EXPECT_FALSE(server->WaitEvent("ack", 0.2));
}

// Five attempts five seconds apart on the frame clock, then the give-up.
TEST_P(LobbyLinkTest, AServerGoneWhileWorkingIsRetriedFiveTimesFiveSecondsApart) {
    START_OR_SKIP();
    ASSERT_TRUE(Handshaken());
    server->Stop();
    double now = 0.0;
    std::vector<double> attempts;
    bool gaveUp = false;
    constexpr float dt = 0.125f;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!gaveUp && now < 60.0 && std::chrono::steady_clock::now() < deadline) {
        Frame(dt);
        now += dt;
        // Each attempt is refused by the I/O thread: wait (in real time) for its outcome.
        const auto wait = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (Lobby()->State() == NetDriver::ConnectionState::Connecting && std::chrono::steady_clock::now() < wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (const std::string& s : TakeSent()) {
            if (s.rfind("CmdReconnect(0,true,", 0) == 0) attempts.push_back(now);
            if (s == "CmdReconnectFail(0,retry)") gaveUp = true;
        }
    }
    ASSERT_EQ(attempts.size(), 5u);
    for (std::size_t i = 1; i < attempts.size(); ++i) EXPECT_NEAR(attempts[i] - attempts[i - 1], 5.0, 0.25);
    EXPECT_TRUE(gaveUp);
    EXPECT_NEAR(now - attempts.back(), 5.0, 0.25);
}

TEST_P(LobbyLinkTest, SendsFromTwoThreadsArriveWholeAndInEachThreadsOrder) {
    START_OR_SKIP();
    ASSERT_TRUE(Handshaken());
    constexpr int perThread = 200;
    auto sender = [&](int route) {
        for (int i = 0; i < perThread; ++i) {
            NetDriver::JsonObject body{{"i", i}, {"pad", std::string(static_cast<std::size_t>(50 + i * 7 % 900), 'x')}};
            Lobby()->SendMessage(route, std::any(body));
        }
    };
    std::thread a(sender, 2001), b(sender, 2002);
    a.join();
    b.join();
    std::vector<int> next(2, 0);
    for (int n = 0; n < 2 * perThread; ++n) {
        const auto r = server->WaitEvent("request", 10);
        ASSERT_TRUE(r) << n;
        const int k = (*r)["route"].get<int>() - 2001;
        ASSERT_TRUE(k == 0 || k == 1);
        EXPECT_EQ((*r)["msg"]["i"], next[static_cast<std::size_t>(k)]++);
    }
    EXPECT_TRUE(server->Take("error").empty());
}

TEST_P(LobbyLinkTest, LuaRoutesOutsideTheRangeAndOversizedPackagesAreRefused) {
    START_OR_SKIP();
    ASSERT_TRUE(Handshaken());
    Testing::LogCapture logs;
    Lua("r0 = UI.UIGameClient.LobbyNetSend(0, '{}') r1 = UI.UIGameClient.LobbyNetSend(10001, '{}')"
        "r2 = UI.UIGameClient.LobbyNetSend(5, 'nope')");
    LuaBind::LuaState* lua = UI::LuaManager::Instance()->lua();
    EXPECT_FALSE(lua->GetValue("r0").AsBoolean());
    EXPECT_FALSE(lua->GetValue("r1").AsBoolean());
    EXPECT_FALSE(lua->GetValue("r2").AsBoolean());
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "LobbyNetSend route 10001 out of range"));
    auto* conn = dynamic_cast<NetDriver::LobbyConnection*>(Lobby());
    const std::size_t pending = conn->messageProtocol->PendingCount();
    NetDriver::JsonObject big{{"blob", std::string(20000, 'z')}};
    EXPECT_FALSE(conn->SendMessage(1002, std::any(big)));
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "BeginSend is out of range"));
    EXPECT_EQ(conn->messageProtocol->PendingCount(), pending);
    EXPECT_TRUE(conn->SendMessage(1002, std::any(NetDriver::JsonObject{{"small", 1}})));
    EXPECT_TRUE(server->WaitEvent("request"));
}

TEST_P(LobbyLinkTest, GarbageAndAnOversizedLengthAreLoggedAndTheLinkGoesOnOrIsDropped) {
    START_OR_SKIP();
    ASSERT_TRUE(Handshaken());
    Testing::LogCapture logs;
    // A package of an undefined type and a kick that is no JSON: logged, the stream goes on.
    ASSERT_TRUE(server->Command({{"cmd", "raw"},
                                 {"hex",
                                  "09000002abcd"
                                  "05000003ffff00"}}));
    // A push whose text is not valid UTF-8 reaches Lua as it came.
    ASSERT_TRUE(server->Command({{"cmd", "raw"}, {"hex", "0400000d070bb97b2273223a22c328227d"}}));
    ASSERT_TRUE(PumpUntil([&] { return NetMsgs().size() == 1; }));
    EXPECT_EQ(NetMsgs()[0], "3001 {\"s\":\"\xc3(\"}");
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "!!!Lobby Message Package Error type=Unknown"));
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "Lobby kick dropped"));
    // A length past the cap drops the link, which is then connected again.
    ASSERT_TRUE(server->Command({{"cmd", "raw"}, {"hex", "04ffffff00"}}));
    ASSERT_TRUE(PumpUntil([&] { return logs.Has(Host::LogType::Error, "exceeds the limit"); }));
    ASSERT_TRUE(PumpUntil([&] { return logs.Has(Host::LogType::Warning, "Lobby connection reconnect."); }, 15, 0.5f));
    EXPECT_TRUE(server->WaitEvent("hello"));
}

INSTANTIATE_TEST_SUITE_P(Loopback, LobbyLinkTest, ::testing::Values("127.0.0.1", "::1"),
                         [](const auto& param) { return std::string(param.index == 0 ? "IPv4" : "IPv6"); });

// A port whose accept queue is full: the connect never completes, and the 6 s time-out (frame
// clock) reports ConnectTimeout and releases the socket.
class LobbyConnectFailTest : public Testing::NetFixture,
                             public ::testing::WithParamInterface<std::pair<const char*, int>> {};

// An attempt that cannot even start (no such host, a port out of range) is a failure like any
// other: the link retries on its timeline instead of staying in Connecting.
TEST_P(LobbyConnectFailTest, AnAttemptThatCannotStartIsRetried) {
    Testing::LogCapture logs;
    gi->LoadMap(Context(Engine::WorldType::Lobby, GetParam().first, GetParam().second));
    ASSERT_NE(Lobby(), nullptr);
    EXPECT_EQ(Lobby()->State(), NetDriver::ConnectionState::Reconnect);
    EXPECT_TRUE(logs.Has(Host::LogType::Warning, "LobbyOnConnectFail ConnectionUnknow"));
    TakeSent();
    for (int i = 0; i < 10; ++i) Frame(0.125f);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"CmdReconnect(0,true,1)"}));
    EXPECT_EQ(Lobby()->State(), NetDriver::ConnectionState::Reconnect);
    EXPECT_EQ(Lobby()->reconnectCount.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Addresses, LobbyConnectFailTest,
                         ::testing::Values(std::pair<const char*, int>{"no-such-host.invalid", 7000},
                                           std::pair<const char*, int>{"127.0.0.1", 70000},
                                           std::pair<const char*, int>{"::1", -5}));

class SilentPortTest : public Testing::NetFixture {};

// A loopback port that listens but whose accept queue is full, so a connect to it never completes.
struct SilentPort {
    SilentPort() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener, 0) != 0)
            return;
        socklen_t len = sizeof addr;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        for (int i = 0; i < 4; ++i) {
            const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(f, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            fillers.push_back(f);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        port = ntohs(addr.sin_port);
    }
    ~SilentPort() {
        for (int f : fillers) ::close(f);
        if (listener >= 0) ::close(listener);
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int listener = -1;
    int port = 0;  // 0 when the port could not be set up
    std::vector<int> fillers;
};

TEST_F(SilentPortTest, AConnectThatNeverCompletesTimesOutAfterSixSeconds) {
    const SilentPort silent;
    ASSERT_NE(silent.port, 0);

    struct Recorder : NetDriver::SocketEventHandler {
        using SocketEventHandler::SocketEventHandler;
        void OnConnected() override { events.push_back("connected"); }
        void OnTimeout(NetDriver::SocketErrorType t) override { events.push_back(NetDriver::EnumName(t)); }
        void OnConnectFail(NetDriver::SocketErrorType t) override { events.push_back(NetDriver::EnumName(t)); }
        std::vector<std::string> events;
    };
    NetDriver::LobbyConnection conn;
    conn.eventHandler = std::make_unique<Recorder>(&conn);
    auto* recorder = static_cast<Recorder*>(conn.eventHandler.get());
    NetDriver::SystemTCP tcp;
    tcp.Context = &conn;
    ASSERT_TRUE(tcp.Connect("127.0.0.1", silent.port));
    EXPECT_TRUE(tcp.Isconnecting());
    for (int i = 0; i < 47; ++i) gi->TimerManager()->Tick(0.125f);  // 5.875 s
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(recorder->events.empty());
    gi->TimerManager()->Tick(0.25f);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"ConnectTimeout"}));
    EXPECT_FALSE(tcp.Isconnecting());
    EXPECT_FALSE(tcp.Isconnected(false));
    tcp.Dispose();
}

}  // namespace

namespace {

// The transport's events against plain loopback sockets.
struct EventRecorder : NetDriver::SocketEventHandler {
    using SocketEventHandler::SocketEventHandler;
    void OnConnected() override { Add("connected"); }
    void OnTimeout(NetDriver::SocketErrorType t) override { Add(std::string("timeout ") + NetDriver::EnumName(t)); }
    void OnDisconnect(NetDriver::SocketErrorType t) override {
        Add(std::string("disconnect ") + NetDriver::EnumName(t));
    }
    void OnConnectFail(NetDriver::SocketErrorType t) override { Add(std::string("fail ") + NetDriver::EnumName(t)); }
    void Add(const std::string& e) {
        std::lock_guard lock(mutex);
        events.push_back(e);
    }
    std::vector<std::string> Events() {
        std::lock_guard lock(mutex);
        return events;
    }
    std::mutex mutex;
    std::vector<std::string> events;
};

class SystemTCPTest : public Testing::NetFixture {
protected:
    SystemTCPTest() {
        conn.eventHandler = std::make_unique<EventRecorder>(&conn);
        recorder = static_cast<EventRecorder*>(conn.eventHandler.get());
        tcp.Context = &conn;
    }
    ~SystemTCPTest() override { tcp.Dispose(); }
    bool WaitEvents(std::size_t n) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (recorder->Events().size() < n && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return recorder->Events().size() >= n;
    }
    // A listening IPv4 loopback socket on a free port.
    static int Listen(int& port) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(s, 4);
        socklen_t len = sizeof addr;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        return s;
    }

    NetDriver::LobbyConnection conn;
    EventRecorder* recorder = nullptr;
    NetDriver::SystemTCP tcp;
};

TEST_F(SystemTCPTest, AServerThatAcceptsAndClosesGivesConnectedThenRemoteClose) {
    int port = 0;
    const int listener = Listen(port);
    ASSERT_TRUE(tcp.Connect("127.0.0.1", port));
    const int accepted = ::accept(listener, nullptr, nullptr);
    ASSERT_TRUE(WaitEvents(1));
    EXPECT_TRUE(tcp.Isconnected(true));
    Testing::LogCapture logs;
    std::vector<std::uint8_t> big(NetDriver::Socket::bufferLength + 1, 0x55);
    tcp.Send(big.data(), static_cast<int>(big.size()), NetDriver::PacketReliability::RELIABLE_ORDERED);
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "BeginSend is out of range"));
    ::close(accepted);
    ASSERT_TRUE(WaitEvents(2));
    EXPECT_EQ(recorder->Events(), (std::vector<std::string>{"connected", "disconnect RemoteClose"}));
    EXPECT_FALSE(tcp.Isconnected(true));  // closed by the peer, nothing left to read
    ::close(listener);
}

TEST_F(SystemTCPTest, ARefusedConnectionIsReportedAndTheStateIsNone) {
    int port = 0;
    ::close(Listen(port));  // a port nobody listens on any more
    ASSERT_TRUE(tcp.Connect("127.0.0.1", port));
    ASSERT_TRUE(WaitEvents(1));
    EXPECT_EQ(recorder->Events(), (std::vector<std::string>{"fail ConnectionRefused"}));
    EXPECT_EQ(tcp.State(), NetDriver::SOCKET_STATUS::NONE);
    // Its time-out timer, when it comes, finds the attempt settled and reports nothing more.
    for (int i = 0; i < 60; ++i) gi->TimerManager()->Tick(0.125f);
    EXPECT_EQ(recorder->Events().size(), 1u);
}

}  // namespace

namespace {

TEST_F(SystemTCPTest, AConnectedAttemptsTimerNeverFiresInsideTheNextAttempt) {
    int port = 0;
    const int listener = Listen(port);
    ASSERT_TRUE(tcp.Connect("127.0.0.1", port));
    ASSERT_TRUE(WaitEvents(1));
    for (int i = 0; i < 40; ++i) gi->TimerManager()->Tick(0.125f);  // 5 s into the first attempt
    tcp.Disconnect();
    // The second attempt goes to a port whose accept queue is full: it never completes.
    const SilentPort silent;
    ASSERT_NE(silent.port, 0);
    ASSERT_TRUE(tcp.Connect("127.0.0.1", silent.port));
    for (int i = 0; i < 24; ++i) gi->TimerManager()->Tick(0.125f);  // past the first attempt's 6 s
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(recorder->Events(), (std::vector<std::string>{"connected"}));
    EXPECT_TRUE(tcp.Isconnecting());
    for (int i = 0; i < 26; ++i) gi->TimerManager()->Tick(0.125f);  // 6.25 s into the second
    EXPECT_FALSE(tcp.Isconnecting());
    EXPECT_EQ(recorder->Events(), (std::vector<std::string>{"connected", "timeout ConnectTimeout"}));
    ::close(listener);
}

}  // namespace

namespace {

// A retry on the same transport without a Clear between: the refused attempt's timer goes with
// it, so the next attempt times out 6 s after its own start, once.
TEST_F(SystemTCPTest, ARetryWithoutClearHasOneConnectTimerPerAttempt) {
    int port = 0;
    ::close(Listen(port));
    ASSERT_TRUE(tcp.Connect("127.0.0.1", port));
    ASSERT_TRUE(WaitEvents(1));
    for (int i = 0; i < 24; ++i) gi->TimerManager()->Tick(0.125f);  // 3 s into the first attempt
    const SilentPort silent;
    ASSERT_NE(silent.port, 0);
    ASSERT_TRUE(tcp.Connect("127.0.0.1", silent.port));
    for (int i = 0; i < 28; ++i) gi->TimerManager()->Tick(0.125f);  // 6.5 s after the first
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(recorder->Events(), (std::vector<std::string>{"fail ConnectionRefused"}));
    EXPECT_TRUE(tcp.Isconnecting());
    for (int i = 0; i < 22; ++i) gi->TimerManager()->Tick(0.125f);  // 6.25 s after the second
    EXPECT_EQ(recorder->Events(), (std::vector<std::string>{"fail ConnectionRefused", "timeout ConnectTimeout"}));
    for (int i = 0; i < 80; ++i) gi->TimerManager()->Tick(0.125f);
    EXPECT_EQ(recorder->Events().size(), 2u);
}

}  // namespace
