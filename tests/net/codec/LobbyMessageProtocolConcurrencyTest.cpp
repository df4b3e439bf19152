// The lobby protocol's ids and pending map are shared by the main thread (encodes, schema tables)
// and the TCP completion thread (decodes): every response must find its request exactly once.
#include "net/codec/LobbyMessageProtocol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using NetDriver::JsonObject;

TEST(LobbyMessageProtocolConcurrencyTest, ResponsesMeetRequestsAcrossThreads) {
    const JsonObject table = JsonObject::parse(R"({
      "1001": {"code": {"option": "required", "type": "uInt32", "tag": 1}, "__tags": {"1": "code"}}
    })");
    NetDriver::LobbyMessageProtocol protocol;
    constexpr std::uint32_t kCount = 3000;
    std::atomic<std::uint32_t> answered{0};
    std::atomic<bool> timedOut{false};

    std::thread completion([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (std::uint32_t id = 1; id <= kCount; ++id) {
            std::vector<std::uint8_t> body{0x04};
            std::uint32_t v = id;
            while (v >= 0x80) {
                body.push_back(static_cast<std::uint8_t>(v | 0x80));
                v >>= 7;
            }
            body.push_back(static_cast<std::uint8_t>(v));
            body.insert(body.end(), {0x08, 0x07});
            for (;;) {  // the request may not be sent yet
                const auto message = protocol.Decode(body);
                if (message) {
                    if (message->id == id && message->routeId == 1001 &&
                        message->rawData == std::optional<std::string>(R"({"code":7})"))  // a Lua route: its text
                        answered.fetch_add(1);
                    break;
                }
                if (std::chrono::steady_clock::now() > deadline) {
                    timedOut = true;
                    return;
                }
                std::this_thread::yield();
            }
        }
    });

    protocol.InitProtocol(table, table);
    for (std::uint32_t i = 0; i < kCount; ++i) {
        ASSERT_TRUE(protocol.Encode(1001, JsonObject{{"code", i}}, std::nullopt).has_value());
        if (i % 500 == 0) (void)protocol.protobuf();
    }
    completion.join();
    EXPECT_FALSE(timedOut.load());
    EXPECT_EQ(answered.load(), kCount);
    EXPECT_EQ(protocol.PendingCount(), 0u);
}

}  // namespace
