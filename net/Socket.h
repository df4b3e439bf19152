#pragma once
// The transport interface of both links, driven by its connection from the main thread; the
// transport reports to the connection's event handler.
#include "net/PartRegistry.h"
#include "net/SocketTypes.h"

#include <cstdint>
#include <string>

namespace NetDriver {

class Connection;

class Socket {
public:
    static constexpr int bufferLength = 16384;

    virtual ~Socket() = default;
    virtual bool Init() { return true; }
    virtual bool Connect(const std::string& host, int port) = 0;
    virtual void Disconnect() {}
    virtual void Send(const std::uint8_t* bytes, int length, PacketReliability packageMode) = 0;
    virtual void OnUpdate(float) {}
    virtual bool Isconnecting() = 0;
    virtual bool Isconnected(bool bPrecise) = 0;
    virtual void Dispose() { Context = nullptr; }
    virtual void SetPacketReliability(PacketReliability) {}
    virtual void Clear() {}

    // A numeric IPv4 or IPv6 address as it is; otherwise a blocking lookup whose first answer is
    // taken (logged). False (logged) when nothing resolves.
    static bool Domain2IP(const std::string& domain, std::string& addressOut, bool& bIPv6);

    Connection* Context = nullptr;  // the owning connection, set before Init
};

using SocketRegistry = PartRegistry<Socket>;

class UDPSocket : public Socket {
public:
    void OnUpdate(float) override {}
    void SetPacketReliability(PacketReliability mode) override { packetMode = mode; }

    PacketReliability packetMode = PacketReliability::RELIABLE_ORDERED;
};

}  // namespace NetDriver
