/*
 * Pins the lobby protocol byte by byte, without a peer. Requests take an id and leave a pending
 * entry, and a response is matched to its route through that entry, once; pushes bring their route
 * along. What comes out depends on the route: raw text for a Lua route, a parsed object for the
 * others or when the request had a context. The remaining tests cover how ids wrap, what
 * InitProtocol and Clear reset, and that bad input yields no message and a refused encoding no id.
 */
#include "net/codec/LobbyMessageProtocol.h"

#include "common/LogCapture.h"
#include "net/codec/PackageProtocol.h"
#include "net/messages/BaseStructSend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using NetDriver::JsonObject;
using NetDriver::LobbyMessageProtocol;
using NetDriver::MessageType;

// Route 3005 is known only on this side, for a push. Routes used below that stand in neither table
// travel as JSON text.
const JsonObject kServer = JsonObject::parse(R"({
  "1001": {"code": {"option": "required", "type": "uInt32", "tag": 1}, "__tags": {"1": "code"}},
  "3005": {"n": {"option": "optional", "type": "sInt32", "tag": 1}, "__tags": {"1": "n"}}
})");
const JsonObject kClient = JsonObject::parse(R"({
  "1001": {"code": {"option": "required", "type": "uInt32", "tag": 1}, "__tags": {"1": "code"}}
})");

// The bytes from an offset to the end. The offset must not exceed the size.
Bytes Tail(const Bytes& b, std::size_t from) { return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.end()); }

TEST(LobbyMessageProtocolTest, FirstRequestAndItsPackage) {
    LobbyMessageProtocol protocol;
    NetDriver::BaseStructSend frame;
    frame.Reset(1001);
    frame.mObj = JsonObject{{"a", 1}};
    ASSERT_TRUE(frame.lobbyPackage(protocol, std::nullopt));
    // No tables are loaded yet, so even route 1001 goes out as JSON. The package head is type 04
    // and the length 00 00 0B; its 11 bytes are flag 01, id 01, route 03 E9 (3 * 256 + 233 = 1001)
    // and the 7 characters of {"a":1}.
    EXPECT_EQ(frame.buffer,
              (Bytes{0x04, 0x00, 0x00, 0x0B, 0x01, 0x01, 0x03, 0xE9, 0x7B, 0x22, 0x61, 0x22, 0x3A, 0x31, 0x7D}));
    EXPECT_EQ(protocol.reqID(), 1u);
    EXPECT_EQ(protocol.PendingCount(), 1u);

    // The link's own messages are bare JSON, take no id, and get their package type by route.
    frame.Reset(10004);
    frame.mObj = JsonObject::object();
    ASSERT_TRUE(frame.lobbyPackage(protocol, std::nullopt));
    EXPECT_EQ(frame.buffer, (Bytes{0x03, 0x00, 0x00, 0x02, '{', '}'}));
    EXPECT_EQ(protocol.reqID(), 1u);
}

TEST(LobbyMessageProtocolTest, RequestIdsRunFromOneAndSkipZero) {
    LobbyMessageProtocol protocol;
    // The counter holds the last id used, so the next request takes 4294967294. The one after it
    // gets 1: neither 4294967295 nor 0 is handed out.
    protocol.SetReqID(4294967293u);
    const auto a = protocol.Encode(5, JsonObject::object(), std::nullopt);
    const auto b = protocol.Encode(5, JsonObject::object(), std::nullopt);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Bytes(a->begin(), a->begin() + 6), (Bytes{0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F}));  // 4294967294
    EXPECT_EQ(Bytes(b->begin(), b->begin() + 2), (Bytes{0x01, 0x01}));
    EXPECT_EQ(protocol.reqID(), 1u);

    // encode with id 0 is a notification: flag 03, no id, nothing recorded.
    const auto notify = protocol.encode(7, 0, JsonObject::object(), std::nullopt);
    ASSERT_TRUE(notify);
    EXPECT_EQ(*notify, (Bytes{0x03, 0x00, 0x07, '{', '}'}));
    EXPECT_EQ(protocol.PendingCount(), 2u);

    // New tables restart the ids but leave the two requests above pending; only Clear drops those.
    protocol.InitProtocol(kServer, kClient);
    EXPECT_EQ(protocol.reqID(), 0u);
    EXPECT_EQ(protocol.PendingCount(), 2u);
    protocol.Clear();
    EXPECT_EQ(protocol.PendingCount(), 0u);
}

TEST(LobbyMessageProtocolTest, ResponsesAnswerPendingRequestsOnce) {
    Testing::LogCapture log;
    LobbyMessageProtocol protocol;
    protocol.InitProtocol(kServer, kClient);
    ASSERT_TRUE(protocol.Encode(1001, JsonObject{{"code", 5}}, std::nullopt));             // id 1, schema
    ASSERT_TRUE(protocol.Encode(2001, JsonObject{{"q", 1}}, JsonObject{{"who", "lua"}}));  // id 2, context

    // A response to an id never sent: no message, no log.
    EXPECT_FALSE(protocol.Decode(Bytes{0x04, 0x09, 0x7B, 0x7D}).has_value());
    EXPECT_EQ(log.Count(Host::LogType::Error), 0);

    // Flag 04, id 1, then tag 1 with C8 01, which is 72 + 128 = 200. The route 1001 comes from the
    // pending entry.
    const auto first = protocol.Decode(Bytes{0x04, 0x01, 0x08, 0xC8, 0x01});
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->type, MessageType::MSG_RESPONSE);
    EXPECT_EQ(first->id, 1u);
    EXPECT_EQ(first->routeId, 1001u);
    // A Lua route's schema payload arrives as the JSON text the Lua UI takes.
    EXPECT_EQ(first->rawData, std::optional<std::string>(R"({"code":200})"));
    EXPECT_FALSE(first->data.has_value());
    EXPECT_FALSE(protocol.Decode(Bytes{0x04, 0x01, 0x08, 0x01}).has_value());  // already answered

    // With a context the JSON payload is parsed and the context added.
    const auto second = protocol.Decode(Bytes{0x04, 0x02, '{', '"', 'r', '"', ':', '2', '}'});
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->data, JsonObject::parse(R"({"r": 2, "context": {"who": "lua"}})"));

    // Clear forgets what is pending.
    ASSERT_TRUE(protocol.Encode(2001, JsonObject::object(), std::nullopt));
    protocol.Clear();
    EXPECT_FALSE(protocol.Decode(Bytes{0x04, 0x01, '{', '}'}).has_value());
}

TEST(LobbyMessageProtocolTest, PushesByNumberOrText) {
    Testing::LogCapture log;
    LobbyMessageProtocol protocol;
    protocol.InitProtocol(kServer, kClient);
    // Flag 07 and 4E 39: route 20025, payload from offset 3, a Lua route: the raw text.
    auto push = protocol.Decode(Bytes{0x07, 0x4E, 0x39, '[', '1', ']'});
    ASSERT_TRUE(push.has_value());
    EXPECT_EQ(push->type, MessageType::MSG_PUSH);
    EXPECT_EQ(push->routeId, 20025u);
    EXPECT_EQ(push->id, 0u);
    EXPECT_EQ(push->rawData, std::optional<std::string>("[1]"));
    EXPECT_FALSE(push->data.has_value());

    // A schema route decodes (to text, for the Lua UI); the kick (20028) and the batch (10009) are
    // parsed as JSON objects.
    push = protocol.Decode(Bytes{0x07, 0x0B, 0xBD, 0x08, 0x03});
    ASSERT_TRUE(push.has_value());
    EXPECT_EQ(push->rawData, std::optional<std::string>(R"({"n":-2})"));
    EXPECT_FALSE(push->data.has_value());
    push = protocol.Decode(Bytes{0x07, 0x4E, 0x3C, '{', '"', 'r', '"', ':', '1', '}'});
    ASSERT_TRUE(push.has_value());
    EXPECT_EQ(push->data, JsonObject::parse(R"({"r": 1})"));
    push = protocol.Decode(Bytes{0x07, 0x27, 0x19, '{', '}'});
    ASSERT_TRUE(push.has_value());
    EXPECT_EQ(push->routeId, 10009u);
    EXPECT_EQ(push->data, JsonObject::object());

    // A route given as text is logged and ends as route 0.
    push = protocol.Decode(Bytes{0x06, 0x06, 'o', 'n', 'C', 'h', 'a', 't', '{', '}'});
    ASSERT_TRUE(push.has_value());
    EXPECT_EQ(push->routeId, 0u);
    EXPECT_TRUE(log.Has(Host::LogType::Error, "Server Push Msg No Id: onChat"));
    EXPECT_EQ(push->rawData, std::optional<std::string>("{}"));

    // Requests and notifications from the server are no messages.
    EXPECT_FALSE(protocol.Decode(Bytes{0x01, 0x01, 0x00, 0x01}).has_value());
    EXPECT_FALSE(protocol.Decode(Bytes{0x03, 0x00, 0x01}).has_value());
}

TEST(LobbyMessageProtocolTest, MalformedMessagesAreDroppedWithAnError) {
    LobbyMessageProtocol protocol;
    protocol.InitProtocol(kServer, kClient);
    // Ids 1 and 2 must be pending for the two payload rows below. A response to an unknown id is
    // dropped without a log, so those rows would find no error to count. The context on the second
    // matters too: without it the bad JSON would pass through as raw text.
    ASSERT_TRUE(protocol.Encode(1001, JsonObject{{"code", 1}}, std::nullopt));
    ASSERT_TRUE(protocol.Encode(1002, JsonObject::object(), JsonObject{{"c", 1}}));  // parsed: has a context
    struct Case {
        const char* what;
        Bytes body;
    } cases[] = {
        {"empty body", {}},
        {"push without its route", {0x07, 0x4E}},
        {"push with nothing after the flag", {0x06}},
        {"route text past the end", {0x06, 0x09, 'a', 'b'}},
        {"truncated request id", {0x04, 0x80}},
        {"request id wider than 32 bits", {0x04, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
        {"schema payload past the end", {0x04, 0x01, 0x08}},
        {"JSON payload that does not parse", {0x04, 0x02, '{', 'x'}},
        {"kick payload that is no object", {0x07, 0x4E, 0x3C, '[', ']'}},
    };
    for (const auto& c : cases) {
        // A new capture for each row, so that one row's error is not counted for the next.
        Testing::LogCapture log;
        EXPECT_FALSE(protocol.Decode(c.body).has_value()) << c.what;
        EXPECT_EQ(log.Count(Host::LogType::Error), 1) << c.what;
    }
}

TEST(LobbyMessageProtocolTest, RefusedEncodingIsNotSentAndTakesNoId) {
    Testing::LogCapture log;
    LobbyMessageProtocol protocol;
    protocol.InitProtocol(kServer, kClient);
    NetDriver::BaseStructSend frame;
    frame.Reset(1001);
    frame.mObj = JsonObject{{"other", 1}};  // the required "code" is absent
    EXPECT_FALSE(frame.lobbyPackage(protocol, std::nullopt));
    EXPECT_TRUE(frame.buffer.empty());
    // The id is only taken once the payload has been encoded, so a refused message leaves no gap
    // and no pending entry.
    EXPECT_EQ(protocol.reqID(), 0u);
    EXPECT_EQ(protocol.PendingCount(), 0u);
    EXPECT_TRUE(log.Has(Host::LogType::Error, "Lobby message 1001 not encoded: required field code missing"));
    EXPECT_FALSE(protocol.Encode(-3, JsonObject::object(), std::nullopt).has_value());

    // The next good message still takes id 1.
    frame.mObj = JsonObject{{"code", 1}};
    ASSERT_TRUE(frame.lobbyPackage(protocol, std::nullopt));
    // The offset of 4 leaves out the package head; flag, id 1, route 1001 and "code" = 1 remain.
    EXPECT_EQ(Tail(frame.buffer, 4), (Bytes{0x01, 0x01, 0x03, 0xE9, 0x08, 0x01}));
}

TEST(LobbyMessageProtocolTest, InvalidUtf8IsReplacedInJsonText) {
    LobbyMessageProtocol protocol;
    // C3 opens a two-byte character whose second byte is missing. It becomes EF BF BD, the
    // replacement character U+FFFD, where the JSON library's default would be to throw.
    const auto body = protocol.Encode(10001, JsonObject{{"v", std::string("a\xC3", 2)}}, std::nullopt);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(std::string(body->begin(), body->end()), "{\"v\":\"a\xEF\xBF\xBD\"}");
    EXPECT_TRUE(LobbyMessageProtocol::IsLuaRoute(3001));
    EXPECT_FALSE(LobbyMessageProtocol::IsLuaRoute(2303));
    EXPECT_FALSE(LobbyMessageProtocol::IsLuaRoute(10002));
    EXPECT_FALSE(LobbyMessageProtocol::IsLuaRoute(20028));
}

}  // namespace
