// Our lobby codec against an independent implementation of the same format: the Node.js peer of
// tests/peers (npm pomelo-protocol and pomelo-protobuf), run once for a table of cases.
#include "../NodePeer.h"
#include "common/LogCapture.h"
#include "net/codec/LobbyMessageProtocol.h"
#include "net/codec/PackageProtocol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using NetDriver::JsonObject;
using NetDriver::LobbyMessageProtocol;
using NetDriver::PackageProtocol;
using NetDriver::PackageType;

// The schema of what the client sends. Route 2001 finds Sub in its own "__messages", while 2002
// has none there, so Item must be found as the top-level "message Item" entry. "__tags" is the way
// back from a tag number to a field name and has to agree with the "tag" values above it.
const JsonObject kClient = JsonObject::parse(R"({
  "2001": {
    "code": {"option": "required", "type": "uInt32", "tag": 1},
    "msg": {"option": "optional", "type": "string", "tag": 2},
    "list": {"option": "repeated", "type": "int32", "tag": 3},
    "fl": {"option": "repeated", "type": "float", "tag": 4},
    "sub": {"option": "optional", "type": "Sub", "tag": 5},
    "subs": {"option": "repeated", "type": "Sub", "tag": 6},
    "d": {"option": "optional", "type": "double", "tag": 7},
    "s32": {"option": "optional", "type": "sInt32", "tag": 8},
    "__messages": {"Sub": {"x": {"option": "required", "type": "sInt32", "tag": 1},
                           "name": {"option": "optional", "type": "string", "tag": 2},
                           "__messages": {}, "__tags": {"1": "x", "2": "name"}}},
    "__tags": {"1": "code", "2": "msg", "3": "list", "4": "fl", "5": "sub", "6": "subs", "7": "d", "8": "s32"}
  },
  "2002": {
    "items": {"option": "repeated", "type": "Item", "tag": 1},
    "__messages": {}, "__tags": {"1": "items"}
  },
  "message Item": {
    "id": {"option": "required", "type": "uInt32", "tag": 1},
    "tags": {"option": "repeated", "type": "string", "tag": 2},
    "w": {"option": "repeated", "type": "double", "tag": 3},
    "__messages": {}, "__tags": {"1": "id", "2": "tags", "3": "w"}
  }
})");

// The schema of what the server sends. Route 2001 is deliberately unlike its twin in kClient: tag
// 2 is a repeated User here and a string there, so a codec that picks the wrong table cannot pass.
// Route 3001 stands only here because it is only pushed.
const JsonObject kServer = JsonObject::parse(R"({
  "2001": {
    "code": {"option": "required", "type": "uInt32", "tag": 1},
    "users": {"option": "repeated", "type": "User", "tag": 2},
    "__messages": {"User": {"uid": {"option": "required", "type": "uInt32", "tag": 1},
                            "nick": {"option": "optional", "type": "string", "tag": 2},
                            "pos": {"option": "repeated", "type": "float", "tag": 3},
                            "__messages": {}, "__tags": {"1": "uid", "2": "nick", "3": "pos"}}},
    "__tags": {"1": "code", "2": "users"}
  },
  "2002": {
    "ok": {"option": "required", "type": "sInt32", "tag": 1},
    "__messages": {}, "__tags": {"1": "ok"}
  },
  "3001": {
    "gold": {"option": "required", "type": "uInt32", "tag": 1},
    "delta": {"option": "optional", "type": "sInt32", "tag": 2},
    "note": {"option": "optional", "type": "string", "tag": 3},
    "__messages": {}, "__tags": {"1": "gold", "2": "delta", "3": "note"}
  }
})");

struct Request {
    int route;
    const char* msg;
};
// The position in this table decides the request id: entry 0 goes out as id 1. The values sit at
// edges: both ends of int32, the largest uInt32, and -65, whose zigzag form 129 is the first
// negative to need two varint bytes. The text of "msg" is 7 characters but 10 bytes of UTF-8, so a
// length counted in characters would show.
const Request kRequests[] = {
    {2001, R"({"code": 200, "msg": "h\u00e9llo \u20ac", "list": [1, -1, 2147483647, -2147483648],
              "fl": [1.5, -0.25], "sub": {"x": -3, "name": "s"}, "subs": [{"x": 1, "name": ""}, {"x": 2}],
              "d": 0.1, "s32": -65})"},
    {2001, R"({"code": 4294967295})"},
    {2002, R"({"items": [{"id": 1, "tags": ["a", "b"], "w": [2.5]}, {"id": 2, "tags": ["\u00fc"]}]})"},
    {2003, R"({"free": "json", "n": [1, 2], "o": {"k": null}})"},  // no schema: JSON text
};
struct Response {
    int route;
    const char* msg;
};
// Keep the routes here in step with kRequests, entry by entry. A response names only its id, so
// the route checked after decoding is the one its request was sent with. The answers cover zero,
// the lowest sInt32 and a route without schema.
const Response kResponses[] = {
    // answers to the requests above, in order (ids 1 to 4)
    {2001, R"({"code": 200, "users": [{"uid": 7, "nick": "n\u00f6", "pos": [0.5, -8]}, {"uid": 4294967295}]})"},
    {2001, R"({"code": 0})"},
    {2002, R"({"ok": -2147483648})"},
    {2003, R"({"any": "thing", "list": [true, false]})"},
};
struct Push {
    int route;
    const char* msg;
};
// Pushes carry their own route and no id, so this table may grow without touching the two above.
const Push kPushes[] = {
    {3001, R"({"gold": 1000, "delta": -5, "note": "\u4f60\u597d"})"},
    {3002, R"({"json": "push"})"},  // no schema: a Lua route's raw text
};

// Two lowercase digits for each byte, high half first, so 0x0B is "0b". The peer's packages are
// compared with this text directly, which makes the letter case matter.
std::string Hex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::uint8_t v : b) {
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

// The inverse of Hex. An odd last digit is ignored, and empty text gives no bytes.
Bytes FromHex(const std::string& s) {
    Bytes b;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2)
        b.push_back(static_cast<std::uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return b;
}

// Semantic JSON equality (key order aside, integers equal to the same floats).
::testing::AssertionResult SameJson(const JsonObject& a, const JsonObject& b) {
    // Parsing the dumps again as nlohmann::json sorts the keys, so whatever order either side held
    // drops out. Numbers are compared exactly, with no tolerance; the float fields in the tables
    // above use values such as 0.5 and -0.25 that a float holds without rounding.
    if (nlohmann::json::parse(a.dump()) == nlohmann::json::parse(b.dump())) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.dump() << " vs " << b.dump();
}

class LobbyInteropTest : public ::testing::Test {
protected:
    // GTEST_FAIL is fatal, so the test body does not run without the peer. The missing packages
    // show up as a failure rather than as a skipped test that is easy to overlook.
    void SetUp() override {
        if (!Testing::NodePeer::Installed())
            GTEST_FAIL() << "npm packages missing in tests/peers: run scripts/setup (npm ci --prefix tests/peers)";
    }

    // Sends both schema tables and all cases to the peer in one run and returns its "results"
    // array. When the peer does not run or its answer is unusable, it records a failure and
    // returns an empty array, so callers must assert the size before they index into it.
    JsonObject RunPeer(const JsonObject& cases) {
        JsonObject request = {{"server", kServer}, {"client", kClient}, {"cases", cases}};
        std::string error;
        const auto out = Testing::NodePeer::Run(request.dump(), error);
        // EXPECT is needed here because the ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(out.has_value()) << error;
        if (!out) return JsonObject::array();
        // The false turns off exceptions: text that is no JSON becomes a discarded value, which
        // fails is_object below and is reported along with the peer's raw output.
        const JsonObject answer = JsonObject::parse(*out, nullptr, false);
        EXPECT_TRUE(answer.is_object() && answer.contains("results")) << *out;
        return answer.is_object() && answer.contains("results") ? answer["results"] : JsonObject::array();
    }
};

TEST_F(LobbyInteropTest, RequestsResponsesAndPushesAgree) {
    LobbyMessageProtocol protocol;
    protocol.InitProtocol(kServer, kClient);

    // Our requests (ids 1 to 4) as whole packages; the peer decodes them and encodes the same
    // requests itself; then it answers each and pushes.
    JsonObject cases = JsonObject::array();
    // Our packages are kept because they are used twice: the peer decodes them now, and its own
    // encoding of the same requests is compared with them later.
    std::vector<Bytes> ours;
    // InitProtocol has just restarted the ids, so these calls take 1 to 4 in table order. Each
    // also records its route as pending, which the responses need further down.
    for (const auto& r : kRequests) {
        const auto body = protocol.Encode(r.route, JsonObject::parse(r.msg), std::nullopt);
        ASSERT_TRUE(body.has_value()) << r.msg;
        ours.push_back(PackageProtocol::encode(PackageType::PKG_DATA, *body));
        cases.push_back({{"op", "decodePackage"}, {"package", Hex(ours.back())}});
    }
    // The peer is told the id, since it must write the same one for the packages to match byte for
    // byte.
    for (std::size_t i = 0; i < std::size(kRequests); ++i)
        cases.push_back({{"op", "encodeRequest"},
                         {"id", i + 1},
                         {"route", kRequests[i].route},
                         {"msg", JsonObject::parse(kRequests[i].msg)}});
    for (std::size_t i = 0; i < std::size(kResponses); ++i)
        cases.push_back({{"op", "encodeResponse"},
                         {"id", i + 1},
                         {"route", kResponses[i].route},
                         {"msg", JsonObject::parse(kResponses[i].msg)}});
    for (const auto& p : kPushes)
        cases.push_back({{"op", "encodePush"}, {"route", p.route}, {"msg", JsonObject::parse(p.msg)}});

    // The answers come back in the order of the cases: 4 decoded requests, 4 encoded requests, 4
    // responses and 2 pushes, 14 in all. The index k runs through the four loops without being
    // reset, so a new kind of case needs its loop at the matching place.
    const JsonObject results = RunPeer(cases);
    ASSERT_EQ(results.size(), cases.size()) << results.dump();
    std::size_t k = 0;
    for (std::size_t i = 0; i < std::size(kRequests); ++i, ++k) {
        const auto& got = results[k];
        SCOPED_TRACE(kRequests[i].msg);
        ASSERT_FALSE(got.contains("error")) << got.dump();
        // Package type 4 is PKG_DATA, and message type 0 is a request.
        EXPECT_EQ(got["type"], 4);
        EXPECT_EQ(got["messageType"], 0);
        EXPECT_EQ(got["id"], i + 1);
        EXPECT_EQ(got["route"], kRequests[i].route);
        EXPECT_TRUE(SameJson(got["msg"], JsonObject::parse(kRequests[i].msg)));
    }
    for (std::size_t i = 0; i < std::size(kRequests); ++i, ++k) {
        SCOPED_TRACE(kRequests[i].msg);
        ASSERT_TRUE(results[k].contains("package")) << results[k].dump();
        // Equal bytes prove more than a successful decode, which would hide differences in field
        // order or in the form of the message head.
        EXPECT_EQ(results[k]["package"].get<std::string>(), Hex(ours[i]));  // byte for byte
    }
    for (std::size_t i = 0; i < std::size(kResponses); ++i, ++k) {
        SCOPED_TRACE(kResponses[i].msg);
        ASSERT_TRUE(results[k].contains("package")) << results[k].dump();
        const auto package = PackageProtocol::decode(FromHex(results[k]["package"]));
        ASSERT_TRUE(package.has_value());
        EXPECT_EQ(package->type, PackageType::PKG_DATA);
        // The route is not in these bytes. Decode looks it up under the id that Encode recorded,
        // so this only works on the same protocol object that made the requests.
        const auto message = protocol.Decode(package->body);
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->type, NetDriver::MessageType::MSG_RESPONSE);
        EXPECT_EQ(message->id, i + 1);
        EXPECT_EQ(message->routeId, static_cast<std::uint32_t>(kResponses[i].route));
        // A Lua route without schema arrives as raw text.
        const JsonObject data = message->data ? *message->data : JsonObject::parse(message->rawData.value_or("null"));
        EXPECT_TRUE(SameJson(data, JsonObject::parse(kResponses[i].msg)));
    }
    for (const auto& p : kPushes) {
        SCOPED_TRACE(p.msg);
        ASSERT_TRUE(results[k].contains("package")) << results[k].dump();
        // The step to the next result happens here, after the check above has used the current
        // one.
        const auto package = PackageProtocol::decode(FromHex(results[k++]["package"]));
        ASSERT_TRUE(package.has_value());
        const auto message = protocol.Decode(package->body);
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->type, NetDriver::MessageType::MSG_PUSH);
        EXPECT_EQ(message->routeId, static_cast<std::uint32_t>(p.route));
        const JsonObject data = message->data ? *message->data : JsonObject::parse(message->rawData.value_or("null"));
        EXPECT_TRUE(SameJson(data, JsonObject::parse(p.msg)));
    }
    // Each of the four responses took its request out of the pending map, and the pushes neither
    // added nor removed anything.
    EXPECT_EQ(protocol.PendingCount(), 0u);
}

// One case of each side is compared as bytes, so a single wrong bit in any of the five floats
// fails the test. The second number, 1.00000006, lies just above the tie and therefore goes up to
// the next float, unlike the first.
TEST_F(LobbyInteropTest, FloatFieldsRoundLikeThePeers) {
    // Each number is a double rounded to the nearest float: 1 + 2^-24 is a tie that goes to 1.0
    // (its text read straight as a float would give the next float up), and a double short of the
    // midpoint between the largest float and 2^128 is the largest float, not infinity.
    const char* msg = R"({"code": 1, "fl": [1.0000000596046448, 1.00000006, 3.40282356e38, -3.4028235e38, 0.1]})";
    LobbyMessageProtocol protocol;
    protocol.InitProtocol(kServer, kClient);
    const auto body = protocol.Encode(2001, JsonObject::parse(msg), std::nullopt);
    ASSERT_TRUE(body.has_value());
    // JsonObject::array keeps the single case wrapped in a list. Its id of 1 must equal the first
    // id that Encode hands out after InitProtocol, or the packages would differ in the head and
    // not in the floats.
    const JsonObject cases =
        JsonObject::array({{{"op", "encodeRequest"}, {"id", 1}, {"route", 2001}, {"msg", JsonObject::parse(msg)}}});
    const JsonObject results = RunPeer(cases);
    ASSERT_EQ(results.size(), 1u) << results.dump();
    ASSERT_TRUE(results[0].contains("package")) << results[0].dump();
    EXPECT_EQ(results[0]["package"].get<std::string>(), Hex(PackageProtocol::encode(PackageType::PKG_DATA, *body)));
}

// No InitProtocol is needed: these packages hold plain JSON or nothing, without a message head or
// a schema.
TEST_F(LobbyInteropTest, BareJsonPackagesAgree) {
    LobbyMessageProtocol protocol;
    const JsonObject hello = JsonObject::parse(R"({"sys": {"type": "quor-android", "version": "0.3.0"}, "user": {}})");
    const auto body = protocol.Encode(10001, hello, std::nullopt);
    ASSERT_TRUE(body.has_value());
    // The route does not travel in such a package. It only selects the package type, which the
    // peer reads back as 1 below.
    const Bytes ourHello = PackageProtocol::encode(PackageProtocol::TypeOfRoute(10001), *body);
    // An empty body still has the four-byte package head, type and length: 03 00 00 00. The peer's
    // counterpart is the case with a null msg.
    const Bytes ourHeartbeat = PackageProtocol::encode(PackageType::PKG_HEARTBEAT, Bytes{});

    JsonObject cases = JsonObject::array();
    cases.push_back({{"op", "decodePackage"}, {"package", Hex(ourHello)}});
    cases.push_back({{"op", "encodePackage"}, {"type", 3}, {"msg", nullptr}});
    cases.push_back({{"op", "encodePackage"}, {"type", 5}, {"msg", {{"reason", "duplicate"}}}});
    cases.push_back({{"op", "encodePackage"}, {"type", 1}, {"msg", {{"code", 200}, {"sys", {{"heartbeat", 5}}}}}});
    const JsonObject results = RunPeer(cases);
    ASSERT_EQ(results.size(), 4u) << results.dump();

    EXPECT_EQ(results[0]["type"], 1);
    EXPECT_TRUE(SameJson(results[0]["msg"], hello));
    EXPECT_EQ(results[1]["package"].get<std::string>(), Hex(ourHeartbeat));
    const auto kick = PackageProtocol::decode(FromHex(results[2]["package"]));
    ASSERT_TRUE(kick.has_value());
    EXPECT_EQ(kick->type, PackageType::PKG_KICK);
    EXPECT_TRUE(SameJson(JsonObject::parse(kick->body), JsonObject::parse(R"({"reason": "duplicate"})")));
    const auto handshake = PackageProtocol::decode(FromHex(results[3]["package"]));
    ASSERT_TRUE(handshake.has_value());
    EXPECT_EQ(handshake->type, PackageType::PKG_HANDSHAKE);
    EXPECT_EQ(JsonObject::parse(handshake->body)["sys"]["heartbeat"], 5);
}

// Where the two implementations disagree, our codec follows its own rules; each case is pinned here.
TEST_F(LobbyInteropTest, KnownDisagreements) {
    // Route 2101 uses a type the two sides write differently, and 2102 names a type defined
    // neither in its "__messages" nor at the top level. Both have a plain "n" after the odd field,
    // which shows whether a reader is still in step.
    const JsonObject table = JsonObject::parse(R"({
      "2101": {"big": {"option": "optional", "type": "uInt64", "tag": 1},
               "n": {"option": "optional", "type": "uInt32", "tag": 2},
               "__messages": {}, "__tags": {"1": "big", "2": "n"}},
      "2102": {"m": {"option": "optional", "type": "Ghost", "tag": 1},
               "n": {"option": "optional", "type": "uInt32", "tag": 2},
               "__messages": {}, "__tags": {"1": "m", "2": "n"}}
    })");
    LobbyMessageProtocol protocol;
    protocol.InitProtocol(table, table);
    // The request is put together by hand instead of by RunPeer, because the third case needs
    // tables that differ between the two sides.
    JsonObject request = {{"server", table}, {"client", table}, {"cases", JsonObject::array()}};
    // A reference into request. The later steps add routes inside "server" and "client" and no new
    // key to request itself, which keeps it good.
    auto& cases = request["cases"];
    // 1. A uInt64 value: we write a varint under a varint tag; the peer writes a bare tag and
    //    cannot read our varint.
    const auto ours64 = protocol.Encode(2101, JsonObject{{"big", 300}, {"n", 5}}, std::nullopt);
    ASSERT_TRUE(ours64.has_value());
    // The four bytes passed over are the flag, the one-byte id and the two-byte route. Then 08 is
    // tag 1 as a varint, AC 02 is 300 (0x2C + 2 * 128), 10 is tag 2 and 05 its value.
    EXPECT_EQ(Bytes(ours64->begin() + 4, ours64->end()), (Bytes{0x08, 0xAC, 0x02, 0x10, 0x05}));
    cases.push_back(
        {{"op", "decodePackage"}, {"package", Hex(PackageProtocol::encode(PackageType::PKG_DATA, *ours64))}});
    cases.push_back({{"op", "encodePush"}, {"route", 2101}, {"msg", {{"big", 300}, {"n", 5}}}});
    // 2. A nested type found nowhere: both write the tag alone; we read it back as an empty object,
    //    the peer leaves the key out.
    cases.push_back({{"op", "encodePush"}, {"route", 2102}, {"msg", {{"m", JsonObject::object()}, {"n", 5}}}});
    // 3. A field the reader's schema does not know: we skip it by its wire type, the peer fails.
    //    Route 2103 has "x" only in the peer's table, route 2104 only in ours.
    const JsonObject withX = JsonObject::parse(R"({"n": {"option": "optional", "type": "uInt32", "tag": 2},
        "x": {"option": "optional", "type": "uInt32", "tag": 3}, "__messages": {}, "__tags": {"2": "n", "3": "x"}})");
    const JsonObject withoutX = JsonObject::parse(R"({"n": {"option": "optional", "type": "uInt32", "tag": 2},
        "__messages": {}, "__tags": {"2": "n"}})");
    JsonObject ourTable = table;
    ourTable["2103"] = withoutX;
    ourTable["2104"] = withX;
    // A push is read and written by the server table and a request by the client table. Each gets
    // the variant opposite to ours, so that in both directions the writer knows "x" and the reader
    // does not.
    request["server"]["2103"] = withX;
    request["client"]["2104"] = withoutX;
    // A second InitProtocol replaces the tables and restarts the ids. That does no harm here, as
    // no response is awaited.
    protocol.InitProtocol(ourTable, ourTable);
    const auto oursX = protocol.Encode(2104, JsonObject{{"x", 1}, {"n", 5}}, std::nullopt);
    ASSERT_TRUE(oursX.has_value());
    cases.push_back(
        {{"op", "decodePackage"}, {"package", Hex(PackageProtocol::encode(PackageType::PKG_DATA, *oursX))}});
    cases.push_back({{"op", "encodePush"}, {"route", 2103}, {"msg", {{"x", 1}, {"n", 5}}}});

    std::string error;
    const auto out = Testing::NodePeer::Run(request.dump(), error);
    ASSERT_TRUE(out.has_value()) << error;
    const JsonObject results = JsonObject::parse(*out)["results"];
    ASSERT_EQ(results.size(), 5u) << results.dump();

    EXPECT_TRUE(results[0].contains("error")) << results[0].dump();
    const auto push64 = PackageProtocol::decode(FromHex(results[1]["package"]));
    ASSERT_TRUE(push64.has_value());
    // A push has no id, so only three bytes are passed over, the flag and the route. After them 0A
    // is tag 1 with nothing behind it, and 10 05 is already "n"; the 300 is lost.
    EXPECT_EQ(Bytes(push64->body.begin() + 3, push64->body.end()), (Bytes{0x0A, 0x10, 0x05}));
    {
        Testing::LogCapture log;
        EXPECT_FALSE(protocol.Decode(push64->body).has_value());  // 0x10 read as the value, 0x05 as a head
        EXPECT_TRUE(log.Has(Host::LogType::Error, "Lobby message 2101 dropped"));
    }
    const auto ghost = PackageProtocol::decode(FromHex(results[2]["package"]));
    ASSERT_TRUE(ghost.has_value());
    // The same bytes as in the first case, yet here they can be read: the schema gives "m" a
    // message type, so the bare tag stands for an empty object and 10 05 is still "n" = 5.
    EXPECT_EQ(Bytes(ghost->body.begin() + 3, ghost->body.end()), (Bytes{0x0A, 0x10, 0x05}));
    const auto decoded = protocol.Decode(ghost->body);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_TRUE(decoded->rawData.has_value());  // a Lua route: the text the Lua UI takes
    EXPECT_EQ(JsonObject::parse(*decoded->rawData), JsonObject::parse(R"({"m": {}, "n": 5})"));

    EXPECT_TRUE(results[3].contains("error")) << results[3].dump();
    const auto pushX = PackageProtocol::decode(FromHex(results[4]["package"]));
    ASSERT_TRUE(pushX.has_value());
    // "x" = 1 stands ahead of "n" in the push, so "n" only comes out right if exactly the value of
    // "x" is passed over.
    const auto skipped = protocol.Decode(pushX->body);
    ASSERT_TRUE(skipped.has_value());
    ASSERT_TRUE(skipped->rawData.has_value());  // a Lua route: the text the Lua UI takes
    EXPECT_EQ(JsonObject::parse(*skipped->rawData), JsonObject::parse(R"({"n": 5})"));
}

}  // namespace
