// The lobby handler's reassembly and dispatch fed byte chunks directly, as the transport's I/O
// thread would: every split of the head and body, several packages in one read, states and limits.
#include "net/lobby/LobbySocketEventHandler.h"

#include "common/LogCapture.h"
#include "common/NetFixture.h"
#include "net/codec/PackageProtocol.h"
#include "net/lobby/LobbyConnection.h"
#include "net/lobby/LobbyMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using NetDriver::PackageType;

// The size is passed explicitly, so a body may hold zero bytes. The result is a four-byte head
// (type, then the body length in three bytes, high byte first) followed by the body.
Bytes Package(PackageType type, const std::string& body) {
    return NetDriver::PackageProtocol::encode(type, reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
}
// A push on a numbered route with a JSON text.
Bytes Push(int route, const std::string& json) {
    // The route goes out high byte first after the leading byte: 3001 is 0x0BB9, so the body
    // starts 07 0B B9 and the JSON text follows. Routes above 65535 would lose their upper bits
    // here.
    std::string body;
    body += static_cast<char>(0x07);
    body += static_cast<char>(route >> 8);
    body += static_cast<char>(route & 0xFF);
    return Package(PackageType::PKG_DATA, body + json);
}
// A head whose three length bytes are zero: the package is complete with its fourth byte, and no
// body read follows.
Bytes Heartbeat() { return {0x03, 0x00, 0x00, 0x00}; }
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Drives a handler on a connection without a server. The constructor plays the handshake through,
// so each test starts in the working state; Feed then stands in for the transport and Delivered
// for the main thread's update.
class LobbyHandlerTest : public Testing::NetFixture {
protected:
    LobbyHandlerTest() {
        Lua("netmsgs = {} UIManager.OnNetMsg = function(route, text) netmsgs[#netmsgs + 1] = route .. ' ' .. text end");
        conn.receiverFactory = std::make_unique<GameMsg::GameLobbySocketReceiverFactory>();
        conn.heartbeat = std::make_unique<NetDriver::LobbyHeartBeat>(&conn);
        conn.eventHandler = std::make_unique<NetDriver::LobbySocketEventHandler>(&conn);
        // Borrowed pointer: conn owns the handler, so replacing conn.eventHandler would leave this
        // one dangling.
        handler = static_cast<NetDriver::LobbySocketEventHandler*>(conn.eventHandler.get());
        handler->Initialize();
        handler->OnConnected();  // handshaking; the hello finds no sender factory here
        // Must come after OnConnected, because a handshake answer is accepted while handshaking
        // but logged as an error once the handler is working.
        Feed(Package(PackageType::PKG_HANDSHAKE,
                     R"({"code":200,"sys":{"heartbeat":5,"dictVersion":"1"},"user":{"lv":1009}})"));
        conn.eventHandler->OnUpdate(0);  // the answer is applied only with a world's lobby link; here it is dropped
    }
    // Hands over `length` bytes starting at `from`; without a length, everything from `from` to
    // the end.
    void Feed(const Bytes& bytes, std::size_t from = 0, std::size_t length = std::string::npos) {
        if (length == std::string::npos) length = bytes.size() - from;
        handler->OnRead(bytes.data(), static_cast<int>(from), static_cast<int>(length));
    }
    // Runs one update so that queued messages reach Lua, then returns the whole table. Nothing
    // empties netmsgs during a test, so the result is the running total and not just what is new
    // since the last call.
    std::vector<std::string> Delivered() {
        conn.eventHandler->OnUpdate(0);
        std::vector<std::string> out;
        const auto table = UI::LuaManager::Instance()->lua()->GetTable("netmsgs");
        for (std::int64_t i = 1; table && i <= table->Length(); ++i) out.push_back(table->Get(i).ToText());
        return out;
    }

    NetDriver::LobbyConnection conn;
    NetDriver::LobbySocketEventHandler* handler = nullptr;
};

struct SplitCase {
    const char* what;
    // The chunks may not add up to more than the stream, since Feed does not check its range.
    // deliveredAfter holds running totals, with one more entry than chunks when a rest is left
    // over.
    Bytes stream;
    std::vector<std::size_t> chunks;          // sizes of the reads; the rest in a last read
    std::vector<std::size_t> deliveredAfter;  // messages delivered after each read
};

class ReassemblyTest : public LobbyHandlerTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(ReassemblyTest, ProcessesEachPackageOnceAfterItsLastByte) {
    const SplitCase& c = GetParam();
    // Without a finished handshake the pushes would not be delivered, and the counts below would
    // say nothing about reassembly.
    ASSERT_EQ(handler->State(), NetDriver::ProtocolState::working);
    std::size_t at = 0;
    std::vector<std::size_t> counts;
    for (std::size_t n : c.chunks) {
        Feed(c.stream, at, n);
        at += n;
        counts.push_back(Delivered().size());
    }
    if (at < c.stream.size()) {
        Feed(c.stream, at);
        counts.push_back(Delivered().size());
    }
    EXPECT_EQ(counts, c.deliveredAfter);
    // The extra update comes with no new bytes. Checking for an empty list first keeps front()
    // valid when nothing was delivered.
    const std::vector<std::string> all = Delivered();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), "3001 {\"a\":1}");
    // Back at readHead, so the last package left no half-read state behind.
    EXPECT_EQ(handler->Transport(), NetDriver::TransportState::readHead);
}

// Built during static initialization, before main, so encode must not depend on globals
// initialized in another source file.
const Bytes kPush = Push(3001, R"({"a":1})");  // 4 + 3 + 7 bytes
const Bytes kTwo = Cat({Push(3001, R"({"a":1})"), Push(3002, R"({"b":2})")});

// Splits are counted from the stream's start. SecondHeadSplit reads 16 bytes: the 14 of the first
// push and 2 of the next head, so one message, then two. EmptyBodyHeadSplit reads 15, then 2: the
// first push and three of the heartbeat's four head bytes, so the total stays at 1 until the last
// read brings the rest.
INSTANTIATE_TEST_SUITE_P(
    Splits, ReassemblyTest,
    ::testing::Values(SplitCase{"Whole", kPush, {}, {1}}, SplitCase{"HeadAfter1", kPush, {1}, {0, 1}},
                      SplitCase{"HeadAfter2BodyInTwo", kPush, {2, 5}, {0, 0, 1}},
                      SplitCase{"HeadAfter3", kPush, {3}, {0, 1}}, SplitCase{"HeadWholeThenBody", kPush, {4}, {0, 1}},
                      SplitCase{"ByteByByte",
                                kPush,
                                {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                                {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
                      SplitCase{"TwoInOneRead", kTwo, {}, {2}}, SplitCase{"SecondHeadSplit", kTwo, {16}, {1, 2}},
                      SplitCase{"EmptyBodyBetween", Cat({kPush, Heartbeat(), kPush}), {}, {2}},
                      SplitCase{"EmptyBodyHeadSplit", Cat({kPush, Heartbeat(), kPush}), {15, 2}, {1, 1, 2}}),
    [](const auto& param) { return std::string(param.param.what); });

TEST_F(LobbyHandlerTest, AHeartbeatAloneCountsAtOnceAndTwoPackagesKeepTheirOrder) {
    conn.heartbeat->Init(5.0f, 1.0f);
    conn.heartbeat->Start();
    conn.heartbeat->OnUpdate(0.1f);  // the first beat: one without answer
    ASSERT_EQ(conn.heartbeat->CurRetryTimes(), 1);
    // No update runs between this read and the checks, so the answer has to be counted inside
    // OnRead itself. It also puts the remaining time back to the full interval of 5 s.
    Feed(Heartbeat());
    EXPECT_EQ(conn.heartbeat->CurRetryTimes(), 0);
    EXPECT_EQ(conn.heartbeat->RemainTime(), 5.0f);
    Feed(kTwo);
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"3001 {\"a\":1}", "3002 {\"b\":2}"}));
}

TEST_F(LobbyHandlerTest, PackagesOfTheWrongStateOrTypeAreLoggedAndTheStreamGoesOn) {
    Testing::LogCapture logs;
    // All five packages share one read, so each rejected one must be skipped by exactly its own
    // length for the push at the end to be found. The unreadable kick must not close the handler
    // either.
    Feed(Cat({Package(PackageType::PKG_HANDSHAKE, "{}"), Package(PackageType::PKG_HANDSHAKE_ACK, "{}"),
              Package(static_cast<PackageType>(9), "xy"), Package(PackageType::PKG_KICK, "no json"), kPush}));
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"3001 {\"a\":1}"}));
    // Compares the complete list of errors, so an additional error line or a different order fails
    // too.
    EXPECT_EQ(logs.Texts(Host::LogType::Error),
              (std::vector<std::string>{"!!!Lobby Message Package Error type=PKG_HANDSHAKE",
                                        "!!!Lobby Message Package Error type=PKG_HANDSHAKE_ACK",
                                        "!!!Lobby Message Package Error type=Unknown",
                                        "Lobby kick dropped: body is no JSON object"}));
    EXPECT_EQ(handler->State(), NetDriver::ProtocolState::working);
}

TEST_F(LobbyHandlerTest, AKickClosesAndLaterDataIsRefused) {
    Testing::LogCapture logs;
    Feed(Cat({Package(PackageType::PKG_KICK, R"({"code":500})"), kPush}));
    // Checked before Delivered runs an update: the kick closes the handler during the read, which
    // is why the push behind it in the same read is already refused.
    EXPECT_EQ(handler->State(), NetDriver::ProtocolState::closed);
    EXPECT_TRUE(Delivered().empty());
    EXPECT_TRUE(logs.Has(Host::LogType::Warning, "PushBeKicked"));
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "!!!Lobby Message Package Error type=PKG_DATA"));
}

TEST_F(LobbyHandlerTest, ALengthPastTheLimitDropsTheLinkAndIgnoresTheRest) {
    Testing::LogCapture logs;
    // One byte more than allowed, written by hand into the three length bytes. The head alone must
    // trigger the drop, as no body of that size is ever sent.
    const std::uint32_t over = NetDriver::LobbySocketEventHandler::MaxPackageBody + 1;
    Feed(Cat({Bytes{0x04, static_cast<std::uint8_t>(over >> 16), static_cast<std::uint8_t>(over >> 8),
                    static_cast<std::uint8_t>(over)},
              kPush}));
    EXPECT_EQ(handler->Transport(), NetDriver::TransportState::closed);
    EXPECT_EQ(conn.State(), NetDriver::ConnectionState::Reconnect);  // dropped, to be connected again
    EXPECT_TRUE(Delivered().empty());
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "exceeds the limit"));
    // A clear from the main thread resets the reassembly at the next connection.
    handler->Clear();
    // No read follows before the checks, so the closed reassembly must be usable again by the time
    // OnConnected returns.
    handler->OnConnected();
    EXPECT_EQ(handler->Transport(), NetDriver::TransportState::readHead);
    EXPECT_EQ(handler->State(), NetDriver::ProtocolState::handshaking);
}

TEST_F(LobbyHandlerTest, AClearMidPackageIsTakenUpByTheNextRead) {
    // Six bytes are the head and 2 of the 10 body bytes. If the reset were lost, the next 8 bytes,
    // which belong to the new handshake answer, would be taken as the rest of this push.
    Feed(kPush, 0, 6);
    handler->Clear();  // the main thread: only asks for a reset
    EXPECT_EQ(handler->Transport(), NetDriver::TransportState::readBody);
    handler->OnConnected();
    // OnConnected went back to handshaking, so the new connection needs its own answer before a
    // push can be delivered.
    Feed(Package(PackageType::PKG_HANDSHAKE, R"({"code":200,"sys":{"dictVersion":"1"},"user":{"lv":1009}})"));
    Feed(kPush);
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"3001 {\"a\":1}"}));
}

TEST_F(LobbyHandlerTest, ASchemaTextThatIsNotUtf8ReachesLuaWithReplacementCharacters) {
    // The first argument describes what the server sends: route 3005 has one required string `s`
    // with tag 1. The second, for the client's messages, stays empty.
    conn.messageProtocol->InitProtocol(
        NetDriver::JsonObject::parse(R"({"3005": {"s": {"option": "required", "type": "string", "tag": 1},
                                                  "__messages": {}, "__tags": {"1": "s"}}})"),
        NetDriver::JsonObject::object());
    // 07 0B BD leads to route 3005. In protobuf coding 0A is tag 1 with a length-delimited value,
    // and 02 its length. C3 opens a two-byte UTF-8 sequence that 28, a plain "(", cannot continue,
    // so C3 alone becomes U+FFFD (EF BF BD) and the bracket survives.
    const std::string body = {'\x07', '\x0b', '\xbd', '\x0a', '\x02', '\xc3', '\x28'};
    Feed(Package(PackageType::PKG_DATA, body));
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"3005 {\"s\":\"\xef\xbf\xbd(\"}"}));
}

}  // namespace

namespace {

// A read that fails on a missing required value names the receiver.
TEST_F(LobbyHandlerTest, AReadMissingARequiredValueNamesTheReceiver) {
    Testing::LogCapture logs;
    // Valid JSON, unlike the kick that is dropped for its body, but with neither a reason nor a
    // code. It therefore gets as far as the receiver and fails there, still within the read.
    Feed(Package(PackageType::PKG_KICK, R"({"note":"no reason"})"));
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "Read Error:___Required by proto specification."));
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "Receiver is:____GameMsg::PushBeKickedRecv"));
}

}  // namespace
