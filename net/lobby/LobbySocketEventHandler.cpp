/*
 * Cuts the lobby byte stream into packages and moves the link through handshaking, working and
 * closed. OnConnected sends the hello, OnRead collects a header and body across reads, and
 * ProcessPackage accepts a package only in the state that allows it. Data is decoded by the
 * connection's messageProtocol and dispatched by route to a receiver, with batches unpacked first.
 * transportState guards the byte stream and state guards the protocol; a fatal error closes both,
 * and the next OnConnected reopens them.
 */
#include "net/lobby/LobbySocketEventHandler.h"

#include "engine/EngineLogger.h"
#include "net/codec/LobbyMsg.h"
#include "net/codec/PackageProtocol.h"
#include "net/lobby/LobbyConnection.h"
#include "net/lobby/LobbyMessages.h"
#include "net/messages/BaseStructRecv.h"

#include <algorithm>
#include <cstring>

namespace NetDriver {
namespace {

// Parsing does not throw: empty input, bad JSON and valid JSON that is no object all come back as
// nullopt.
std::optional<JsonObject> ParseObject(const std::uint8_t* bytes, std::size_t length) {
    JsonObject parsed = JsonObject::parse(bytes, bytes + length, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

}  // namespace

LobbySocketEventHandler::LobbySocketEventHandler(Connection* context) : SocketEventHandler(context) {}

LobbyConnection* LobbySocketEventHandler::Conn() const { return dynamic_cast<LobbyConnection*>(m_context); }

bool LobbySocketEventHandler::Initialize() {
    transportState = TransportState::readHead;
    return true;
}

void LobbySocketEventHandler::Clear() {
    SocketEventHandler::Clear();
    // The reassembly fields are left alone here and only a flag is raised. The reset happens at
    // the start of the next OnRead, so a read in progress does not lose its buffer halfway.
    resetPending_.store(true, std::memory_order_release);
    state.store(ProtocolState::closed, std::memory_order_release);
}

void LobbySocketEventHandler::ResetReassembly() {
    buffer.clear();
    // clear keeps the capacity, so this asks for the memory of a large package to be given back.
    buffer.shrink_to_fit();
    bufferOffset = 0;
    pkgLength = 0;
    transportState = TransportState::readHead;
}

void LobbySocketEventHandler::OnConnected() {
    // The reset is done right here, so a request left by Clear is withdrawn; otherwise the first
    // OnRead would repeat it.
    resetPending_.store(false, std::memory_order_release);
    ResetReassembly();
    // Set before the hello is sent, because an answer that arrives in any other state is rejected
    // as a package error.
    state.store(ProtocolState::handshaking, std::memory_order_release);
    if (!m_context) return;
    GameMsg::HandShakeSyn hello;
    hello.Sys = GameMsg::HandShakeSyn::SysObj{GameMsg::HandShakeClientVersion, GameMsg::HandShakeClientType};
    hello.User = GameMsg::HandShakeSyn::UserObj{};
    m_context->SendMessage(GameMsg::LobbyMsg::HandShakeSyn, std::any(hello));
}

void LobbySocketEventHandler::OnRead(const std::uint8_t* bytes, int index, int length) {
    if (resetPending_.exchange(false, std::memory_order_acq_rel)) ResetReassembly();
    if (!bytes || index < 0 || length <= 0) return;
    const std::uint8_t* p = bytes + index;
    std::size_t left = static_cast<std::size_t>(length);
    while (left > 0 || transportState == TransportState::readBody) {
        if (transportState == TransportState::closed) return;
        if (transportState == TransportState::readHead) {
            // Counts only the header bytes still missing. If an earlier read delivered 3,
            // bufferOffset is 3 and need is HeadLength - 3; with fewer bytes at hand they are
            // stored and the call returns.
            const std::size_t need = static_cast<std::size_t>(HeadLength - bufferOffset);
            if (left < need) {
                std::memcpy(headBuffer + bufferOffset, p, left);
                bufferOffset += static_cast<int>(left);
                return;
            }
            std::memcpy(headBuffer + bufferOffset, p, need);
            p += need;
            left -= need;
            // The length is 24 bits, high byte first, and counts the body alone: bytes 0, 1, 4
            // give 256 + 4 = 260, so the buffer below takes HeadLength + 260 bytes.
            pkgLength = static_cast<std::uint32_t>(headBuffer[1]) << 16 |
                        static_cast<std::uint32_t>(headBuffer[2]) << 8 | headBuffer[3];
            // Tested before the buffer is allocated, so the peer's length field cannot demand more
            // than the limit. The body is not skipped, so the stream has no next package boundary
            // and the link is dropped.
            if (pkgLength > MaxPackageBody) {
                Engine::EngineLogger::LogErrorFormat("Lobby package of {0} bytes exceeds the limit of {1}", pkgLength,
                                                     MaxPackageBody);
                DropLink("package too large");
                return;
            }
            buffer.assign(HeadLength + pkgLength, 0);
            std::memcpy(buffer.data(), headBuffer, HeadLength);
            bufferOffset = HeadLength;
            transportState = TransportState::readBody;
        }
        // readBody
        const std::size_t need = pkgLength + HeadLength - static_cast<std::size_t>(bufferOffset);
        // bufferOffset counts the header too, so need is what remains of the body. A package
        // without a body has need 0 and is processed at once, without waiting for more bytes.
        if (left < need) {
            std::memcpy(buffer.data() + bufferOffset, p, left);
            bufferOffset += static_cast<int>(left);
            return;
        }
        if (need > 0) std::memcpy(buffer.data() + bufferOffset, p, need);
        p += need;
        left -= need;
        ProcessPackage();
        bufferOffset = 0;
        pkgLength = 0;
        // Processing may have closed the transport, as a failed handshake does. That must not be
        // undone here; the loop then stops and ignores the remaining bytes.
        if (transportState != TransportState::closed) transportState = TransportState::readHead;
    }
}

void LobbySocketEventHandler::ProcessPackage() {
    const auto package = PackageProtocol::decode(buffer);
    // A package that does not decode is skipped without dropping the link, since its length has
    // already fixed where the next one starts.
    if (!package) return;
    const ProtocolState s = State();
    const std::uint8_t* body = package->body.data();
    const std::size_t length = package->body.size();
    // A break leads to the error log below, which thus covers unknown types as well as known ones
    // in the wrong state. A kick is accepted in any state.
    switch (package->type) {
        case PackageType::PKG_HANDSHAKE:
            if (s != ProtocolState::handshaking) break;
            OnHandshake(body, length);
            return;
        case PackageType::PKG_HEARTBEAT:
            if (s != ProtocolState::working) break;
            if (m_context && m_context->heartbeat) m_context->heartbeat->OnHeartBeatRecv(0);
            return;
        case PackageType::PKG_DATA:
            if (s != ProtocolState::working) break;
            OnData(body, length);
            return;
        case PackageType::PKG_KICK: OnKick(body, length); return;
        default: break;
    }
    Engine::EngineLogger::LogErrorFormat("!!!Lobby Message Package Error type={0}", EnumName(package->type));
}

void LobbySocketEventHandler::OnHandshake(const std::uint8_t* body, std::size_t length) {
    BaseStructRecv view(GameMsg::LobbyMsg::HandShakeSynAck);
    view.mObj = ParseObject(body, length);
    std::unique_ptr<IReceiver> receiver =
        m_context && m_context->receiverFactory ? m_context->receiverFactory->CreateReceiver(view.iMsgID) : nullptr;
    std::string error;
    if (!view.mObj) error = "handshake answer is no JSON object";
    if (!receiver || !view.mObj || !receiver->Read(view, error)) {
        // No schemas, no heartbeat: the link is not left working; it is dropped.
        LogReadError(view.mObj ? receiver.get() : nullptr, error);
        Engine::EngineLogger::LogError("Handshake error! Please check your handshake config.");
        // Both states are closed before Disconnect, so an OnDisconnect that follows does not find
        // the link working and does not reconnect.
        state.store(ProtocolState::closed, std::memory_order_release);
        transportState = TransportState::closed;
        if (m_context) m_context->Disconnect();
        return;
    }
    // Queued before the state becomes working, so no data package is accepted ahead of the
    // handshake answer.
    Enqueue(std::move(receiver));
    state.store(ProtocolState::working, std::memory_order_release);
}

void LobbySocketEventHandler::OnData(const std::uint8_t* body, std::size_t length) {
    LobbyConnection* conn = Conn();
    if (!conn || !conn->messageProtocol) return;
    std::optional<Message> message = conn->messageProtocol->Decode(body, length);
    if (!message) return;
    if (message->type != MessageType::MSG_RESPONSE && message->type != MessageType::MSG_PUSH) return;
    const int route = static_cast<int>(message->routeId);
    // An ordinary route goes straight to its receiver. PACKAGE_PUSH_ID marks a batch whose
    // "packages" elements are dispatched one by one in list order; a bad element is skipped and
    // the rest still go out.
    if (route != PACKAGE_PUSH_ID) {
        Dispatch(route, *message);
        return;
    }
    const JsonObject* packages = nullptr;
    if (message->data && message->data->is_object()) {
        const auto it = message->data->find("packages");
        if (it != message->data->end() && it->is_array()) packages = &*it;
    }
    if (!packages) {
        Engine::EngineLogger::LogError("Lobby batch dropped: no \"packages\" list");
        return;
    }
    for (const JsonObject& element : *packages) {
        // find is used only on objects; other elements get their own end(), so the test below
        // rejects them as having no type.
        const JsonObject::const_iterator type = element.is_object() ? element.find("type") : element.end();
        int elementRoute = 0;
        if (type == element.end() || !(type->is_number_integer() || type->is_number_unsigned() ||
                                       (type->is_string() && !type->get_ref<const std::string&>().empty()))) {
            Engine::EngineLogger::LogError("Lobby batch element dropped: no \"type\" route");
            continue;
        }
        if (type->is_string()) {
            try {
                std::size_t used = 0;
                const std::string& text = type->get_ref<const std::string&>();
                elementRoute = std::stoi(text, &used);
                // stoi stops at the first non-digit, so "12a" would pass as 12. Comparing the used
                // length with the whole text rejects it, and the handler below also catches stoi's
                // own errors for text without a number or out of range.
                if (used != text.size()) throw std::invalid_argument(text);
            } catch (const std::exception&) {
                Engine::EngineLogger::LogError("Lobby batch element dropped: no \"type\" route");
                continue;
            }
        } else {
            const auto v = type->get<std::int64_t>();
            // A numeric route must fit 16 bits: 65535 passes, 65536 and -1 are dropped.
            if (v < 0 || v > 0xFFFF) {
                Engine::EngineLogger::LogError("Lobby batch element dropped: no \"type\" route");
                continue;
            }
            elementRoute = static_cast<int>(v);
        }
        // The payload may be an object or a string that itself holds JSON, such as "{\"a\":1}".
        // Anything else leaves it empty, and the element is dropped.
        const auto data = element.find("data");
        std::optional<JsonObject> payload;
        if (data != element.end()) {
            if (data->is_object())
                payload = *data;
            else if (data->is_string()) {
                const std::string& text = data->get_ref<const std::string&>();
                payload = ParseObject(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
            }
        }
        if (!payload) {
            Engine::EngineLogger::LogErrorFormat("Lobby batch element {0} dropped: \"data\" is no JSON object",
                                                 elementRoute);
            continue;
        }
        // The element is wrapped as a push message so that it takes the same path through Dispatch
        // as a message that came alone.
        Message inner;
        inner.type = MessageType::MSG_PUSH;
        inner.routeId = static_cast<std::uint32_t>(elementRoute);
        inner.data = std::move(payload);
        Dispatch(elementRoute, inner);
    }
}

void LobbySocketEventHandler::Dispatch(int route, Message& message) {
    if (!m_context || !m_context->receiverFactory) return;
    BaseStructRecv view(route);
    // The payload is moved out, so the caller's message must not be used for its data afterwards.
    view.mObj = std::move(message.data);
    view.mRawObj = std::move(message.rawData);
    ProcessNetMsg(view, m_context->receiverFactory->CreateReceiver(route));
}

void LobbySocketEventHandler::OnKick(const std::uint8_t* body, std::size_t length) {
    Engine::EngineLogger::LogWarning("PushBeKicked");
    BaseStructRecv view(GameMsg::LobbyMsg::PushBeKicked);
    view.mObj = ParseObject(body, length);
    if (!view.mObj) {
        Engine::EngineLogger::LogError("Lobby kick dropped: body is no JSON object");
        return;
    }
    if (m_context && m_context->receiverFactory)
        ProcessNetMsg(view, m_context->receiverFactory->CreateReceiver(view.iMsgID));
    // With the state closed, a later OnDisconnect does not reconnect a kicked client. A kick whose
    // body is no object returns earlier and leaves the state as it was.
    state.store(ProtocolState::closed, std::memory_order_release);
}

void LobbySocketEventHandler::DropLink(const char* why) {
    Engine::EngineLogger::LogErrorFormat("Lobby link dropped: {0}", why);
    transportState = TransportState::closed;
    // Closed before Reconnect is called, so an OnDisconnect caused by the drop does not ask for a
    // second one.
    state.store(ProtocolState::closed, std::memory_order_release);
    if (LobbyConnection* conn = Conn(); conn && conn->messageProtocol) conn->messageProtocol->Clear();
    if (m_context) m_context->Reconnect();
}

// Reconnects whatever the protocol state is, unlike OnDisconnect. LobbyConnection::SendMessageEx
// also calls it when it finds the socket unconnected.
void LobbySocketEventHandler::OnConnectFail(SocketErrorType kind) {
    Engine::EngineLogger::LogWarningFormat("LobbyOnConnectFail {0}", EnumName(kind));
    if (LobbyConnection* conn = Conn(); conn && conn->messageProtocol) conn->messageProtocol->Clear();
    if (m_context) m_context->Reconnect();
}

void LobbySocketEventHandler::OnDisconnect(SocketErrorType kind) {
    Engine::EngineLogger::LogWarningFormat("LobbyDisconnet {0}", EnumName(kind));
    if (LobbyConnection* conn = Conn(); conn && conn->messageProtocol) conn->messageProtocol->Clear();
    // Only a link that had finished its handshake reconnects from here. One still handshaking, or
    // closed by a kick or a failed handshake, stays down as far as this handler is concerned.
    if (State() == ProtocolState::working && m_context) m_context->Reconnect();
}

}  // namespace NetDriver
