/*
 * Frames lobby messages and matches responses to the requests that caused them. Encode builds the
 * payload, takes a request id and records its route and optional context; Decode looks that id up,
 * because a response carries no route of its own. Payloads follow the schema when the route has
 * one and are JSON text otherwise. The id counter, the pending maps and the codec pointer are
 * shared under lock_, while encoding and decoding run outside it on a codec snapshot.
 */
#include "net/codec/LobbyMessageProtocol.h"

#include "engine/EngineLogger.h"
#include "net/codec/Decoder.h"
#include "net/codec/Encoder.h"
#include "net/codec/LobbyMsg.h"

#include <string>

namespace NetDriver {

namespace {

// Invalid UTF-8 is replaced; the default handler would throw.
std::string JsonText(const JsonObject& json) { return json.dump(-1, ' ', false, JsonObject::error_handler_t::replace); }

// The payload parsed as a JSON object, or none (never throws).
std::optional<JsonObject> ParseObject(const std::uint8_t* bytes, std::size_t length) {
    // With exceptions off, bad input yields a discarded value, which the next line turns into
    // none.
    JsonObject parsed = JsonObject::parse(bytes, bytes + length, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

}  // namespace

const char* EnumName(MessageType type) {
    switch (type) {
        case MessageType::MSG_REQUEST: return "MSG_REQUEST";
        case MessageType::MSG_NOTIFY: return "MSG_NOTIFY";
        case MessageType::MSG_RESPONSE: return "MSG_RESPONSE";
        case MessageType::MSG_PUSH: return "MSG_PUSH";
    }
    return "Unknown";
}

// Starts with empty schemas, so protobuf() has a codec to return even before InitProtocol.
LobbyMessageProtocol::LobbyMessageProtocol()
    : protobuf_(std::make_shared<const Protobuf>(JsonObject::object(), JsonObject::object())) {}

bool LobbyMessageProtocol::IsLuaRoute(std::uint32_t route) {
    // These three routes are decoded to objects, not handed on as text.
    return route != GameMsg::LobbyMsg::EntryPing && route != GameMsg::LobbyMsg::HandShakeSynAck &&
           route != GameMsg::LobbyMsg::PushBeKicked;
}

std::uint32_t LobbyMessageProtocol::NextId() {
    // The caller holds lock_. After 4294967294 the count returns to 1, so 0 is never handed out;
    // AppendHeader takes 0 to mean a message without an id.
    reqID_ = reqID_ >= 4294967294u ? 1u : reqID_ + 1u;
    return reqID_;
}

void LobbyMessageProtocol::Record(std::uint32_t id, std::uint16_t route, const std::optional<JsonObject>& context) {
    // The caller holds lock_. Ids can repeat after a wrap or reset, so a context left from an
    // earlier use must be erased when the new request has none.
    reqMap_[id] = route;
    if (context)
        ctxMap_[id] = *context;
    else
        ctxMap_.erase(id);
}

void LobbyMessageProtocol::AppendHeader(std::uint16_t route, std::uint32_t id, std::vector<std::uint8_t>& out) {
    // Flag, optional id varint, then the route with its high byte first. Id 300 on route 300 gives
    // 01 AC 02 01 2C; without an id it is 03 01 2C.
    if (id != 0) {
        out.push_back(0x01);
        Encoder::encodeUInt32(id, out);
    } else {
        out.push_back(0x03);
    }
    out.push_back(static_cast<std::uint8_t>(route >> 8));
    out.push_back(static_cast<std::uint8_t>(route));
}

bool LobbyMessageProtocol::EncodePayload(std::uint16_t route, const JsonObject& msg, std::vector<std::uint8_t>& out) {
    // Holding the shared pointer keeps this codec alive if InitProtocol replaces it meanwhile.
    const std::shared_ptr<const Protobuf> codec = protobuf();
    const std::string key = std::to_string(route);
    if (codec->encoder.HasRoute(key)) {
        std::string error;
        if (codec->encoder.encode(key, msg, out, &error)) return true;
        Engine::EngineLogger::LogErrorFormat("Lobby message {0} not encoded: {1}", route, error);
        return false;
    }
    const std::string text = JsonText(msg);
    out.insert(out.end(), text.begin(), text.end());
    return true;
}

std::optional<std::vector<std::uint8_t>> LobbyMessageProtocol::encode(std::uint16_t route, std::uint32_t id,
                                                                      const JsonObject& msg,
                                                                      const std::optional<JsonObject>& context) {
    std::vector<std::uint8_t> payload;
    // Encoded before anything is recorded, so a failure leaves no pending entry.
    if (!EncodePayload(route, msg, payload)) return std::nullopt;
    std::vector<std::uint8_t> out;
    // Eight bytes is the longest header: one flag, up to five for the id and two for the route.
    out.reserve(8 + payload.size());
    AppendHeader(route, id, out);
    out.insert(out.end(), payload.begin(), payload.end());
    // A message with id 0 expects no response, so nothing is recorded.
    if (id != 0) {
        std::lock_guard<std::mutex> guard(lock_);
        Record(id, route, context);
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> LobbyMessageProtocol::Encode(int routeId, const JsonObject& json,
                                                                      const std::optional<JsonObject>& context) {
    // Routes above the limit go out as bare JSON text, with no header, id or pending entry.
    if (routeId > GameMsg::LobbyMsg::MaxRouteID) {
        const std::string text = JsonText(json);
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }
    if (routeId < 0) {
        Engine::EngineLogger::LogErrorFormat("Lobby message route {0} out of range", routeId);
        return std::nullopt;
    }
    const auto route = static_cast<std::uint16_t>(routeId);
    // The payload first: a message that cannot be encoded takes no request id.
    std::vector<std::uint8_t> payload;
    if (!EncodePayload(route, json, payload)) return std::nullopt;
    std::uint32_t id;
    {
        // One lock covers both steps, so concurrent calls get different ids, and the route is on
        // record before the caller has a frame to send.
        std::lock_guard<std::mutex> guard(lock_);
        id = NextId();
        Record(id, route, context);
    }
    std::vector<std::uint8_t> out;
    out.reserve(8 + payload.size());
    AppendHeader(route, id, out);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::optional<Message> LobbyMessageProtocol::Decode(const std::uint8_t* body, std::size_t length) {
    if (body == nullptr || length == 0) {
        Engine::EngineLogger::LogError("Lobby message dropped: empty body");
        return std::nullopt;
    }
    const std::uint8_t flag = body[0];
    const int kind = (flag >> 1) & MSG_Type_Mask;
    Message message;
    std::size_t offset = 0;
    std::optional<JsonObject> context;

    if (kind == static_cast<int>(MessageType::MSG_PUSH)) {
        message.type = MessageType::MSG_PUSH;
        if (flag & MSG_Route_Mask) {
            if (length < 3) {
                Engine::EngineLogger::LogErrorFormat("Lobby push dropped: {0} bytes, no room for its route", length);
                return std::nullopt;
            }
            // High byte first, as AppendHeader writes it: 01 2C is route 300.
            message.routeId = static_cast<std::uint32_t>(body[1] << 8 | body[2]);
            offset = 3;
        } else {
            // A length byte precedes the route text, so a text of 5 needs at least 7 bytes.
            // Testing length < 2 first keeps the unsigned subtraction from wrapping.
            if (length < 2 || length - 2 < body[1]) {
                Engine::EngineLogger::LogErrorFormat("Lobby push dropped: route text runs past {0} bytes", length);
                return std::nullopt;
            }
            const std::size_t routeLength = body[1];
            const std::string route(reinterpret_cast<const char*>(body + 2), routeLength);
            Engine::EngineLogger::LogError("Server Push Msg No Id: " + route);
            // A push with a text route is still decoded, under route 0, from the bytes after the
            // text.
            message.routeId = 0;
            offset = 2 + routeLength;
        }
    } else if (kind == static_cast<int>(MessageType::MSG_RESPONSE)) {
        message.type = MessageType::MSG_RESPONSE;
        std::uint32_t id = 0;
        int n = 0;
        if (!Decoder::decodeUInt32(1, body, length, id, n)) {
            Engine::EngineLogger::LogError("Lobby response dropped: bad request id");
            return std::nullopt;
        }
        if (id == 0) return std::nullopt;
        {
            std::lock_guard<std::mutex> guard(lock_);
            const auto it = reqMap_.find(id);
            if (it == reqMap_.end()) return std::nullopt;  // never sent, answered or forgotten
            message.routeId = it->second;
            // The entry is used up at once: a second response with this id is dropped, and the
            // request is no longer pending even if the payload then fails to decode.
            reqMap_.erase(it);
            if (const auto c = ctxMap_.find(id); c != ctxMap_.end()) {
                context = std::move(c->second);
                ctxMap_.erase(c);
            }
        }
        message.id = id;
        offset = 1 + static_cast<std::size_t>(n);
    } else {
        // Requests and notifies are not expected from the other side and are dropped without a log
        // line.
        return std::nullopt;
    }

    const std::uint8_t* payload = body + offset;
    // Cannot wrap, since each branch above has checked that offset lies within length. It may be
    // zero.
    const std::size_t payloadLength = length - offset;
    const std::shared_ptr<const Protobuf> codec = protobuf();
    const std::string key = std::to_string(message.routeId);
    // A stored context has to be merged into an object, so its presence rules out the text form.
    const bool luaText = !context && IsLuaRoute(message.routeId) && message.routeId != PACKAGE_PUSH_ID;
    if (luaText && codec->decoder.HasRoute(key)) {
        // The Lua UI takes JSON text: written straight from the payload, no object in between.
        std::string error;
        std::string text;
        if (!codec->decoder.decodeText(key, payload, payloadLength, text, &error)) {
            Engine::EngineLogger::LogErrorFormat("Lobby message {0} dropped: {1}", message.routeId, error);
            return std::nullopt;
        }
        message.rawData = std::move(text);
    } else if (codec->decoder.HasRoute(key)) {
        std::string error;
        message.data = codec->decoder.decode(key, payload, payloadLength, &error);
        if (!message.data) {
            Engine::EngineLogger::LogErrorFormat("Lobby message {0} dropped: {1}", message.routeId, error);
            return std::nullopt;
        }
        if (context) (*message.data)["context"] = *context;
    } else if (luaText) {
        // Passed on as received, without being parsed here.
        message.rawData = std::string(reinterpret_cast<const char*>(payload), payloadLength);
    } else {
        message.data = ParseObject(payload, payloadLength);
        if (!message.data) {
            Engine::EngineLogger::LogErrorFormat("Lobby message {0} dropped: payload is no JSON object",
                                                 message.routeId);
            return std::nullopt;
        }
        // Replaces a member named "context" if the payload already has one.
        if (context) (*message.data)["context"] = *context;
    }
    return message;
}

void LobbyMessageProtocol::InitProtocol(const JsonObject& serverProtos, const JsonObject& clientProtos) {
    JsonObject server = serverProtos.is_object() ? serverProtos : JsonObject::object();
    JsonObject client = clientProtos.is_object() ? clientProtos : JsonObject::object();
    // The codec takes the encoding schemas first, hence client before server. Compiling before the
    // lock keeps other threads from waiting on it.
    auto codec = std::make_shared<const Protobuf>(client, server);  // compiled outside the lock
    std::lock_guard<std::mutex> guard(lock_);
    encodeProtos_ = std::move(client);
    decodeProtos_ = std::move(server);
    protobuf_ = std::move(codec);
    // Numbering restarts at 1; the pending maps are not touched here.
    reqID_ = 0;
}

void LobbyMessageProtocol::Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    reqID_ = 0;
    // Responses to requests sent before this point find no entry, so Decode drops them.
    reqMap_.clear();
    ctxMap_.clear();
}

void LobbyMessageProtocol::Forget(std::uint32_t id) {
    std::lock_guard<std::mutex> guard(lock_);
    // For a request no longer awaited: a late response is then ignored. An unknown id changes
    // nothing.
    reqMap_.erase(id);
    ctxMap_.erase(id);
}

std::optional<std::uint32_t> LobbyMessageProtocol::RequestIdOf(const std::uint8_t* body, std::size_t length) {
    // Reads back the id that Encode chose, since Encode returns only the frame. Frames of another
    // kind, such as notifies, give none.
    if (!body || length == 0 || ((body[0] >> 1) & MSG_Type_Mask) != static_cast<int>(MessageType::MSG_REQUEST))
        return std::nullopt;
    std::uint32_t id = 0;
    int n = 0;
    if (!Decoder::decodeUInt32(1, body, length, id, n)) return std::nullopt;
    return id;
}

std::uint32_t LobbyMessageProtocol::reqID() const {
    std::lock_guard<std::mutex> guard(lock_);
    return reqID_;
}

void LobbyMessageProtocol::SetReqID(std::uint32_t id) {
    std::lock_guard<std::mutex> guard(lock_);
    // The next request gets id + 1, or 1 when id is 4294967294 or more.
    reqID_ = id;
}

std::size_t LobbyMessageProtocol::PendingCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return reqMap_.size();
}

std::shared_ptr<const Protobuf> LobbyMessageProtocol::protobuf() const {
    // Must not be called with lock_ held, as std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> guard(lock_);
    return protobuf_;
}

}  // namespace NetDriver
