#pragma once
// The lobby link's transport: an asynchronous TCP client (IPv4 or IPv6) with one I/O thread of its
// own. Connect, Send, Clear and Dispose run on the main thread; completions run on the I/O thread
// and report to the connection's event handler there. Every socket operation runs on the I/O
// thread, so one attempt's socket has one user; packages are written whole, one after the other.
#include "net/Socket.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace NetDriver {

class SocketEventHandler;

enum class SOCKET_STATUS : std::int32_t { NONE = 0, CONNECTING = 1, CONNECTED = 2, CLOSED = 3 };

class TCPSocket : public Socket {
public:
    void OnUpdate(float) override {}
    void SetPacketReliability(PacketReliability) override {}
};

class SystemTCP : public TCPSocket {
public:
    static constexpr float TIMEOUT = 6.0f;

    // The platform's socket error numbers the error mapping knows.
    static constexpr int WouldBlock = 10035, TimedOut = 10060, NotSocket = 10038, AccessDenied = 10013,
                         NetworkUnreachable = 10051, ConnectionAborted = 10053, ConnectionReset = 10054,
                         ConnectionRefused = 10061, HostUnreachable = 10065, Unknown = -1;

    SystemTCP();
    ~SystemTCP() override;

    bool Init() override { return true; }
    bool Connect(const std::string& host, int port) override;
    void Disconnect() override { Clear(); }
    // Copies the package; it is written whole after every package sent before it.
    void Send(const std::uint8_t* bytes, int length, PacketReliability packageMode) override;
    bool Isconnecting() override { return State() == SOCKET_STATUS::CONNECTING; }
    bool Isconnected(bool bPrecise) override;
    void Dispose() override;
    void Clear() override;

    SOCKET_STATUS State() const { return mState.load(std::memory_order_acquire); }
    // The socket error number of a platform error (Unknown for any other).
    static int ErrorNumber(const std::error_code& error);
    static SocketErrorType KindOf(int e);

    struct Session;

private:
    void OnConnectCompleted(const std::shared_ptr<Session>& session, const std::error_code& error);
    void StartReceive(const std::shared_ptr<Session>& session);
    void WriteNext(const std::shared_ptr<Session>& session);
    void _OnSocketError(int e);
    // Closes the current attempt's socket on the I/O thread and waits for it (inline when called there).
    void ReleaseSocket();
    void OnConnectTimer();
    SocketEventHandler* Handler() const;
    bool OnIoThread() const;

    struct Io;
    std::unique_ptr<Io> io_;
    std::atomic<SOCKET_STATUS> mState{SOCKET_STATUS::NONE};
    std::shared_ptr<Session> session_;  // the current attempt; replaced by each Connect (main thread)
    std::mutex sessionMutex_;           // guards session_ against the I/O thread's sends
    std::vector<std::uint8_t> Buffer;   // the receive buffer, made at the first successful connect
    unsigned attempts_ = 0;
    bool timerSet_ = false;
    bool disposed_ = false;
};

}  // namespace NetDriver
