#pragma once
// The lobby link's event handler: reassembles packages from the TCP byte stream and dispatches them
// by type on the transport's I/O thread (handshake, heartbeat answers, data, kicks); the receivers
// it queues are applied on the main thread. The reassembly state belongs to the I/O thread alone: a
// Clear from the main thread only asks for a reset, which the next read or connection performs.
#include "net/SocketEventHandler.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace NetDriver {

class LobbyConnection;
struct Message;

enum class ProtocolState : std::int32_t { none = 0, start = 1, handshaking = 2, working = 3, closed = 4 };
enum class TransportState : std::int32_t { readHead = 1, readBody = 2, closed = 3 };

class LobbySocketEventHandler : public SocketEventHandler {
public:
    static constexpr int HeadLength = 4;
    static constexpr int LobbyVersion = 1009;
    static constexpr int PACKAGE_PUSH_ID = 10009;
    // The largest body accepted: a larger announced length drops the link.
    static constexpr std::uint32_t MaxPackageBody = 1u << 20;

    explicit LobbySocketEventHandler(Connection* context);

    using SocketEventHandler::OnRead;
    bool Initialize() override;
    void Clear() override;
    void OnRead(const std::uint8_t* bytes, int index, int length) override;
    void OnConnected() override;
    void OnConnectFail(SocketErrorType kind) override;
    void OnDisconnect(SocketErrorType kind) override;

    ProtocolState State() const { return state.load(std::memory_order_acquire); }
    // I/O thread (or a test standing in for it): the state of reassembly.
    TransportState Transport() const { return transportState; }

private:
    void ResetReassembly();
    void ProcessPackage();
    void OnHandshake(const std::uint8_t* body, std::size_t length);
    void OnData(const std::uint8_t* body, std::size_t length);
    void OnKick(const std::uint8_t* body, std::size_t length);
    void Dispatch(int route, Message& message);
    void DropLink(const char* why);
    LobbyConnection* Conn() const;

    std::uint8_t headBuffer[HeadLength] = {};
    std::vector<std::uint8_t> buffer;
    int bufferOffset = 0;
    std::uint32_t pkgLength = 0;
    TransportState transportState = TransportState::readHead;
    std::atomic<ProtocolState> state{ProtocolState::none};
    std::atomic<bool> resetPending_{false};
};

}  // namespace NetDriver
