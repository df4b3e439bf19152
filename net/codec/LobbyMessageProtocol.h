#pragma once
// The message layer of the lobby link, one per lobby connection: the header of a data package
// (flag, varint request id, 16-bit route), request-id bookkeeping, and the payload in JSON or in
// the schema encoding of the handshake's tables. Safe for the main thread's encodes, the TCP
// completion thread's decodes and clears, and the handshake's InitProtocol at the same time.
#include "net/codec/JsonObject.h"
#include "net/codec/Protobuf.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace NetDriver {

enum class MessageType : std::uint8_t { MSG_REQUEST = 0, MSG_NOTIFY = 1, MSG_RESPONSE = 2, MSG_PUSH = 3 };
const char* EnumName(MessageType type);

struct Message {
    MessageType type = MessageType::MSG_PUSH;
    std::uint32_t routeId = 0;
    std::uint32_t id = 0;  // 0 for pushes
    std::optional<JsonObject> data;
    std::optional<std::string> rawData;  // a Lua route's JSON text: unparsed, or written from its schema payload
};

class LobbyMessageProtocol {
public:
    static constexpr int MSG_Route_Mask = 1;
    static constexpr int MSG_Type_Mask = 7;
    static constexpr int MSG_Route_Limit = 255;              // not applied
    static constexpr std::uint16_t PACKAGE_PUSH_ID = 10009;  // a batch of pushes, always parsed

    LobbyMessageProtocol();

    // Routes above 10000: the JSON text alone. Other routes: a request with the next id. None, with
    // an error line, when the payload cannot be encoded (no id is taken then) or the route is negative.
    std::optional<std::vector<std::uint8_t>> Encode(int routeId, const JsonObject& json,
                                                    const std::optional<JsonObject>& context);
    // Header (flag 01 and the id, or flag 03 without one for id 0), 16-bit route, payload. For an
    // id other than 0 the route (and the context, when given) is recorded under the id.
    std::optional<std::vector<std::uint8_t>> encode(std::uint16_t route, std::uint32_t id, const JsonObject& msg,
                                                    const std::optional<JsonObject>& context);
    // A response to a pending request or a push; none for anything else. Malformed input is
    // dropped with an error line; a response whose id is not pending is dropped silently.
    std::optional<Message> Decode(const std::uint8_t* body, std::size_t length);
    std::optional<Message> Decode(const std::vector<std::uint8_t>& body) { return Decode(body.data(), body.size()); }

    // Replaces both schema tables (a value that is no object counts as an empty table) and restarts ids.
    void InitProtocol(const JsonObject& serverProtos, const JsonObject& clientProtos);
    // Restarts ids and forgets every pending request.
    void Clear();
    // Forgets one pending request (its package was never sent).
    void Forget(std::uint32_t id);
    // The request id a message body carries, or none for any other kind.
    static std::optional<std::uint32_t> RequestIdOf(const std::uint8_t* body, std::size_t length);

    // Whether a route's payload belongs to the Lua UI (every route but 2303, 10002 and 20028).
    static bool IsLuaRoute(std::uint32_t route);

    // The last request id taken (0 at start); setting it decides the next one.
    std::uint32_t reqID() const;
    void SetReqID(std::uint32_t id);
    std::size_t PendingCount() const;
    std::shared_ptr<const Protobuf> protobuf() const;

private:
    std::uint32_t NextId();  // under lock_
    bool EncodePayload(std::uint16_t route, const JsonObject& msg, std::vector<std::uint8_t>& out);
    void Record(std::uint32_t id, std::uint16_t route, const std::optional<JsonObject>& context);  // under lock_
    static void AppendHeader(std::uint16_t route, std::uint32_t id, std::vector<std::uint8_t>& out);

    mutable std::mutex lock_;  // guards the id counter, both maps and the codec pointer
    std::uint32_t reqID_ = 0;
    JsonObject encodeProtos_ = JsonObject::object();
    JsonObject decodeProtos_ = JsonObject::object();
    std::unordered_map<std::uint32_t, std::uint16_t> reqMap_;
    std::unordered_map<std::uint32_t, JsonObject> ctxMap_;
    std::shared_ptr<const Protobuf> protobuf_;
};

}  // namespace NetDriver
