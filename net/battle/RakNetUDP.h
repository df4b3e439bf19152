#pragma once
// The battle link's transport: the reliable UDP entry points of the native library, whose four
// callbacks arrive on the library's own thread and are forwarded to the current transport object.
#include "net/Socket.h"

#include <atomic>
#include <cstdint>

namespace NetDriver {

class BattleSocketReceiverFactory;

// The callback sink.
class IRakNetModuleInvoke {
public:
    virtual ~IRakNetModuleInvoke() = default;
    virtual void _OnHandleRead(const std::uint8_t* buffer, std::uint32_t length, std::uint16_t type) = 0;
    virtual void _OnConnect() = 0;
    virtual void _OnConnectFail(int error) = 0;
    virtual void _OnDisConnect(int error) = 0;
};

// Keeps the current sink; the library's callbacks are static functions forwarding to it.
class RakNetModulePInvoke {
public:
    // False for none; otherwise `invoke` becomes the sink.
    static bool Init(IRakNetModuleInvoke* invoke);
    // Forgets the sink when it is `invoke` (a newer transport's registration stays).
    static void Dispose(IRakNetModuleInvoke* invoke);
    static IRakNetModuleInvoke* Current() { return iInvoke.load(std::memory_order_acquire); }

    static void HandleReadCallBack(const std::uint8_t* buffer, std::uint32_t length, std::uint16_t type);
    static void OnConnectCallBack();
    static void OnConnectFailCallBack(std::int32_t error);
    static void OnDisConnectCallBack(std::int32_t error);

private:
    static inline std::atomic<IRakNetModuleInvoke*> iInvoke{nullptr};
};

class RakNetUDP : public UDPSocket, public IRakNetModuleInvoke {
public:
    static constexpr int HEAD_SIZE = 4;
    static constexpr int MAX_SIZE = 1024;

    ~RakNetUDP() override;

    bool Init() override;
    bool Connect(const std::string& host, int port) override;
    void Disconnect() override;
    void Send(const std::uint8_t* bytes, int length, PacketReliability packageMode) override;
    void OnUpdate(float) override;
    bool Isconnecting() override;
    bool Isconnected(bool bPrecise) override;
    void Dispose() override;
    void Clear() override;

    void _OnHandleRead(const std::uint8_t* buffer, std::uint32_t length, std::uint16_t type) override;
    void _OnConnect() override;
    void _OnConnectFail(int error) override;
    void _OnDisConnect(int error) override;

    bool m_bThread = false;
    BattleSocketReceiverFactory* receiverFactory = nullptr;  // the connection's, not owned

private:
    bool disposed_ = false;
};

}  // namespace NetDriver
