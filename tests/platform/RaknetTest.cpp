// The battle transport of the real libHalvex.so, on its entry points: what it does before an init,
// IPv6 refused, an attempt nobody answers reported as a connect failure, and no callback once
// disposed.
#include "common/BattleServerProcess.h"
#include "engine/NativeLibrary.h"
#include "halvex/Halvex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<int> g_fails{0}, g_failError{-1}, g_connects{0}, g_reads{0}, g_disconnects{0};

void OnRead(const std::uint8_t*, std::uint32_t, std::uint16_t) { ++g_reads; }
void OnConnect() { ++g_connects; }
void OnFail(std::int32_t error) {
    g_failError = error;
    ++g_fails;
}
void OnDisconnect(std::int32_t) { ++g_disconnects; }

template <class Fn>
Fn Entry(const char* name) {
    return reinterpret_cast<Fn>(Engine::NativeLibrary::Halvex().Resolve(name));
}

template <class F>
bool WaitFor(F done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

class RaknetTest : public ::testing::Test {
protected:
    RaknetTest() { g_fails = g_connects = g_reads = g_disconnects = 0, g_failError = -1; }
    ~RaknetTest() override { dispose(); }
    Raknet_Init_t init = Entry<Raknet_Init_t>("Raknet_Init");
    Raknet_Connect_t connect = Entry<Raknet_Connect_t>("Raknet_Connect");
    Raknet_GetConnectState_t state = Entry<Raknet_GetConnectState_t>("Raknet_GetConnectState");
    Raknet_Dispose_t dispose = Entry<Raknet_Dispose_t>("Raknet_Dispose");
};

TEST_F(RaknetTest, DisposeIsHarmlessAndNothingConnectsBeforeAnInitOrOverIPv6) {
    ASSERT_TRUE(init && connect && state && dispose);
    dispose();
    dispose();
    EXPECT_EQ(connect("127.0.0.1", 1), 0);
    EXPECT_EQ(init(&OnRead, &OnConnect, &OnFail, &OnDisconnect, 1, 1), 0);  // IPv6 refused
    EXPECT_EQ(connect("127.0.0.1", 1), 0);
    ASSERT_EQ(init(&OnRead, &OnConnect, &OnFail, &OnDisconnect, 1, 0), 1);
    EXPECT_EQ(connect("::1", 1), 0);
    EXPECT_EQ(connect("not-an-address", 1), 0);
    EXPECT_EQ(state(), RAKNET_STATUS_NONE);
}

TEST_F(RaknetTest, AnAttemptNobodyAnswersIsReportedAsAConnectFailure) {
    // A port the server held a moment ago: nobody listens there now.
    int port = 0;
    {
        Testing::BattleServerProcess server({"--time-limit", "5"});
        port = server.Port();
    }
    ASSERT_EQ(init(&OnRead, &OnConnect, &OnFail, &OnDisconnect, 1, 0), 1);
    ASSERT_EQ(connect("127.0.0.1", static_cast<std::uint32_t>(port)), 1);
    EXPECT_EQ(state(), RAKNET_STATUS_CONNECTING);
    EXPECT_EQ(connect("127.0.0.1", static_cast<std::uint32_t>(port)), 0);  // one attempt at a time
    ASSERT_TRUE(WaitFor([] { return g_fails.load() == 1; }, 10.0));
    EXPECT_EQ(g_failError.load(), RAKNET_ERROR_REFUSED);
    EXPECT_EQ(state(), RAKNET_STATUS_CONNECT_FAIL);
    EXPECT_EQ(g_connects.load(), 0);
}

TEST_F(RaknetTest, NoCallbackOnceDisposed) {
    Testing::BattleServerProcess server({"--time-limit", "10"});
    ASSERT_EQ(init(&OnRead, &OnConnect, &OnFail, &OnDisconnect, 1, 0), 1);
    ASSERT_EQ(connect("127.0.0.1", static_cast<std::uint32_t>(server.Port())), 1);
    // The state turns before the transport's thread calls back: wait for both.
    ASSERT_TRUE(WaitFor([&] { return state() == RAKNET_STATUS_CONNECTED && g_connects.load() == 1; }, 5.0));
    dispose();
    EXPECT_EQ(state(), RAKNET_STATUS_NONE);
    server.Kill();  // a loss now would have been reported, had the client still lived
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(g_fails.load(), 0);
    EXPECT_EQ(g_disconnects.load(), 0);
}

}  // namespace
