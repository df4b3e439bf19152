/*
 * Builds and splits lobby packages and picks the package type for an outgoing route. The type
 * travels as a plain byte: decode casts byte 0 as it stands, so a value outside the enum reaches
 * the caller, and EnumName answers "Unknown" for it.
 */
#include "net/codec/PackageProtocol.h"

#include "engine/EngineLogger.h"
#include "net/codec/LobbyMsg.h"

namespace NetDriver {

const char* EnumName(PackageType type) {
    switch (type) {
        case PackageType::PKG_HANDSHAKE: return "PKG_HANDSHAKE";
        case PackageType::PKG_HANDSHAKE_ACK: return "PKG_HANDSHAKE_ACK";
        case PackageType::PKG_HEARTBEAT: return "PKG_HEARTBEAT";
        case PackageType::PKG_DATA: return "PKG_DATA";
        case PackageType::PKG_KICK: return "PKG_KICK";
    }
    return "Unknown";
}

std::vector<std::uint8_t> PackageProtocol::encode(PackageType type, const std::uint8_t* body, std::size_t length) {
    if (length > MAX_BODY) {
        Engine::EngineLogger::LogErrorFormat("Lobby package body too long: {0} bytes", length);
        return {};
    }
    std::vector<std::uint8_t> out(HEADER_LENGTH + length);
    out[0] = static_cast<std::uint8_t>(type);
    // Highest byte first: a body of 300 bytes (0x00012C) is written as 0, 1, 44. The size check
    // above keeps the length within these three bytes.
    out[1] = static_cast<std::uint8_t>(length >> 16);
    out[2] = static_cast<std::uint8_t>(length >> 8);
    out[3] = static_cast<std::uint8_t>(length);
    if (length > 0) std::copy(body, body + length, out.begin() + HEADER_LENGTH);
    return out;
}

std::optional<Package> PackageProtocol::decode(const std::uint8_t* package, std::size_t length) {
    if (package == nullptr || length < HEADER_LENGTH) {
        Engine::EngineLogger::LogErrorFormat("Lobby package too short: {0} bytes", length);
        return std::nullopt;
    }
    Package result;
    result.type = static_cast<PackageType>(package[0]);
    result.body.assign(package + HEADER_LENGTH, package + length);
    // Counted from the bytes handed in, not read from header bytes 1 to 3; a package of exactly 4
    // bytes gives an empty body and length 0.
    result.length = static_cast<std::uint32_t>(result.body.size());
    return result;
}

PackageType PackageProtocol::TypeOfRoute(int route) {
    switch (route) {
        case GameMsg::LobbyMsg::HandShakeSyn: return PackageType::PKG_HANDSHAKE;
        // Of the handshake routes, this one goes out as ordinary data.
        case GameMsg::LobbyMsg::HandShakeSynAck: return PackageType::PKG_DATA;
        case GameMsg::LobbyMsg::HandShakeAck: return PackageType::PKG_HANDSHAKE_ACK;
        case GameMsg::LobbyMsg::HeartBeat: return PackageType::PKG_HEARTBEAT;
        case GameMsg::LobbyMsg::PushBeKicked: return PackageType::PKG_KICK;
        default: return PackageType::PKG_DATA;
    }
}

}  // namespace NetDriver
