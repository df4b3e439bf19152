// The lobby link: round trips of a request and its response through the Node lobby server on
// loopback (the real TCP transport and lobby handler), and the client's own cost per message
// (encode and package a request; reassemble, decode, read and apply its response) without a peer.
#include "host/Debug.h"
#include "net/codec/PackageProtocol.h"
#include "net/lobby/LobbyConnection.h"
#include "net/lobby/LobbyMessages.h"
#include "net/lobby/LobbySocketEventHandler.h"
#include "net/lobby/SystemTCP.h"
#include "tests/common/LobbyServerProcess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using NetDriver::JsonObject;

// Installs a sink that drops every log line, so writing logs adds nothing to the measured times.
// The sink is set through a static call, so it isn't tied to one connection.
void Quiet() {
    Host::Debug::SetSink([](Host::LogType, std::string_view) {});
}

void MakeParts(NetDriver::LobbyConnection& conn) {
    conn.receiverFactory = std::make_unique<GameMsg::GameLobbySocketReceiverFactory>();
    conn.senderFactory = std::make_unique<GameMsg::GameLobbySocketSenderFactory>();
    // The handler is built with the address of conn, so conn must stay where it is for as long as
    // the handler is used.
    conn.eventHandler = std::make_unique<NetDriver::LobbySocketEventHandler>(&conn);
    conn.eventHandler->Initialize();
}

// Polls without sleeping, since a sleep would add its own delay to the round trip being timed. The
// clock is read only while fewer than n items are queued, so a queue already full enough succeeds
// even with zero seconds.
bool WaitQueued(NetDriver::SocketEventHandler& handler, int n, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (handler.QueuedCount() < n)
        if (std::chrono::steady_clock::now() > deadline) return false;
    return true;
}

void BM_LobbyRoundTripThroughPeer(benchmark::State& state) {
    Quiet();
    if (!Testing::LobbyServerProcess::Installed()) {
        state.SkipWithError("the lobby peer's npm packages are missing");
        return;
    }
    Testing::LobbyServerProcess server("127.0.0.1");
    if (server.port() == 0) {
        state.SkipWithError("the lobby peer did not start");
        return;
    }
    NetDriver::LobbyConnection conn;
    MakeParts(conn);
    conn.socket = std::make_unique<NetDriver::SystemTCP>();
    conn.socket->Context = &conn;
    auto* handler = static_cast<NetDriver::LobbySocketEventHandler*>(conn.eventHandler.get());
    if (!conn.socket->Connect("127.0.0.1", server.port()) || !WaitQueued(*handler, 1, 10)) {
        state.SkipWithError("no handshake");
        return;
    }
    // The loop below waits for a count of 1, so the handshake's item must be off the queue first;
    // left there, it would end the first wait before any response came.
    handler->OnUpdate(0);  // the answer (no world here to apply it)
    const JsonObject request{{"q", 1}, {"text", "a short lobby request"}};
    for (auto _ : state) {
        // One request is in flight at a time, so an iteration is one full round trip.
        conn.SendMessage(1002, std::any(request));
        if (!WaitQueued(*handler, 1, 10)) {
            state.SkipWithError("no response");
            break;
        }
        handler->OnUpdate(0);
    }
    state.SetItemsProcessed(state.iterations());
    conn.socket->Dispose();
}
// Wall time, because part of each round trip is spent outside this thread.
BENCHMARK(BM_LobbyRoundTripThroughPeer)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_LobbyClientCostPerMessage(benchmark::State& state) {
    Quiet();
    NetDriver::LobbyConnection conn;
    MakeParts(conn);
    auto* handler = static_cast<NetDriver::LobbySocketEventHandler*>(conn.eventHandler.get());
    // No socket exists here, so the connect event and the handshake answer are fed to the handler
    // by hand before the first message.
    handler->OnConnected();
    const std::string answer = R"({"code":200,"sys":{"dictVersion":"1"},"user":{"lv":1009}})";
    const auto hs = NetDriver::PackageProtocol::encode(
        NetDriver::PackageType::PKG_HANDSHAKE, reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size());
    handler->OnRead(hs.data(), 0, static_cast<int>(hs.size()));
    handler->OnUpdate(0);
    const JsonObject request{{"q", 1}, {"text", "a short lobby request"}};
    const std::string reply = R"({"echo":{"q":1,"text":"a short lobby request"}})";
    NetDriver::BaseStructSend frame;
    std::vector<std::uint8_t> response;
    for (auto _ : state) {
        // Send side: the sender's frame packed as a request package (the bytes the transport writes).
        auto sender = conn.senderFactory->CreateSender(1002);
        sender->Build(std::any(request));
        // The frame is reused, so its position goes back to the start before the sender writes.
        frame.mPosition = 0;
        frame.iSubCommand = 1002;
        sender->Send(frame);
        frame.lobbyPackage(*conn.messageProtocol, std::nullopt);
        // The bytes are never sent; this keeps the compiler from dropping the work that made them.
        benchmark::DoNotOptimize(frame.buffer.data());
        // Receive side: the response to that request as the transport's read hands it over.
        const std::uint32_t id = conn.messageProtocol->reqID();
        response.assign({0x04});
        // Writes the id seven bits at a time, lowest first, with the high bit set on every byte
        // but the last: 300 becomes 0xAC 0x02, and 127 fits in one byte. The id differs per
        // request, so the response is rebuilt inside the timed loop and its cost is part of the
        // result.
        for (std::uint32_t v = id;; v >>= 7) {
            response.push_back(static_cast<std::uint8_t>((v & 0x7F) | (v >= 0x80 ? 0x80 : 0)));
            if (v < 0x80) break;
        }
        response.insert(response.end(), reply.begin(), reply.end());
        const auto package = NetDriver::PackageProtocol::encode(NetDriver::PackageType::PKG_DATA, response);
        handler->OnRead(package.data(), 0, static_cast<int>(package.size()));
        handler->OnUpdate(0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LobbyClientCostPerMessage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
