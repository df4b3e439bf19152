// The battle link's intake. BM_IntakePerFrame: the added cost per frame of the handler's intake on
// one thread (whole frame into the ring, decoded into a pooled receiver and queued; then processed
// and the frame handed on). BM_LoopbackFramesPerSecond: operations sent to the battle test server
// on loopback and received back through the real transport, the ring and the receivers.
#include "battle/data/BattleDataMgr.h"
#include "host/Debug.h"
#include "net/battle/BattleConnection.h"
#include "net/battle/BattleLogicLink.h"
#include "net/battle/BattleParts.h"
#include "net/battle/BattleSocketEventHandler.h"
#include "net/lobby/LobbyParts.h"
#include "net/messages/BattleMsg.h"
#include "net/messages/MsgBattleOpt.h"
#include "net/messages/MsgLoginBSRate.h"
#include "net/messages/MsgUserToken.h"

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Both counters only grow and are shared by the two benchmarks, so users take a starting value and
// compare differences. g_handedOn counts every frame the link hands on, g_ops just those with id
// 1007.
std::size_t g_handedOn = 0;
std::size_t g_ops = 0;

// Called at the start of both benchmarks. The static makes the log sink a one-time step through
// the comma expression, while the registrations and the counting callback are repeated on each
// call.
void Quiet() {
    static const bool quiet = (Host::Debug::SetSink([](Host::LogType, std::string_view) {}), true);
    (void)quiet;
    NetDriver::RegisterLobbyParts();
    NetDriver::RegisterBattleParts();
    NetDriver::BattleLogicLink::OnRcvMsg = [](const std::uint8_t* frame, std::uint16_t) {
        ++g_handedOn;
        // The id is little-endian in bytes 2 and 3: 0xEF | (0x03 << 8) is 239 + 768 = 1007.
        if ((frame[2] | (frame[3] << 8)) == 1007) ++g_ops;
    };
}

void BM_IntakePerFrame(benchmark::State& state) {
    Quiet();
    NetDriver::BattleConnection connection;
    connection.receiverFactory = NetDriver::ReceiverFactoryRegistry::Create("GameMsg.GameBattleSocketReceiverFactory");
    NetDriver::BattleSocketEventHandler handler(&connection);
    // A 1007 as the server sends it: 08 01 10 78 18 01 20 02 28 00 30 00.
    const std::uint8_t frame[] = {16,   0,    0xEF, 0x03, 0x08, 0x01, 0x10, 0x78,
                                  0x18, 0x01, 0x20, 0x02, 0x28, 0x00, 0x30, 0x00};
    // The library may run this function several times with different iteration counts, and g_ops
    // carries over between runs.
    const std::size_t before = g_ops;
    for (auto _ : state) {
        // The whole frame goes in, header included: bytes 0 and 1 hold the total length 16, bytes
        // 2 and 3 the id, and 12 body bytes follow.
        handler.OnRead(frame, static_cast<int>(sizeof frame), static_cast<std::uint16_t>(1007));
        handler.OnUpdate(0.0f);
    }
    state.SetItemsProcessed(state.iterations());
    // Each iteration must hand on exactly one operation; a lost or doubled frame would make the
    // timing meaningless.
    if (g_ops - before != static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("a frame did not come through");
}
BENCHMARK(BM_IntakePerFrame);

// The battle test server beside this program, on a free port.
struct Server {
    // Starts the server and learns its port from the "PORT n" line on its standard output. If the
    // pipe, the fork or the exec fails, port stays 0, which callers test.
    Server() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        // Worked out before the fork, so the child has nothing left to do but redirect its output
        // and exec.
        const std::string path =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "battle_test_server").string();
        pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::execl(path.c_str(), path.c_str(), "--port", "0", "--tokens", "room", "--players", "1", "--time-limit",
                    "120", nullptr);
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent has closed its write end by now. Otherwise a child that died without printing
        // would leave the pipe open and the read below would wait forever instead of meeting end
        // of file.
        FILE* out = ::fdopen(fds[0], "r");
        unsigned p = 0;
        if (out && std::fscanf(out, "PORT %u", &p) == 1) port = static_cast<int>(p);
        if (out) std::fclose(out);
    }
    ~Server() {
        // The guard matters because kill() gives 0 and -1 a special meaning: they address a whole
        // process group or every process that may be signalled. waitpid then reaps the child so
        // that no zombie stays behind.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = -1;
    int port = 0;
};

// Drives the connection on this thread until done() holds or the time is up. The condition is
// tested before the first tick, so one that already holds returns true at once. The deadline is
// checked between ticks and cannot interrupt one.
template <class F>
bool Pump(NetDriver::Connection& c, F done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        c.Tick(0.001f);
        std::this_thread::yield();
    }
    return true;
}

void BM_LoopbackFramesPerSecond(benchmark::State& state) {
    Quiet();
    // Declared before the connection, so it is destroyed after it, and the early returns below
    // also stop the process.
    Server server;
    if (server.port == 0) {
        state.SkipWithError("battle_test_server did not start");
        return;
    }
    NetDriver::BattleConnection c;
    c.host = "127.0.0.1";
    c.port = server.port;
    c.socketType = "NetDriver.RakNetUDP";
    c.eventHandlerType = "NetDriver.BattleSocketEventHandler";
    c.receiverFactory = NetDriver::ReceiverFactoryRegistry::Create("GameMsg.GameBattleSocketReceiverFactory");
    c.senderFactory = NetDriver::SenderFactoryRegistry::Create("GameMsg.GameBattleSocketSenderFactory");
    c.Connect();
    if (!Pump(
            c, [&] { return c.State() == NetDriver::ConnectionState::Connected; }, 5.0)) {
        state.SkipWithError("no link");
        return;
    }
    GameMsg::MsgUserToken login;
    login.Action = GameMsg::MsgUserToken::ACTION_REQUEST;
    login.PsUser = "bench";
    login.Token = "room";
    c.SendMessage(GameMsg::BattleMsg::_MSG_USER_TOKEN, login);
    // Both login waits count from this one value: three frames after the token, then a fourth
    // after the rate message.
    const std::size_t before = g_handedOn;
    Pump(
        c, [&] { return g_handedOn >= before + 3; }, 5.0);  // answer, roster, all users
    GameMsg::MsgLoginBSRate rateDone;
    rateDone.Action = GameMsg::MsgLoginBSRate::ACTION_RATE_DONE;
    c.SendMessage(GameMsg::BattleMsg::_MSG_LOGINBS_RATE, rateDone);
    Pump(
        c, [&] { return g_handedOn >= before + 4; }, 5.0);  // start
    GameMsg::MsgBattleOpt opt;
    opt.Action = GameMsg::MsgBattleOpt::actionBuyCard;
    constexpr int kBatch = 200;
    for (auto _ : state) {
        // Taken anew for each batch, so an iteration ends only when 200 more operations have been
        // handed on.
        const std::size_t target = g_ops + kBatch;
        for (int i = 0; i < kBatch; ++i) c.SendMessage(GameMsg::BattleMsg::_MSG_BATTLE_OPT, opt);
        if (!Pump(
                c, [&] { return g_ops >= target; }, 10.0)) {
            state.SkipWithError("operations did not come back");
            // SkipWithError does not leave a range-for loop by itself.
            break;
        }
    }
    // One iteration is a batch of 200 round trips, so the item rate reads as operations per
    // second.
    state.SetItemsProcessed(state.iterations() * kBatch);
    // Closes the link while the server process is still running.
    c.Dispose();
}
// Real time is needed because part of the round trip is spent in the server process, which this
// thread's CPU time would miss.
BENCHMARK(BM_LoopbackFramesPerSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
