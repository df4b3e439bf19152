// The lobby handler's reassembly and dispatch fed arbitrary bytes in arbitrary chunks, as the TCP
// transport's reads would deliver them; the queued receivers are then applied (with no world).
#include "host/Debug.h"
#include "net/codec/PackageProtocol.h"
#include "net/lobby/LobbyConnection.h"
#include "net/lobby/LobbyMessages.h"
#include "net/lobby/LobbySocketEventHandler.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

struct Link {
    Link() {
        conn.receiverFactory = std::make_unique<GameMsg::GameLobbySocketReceiverFactory>();
        conn.heartbeat = std::make_unique<NetDriver::LobbyHeartBeat>(&conn);
        conn.eventHandler = std::make_unique<NetDriver::LobbySocketEventHandler>(&conn);
        conn.eventHandler->Initialize();
    }
    NetDriver::LobbyConnection conn;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Host::Debug::SetSink([](Host::LogType, std::string_view) {}), true);
    (void)quiet;
    static Link link;
    if (size < 2) return 0;
    NetDriver::SocketEventHandler& handler = *link.conn.eventHandler;
    handler.Clear();
    handler.OnConnected();
    // Byte 0: bit 0 starts in the working state (a valid handshake first); the rest seeds the
    // chunk sizes.
    if (data[0] & 1) {
        static const std::string answer = R"({"code":200,"sys":{"heartbeat":1,"dictVersion":"1"},"user":{"lv":1009}})";
        const auto hs = NetDriver::PackageProtocol::encode(
            NetDriver::PackageType::PKG_HANDSHAKE, reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size());
        handler.OnRead(hs.data(), 0, static_cast<int>(hs.size()));
    }
    std::uint32_t seed = data[0] | static_cast<std::uint32_t>(data[1]) << 8;
    std::size_t at = 2;
    while (at < size) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t n = std::min<std::size_t>(size - at, 1 + (seed >> 16) % 97);
        handler.OnRead(data, static_cast<int>(at), static_cast<int>(n));
        at += n;
    }
    handler.OnUpdate(0.0f);
    return 0;
}
