// The lobby link's thread crossings against the Node lobby server: two threads sending while the
// transport's I/O thread reassembles and queues responses and the main thread applies them, then
// the transport released while responses are still arriving.
#include "common/LobbyServerProcess.h"
#include "net/lobby/LobbyConnection.h"
#include "net/lobby/LobbyMessages.h"
#include "net/lobby/LobbySocketEventHandler.h"
#include "net/lobby/SystemTCP.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(LobbyLinkConcurrencyTest, SendersTheIoThreadAndTheMainThreadTogether) {
    if (!Testing::LobbyServerProcess::Installed()) GTEST_SKIP() << "the lobby peer's npm packages are missing";
    Testing::LobbyServerProcess server("127.0.0.1");
    ASSERT_NE(server.port(), 0);
    NetDriver::LobbyConnection conn;
    conn.receiverFactory = std::make_unique<GameMsg::GameLobbySocketReceiverFactory>();
    conn.senderFactory = std::make_unique<GameMsg::GameLobbySocketSenderFactory>();
    conn.eventHandler = std::make_unique<NetDriver::LobbySocketEventHandler>(&conn);
    conn.eventHandler->Initialize();
    conn.socket = std::make_unique<NetDriver::SystemTCP>();
    conn.socket->Context = &conn;
    auto* handler = static_cast<NetDriver::LobbySocketEventHandler*>(conn.eventHandler.get());
    ASSERT_TRUE(conn.socket->Connect("127.0.0.1", server.port()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (handler->State() != NetDriver::ProtocolState::working && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(handler->State(), NetDriver::ProtocolState::working);

    constexpr int perThread = 150;
    std::atomic<int> sent{0};
    auto sender = [&](int route) {
        for (int i = 0; i < perThread; ++i)
            if (conn.SendMessage(route, std::any(NetDriver::JsonObject{{"i", i}}))) ++sent;
    };
    std::thread a(sender, 2001), b(sender, 2002);
    // The main thread applies what arrives meanwhile.
    int requests = 0;
    while (requests < 2 * perThread && std::chrono::steady_clock::now() < deadline) {
        handler->OnUpdate(0);
        if (server.WaitEvent("request", 0.01)) ++requests;
    }
    a.join();
    b.join();
    EXPECT_EQ(sent.load(), 2 * perThread);
    EXPECT_EQ(requests, 2 * perThread);
    // More requests, and the transport released while their responses come in.
    for (int i = 0; i < 50; ++i) conn.SendMessage(2003, std::any(NetDriver::JsonObject{{"i", i}}));
    handler->OnUpdate(0);
    conn.socket->Dispose();
    conn.socket.reset();
    handler->Clear();
    EXPECT_EQ(handler->QueuedCount(), 0);
}

}  // namespace
