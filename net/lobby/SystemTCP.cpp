/*
 * Runs the lobby's TCP link on asio, with one Session per connection attempt. Connect replaces the
 * old session and starts an asynchronous connect; its completion marks the link CONNECTED, tells
 * the event handler and begins a chain of reads, where each completed read arms the next. Send
 * posts a copy to the I/O thread, which writes the queue in order. Completions hold their session
 * by shared pointer and look at its closed flag first, so what arrives after ReleaseSocket goes
 * unreported. Socket errors pass through ErrorNumber and KindOf to the handler callback that fits
 * the current mState.
 */
#include "net/lobby/SystemTCP.h"

#include "engine/EngineLogger.h"
#include "engine/GameInstance.h"
#include "net/Connection.h"
#include "net/SocketEventHandler.h"
#include "util/TimerManager.h"

#if defined(__SANITIZE_THREAD__) && defined(__GNUC__) && !defined(__clang__)
// asio's handler memory uses a fence, which GCC's ThreadSanitizer build warns about.
#pragma GCC diagnostic ignored "-Wtsan"
#endif
#include <asio.hpp>
#include <poll.h>
#include <sys/ioctl.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <optional>

namespace NetDriver {
namespace {

Util::TimerManager* Timers() {
    return Engine::GameInstance::HasInstance() ? Engine::GameInstance::Instance()->TimerManager() : nullptr;
}

}  // namespace

struct SystemTCP::Io {
    asio::io_context context;
    // Keeps run() from returning while no operation is pending; Dispose resets it so the thread
    // can finish.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{context.get_executor()};
    std::thread thread;
    std::thread::id id;
};

// The state of one attempt. Completion handlers share ownership, so the socket and the queued
// bytes outlive the replacement of session_ while an operation still refers to them.
struct SystemTCP::Session {
    Session(asio::io_context& io, unsigned n) : socket(io), attempt(n) {}
    asio::ip::tcp::socket socket;
    unsigned attempt;
    std::atomic<bool> closed{false};   // released: its completions report nothing more
    std::atomic<bool> settled{false};  // the connect completed, failed or timed out
    // A copy of the native handle that lets Isconnected poll without touching the asio socket; -1
    // before the connect and after the release.
    std::atomic<int> fd{-1};
    std::deque<std::vector<std::uint8_t>> writes;  // I/O thread only
    bool writing = false;                          // I/O thread only
};

SystemTCP::SystemTCP() : io_(std::make_unique<Io>()) {
    io_->thread = std::thread([io = io_.get()] { io->context.run(); });
    io_->id = io_->thread.get_id();
}

SystemTCP::~SystemTCP() { Dispose(); }

bool SystemTCP::OnIoThread() const { return std::this_thread::get_id() == io_->id; }

SocketEventHandler* SystemTCP::Handler() const { return Context ? Context->eventHandler.get() : nullptr; }

int SystemTCP::ErrorNumber(const std::error_code& error) {
    if (error == asio::error::would_block) return WouldBlock;
    if (error == asio::error::timed_out) return TimedOut;
    if (error == asio::error::not_socket || error == asio::error::bad_descriptor) return NotSocket;
    if (error == asio::error::access_denied) return AccessDenied;
    if (error == asio::error::network_unreachable) return NetworkUnreachable;
    if (error == asio::error::connection_aborted || error == asio::error::broken_pipe) return ConnectionAborted;
    if (error == asio::error::connection_reset) return ConnectionReset;
    if (error == asio::error::connection_refused) return ConnectionRefused;
    if (error == asio::error::host_unreachable) return HostUnreachable;
    return Unknown;
}

// Numbers without a case, such as AccessDenied or Unknown, become ConnectionUnknow. A refused
// connect goes from asio's connection_refused to 10061 and from there to ConnectionRefused.
SocketErrorType SystemTCP::KindOf(int e) {
    switch (e) {
        case NetworkUnreachable:
        case HostUnreachable: return SocketErrorType::ConnectionNetworkUnreachable;
        case ConnectionAborted: return SocketErrorType::ConnectionAborted;
        case ConnectionReset: return SocketErrorType::ConnectionReset;
        case TimedOut: return SocketErrorType::ConnectTimeout;
        case ConnectionRefused: return SocketErrorType::ConnectionRefused;
        case NotSocket: return SocketErrorType::SocketException;
        default: return SocketErrorType::ConnectionUnknow;
    }
}

// True means the attempt has started; its outcome reaches the handler later. The refusals up to
// the empty host return false without a callback, while later failures also call OnConnectFail.
bool SystemTCP::Connect(const std::string& host, int port) {
    if (disposed_) return false;
    if (Isconnecting()) {
        Engine::EngineLogger::LogWarning("TCP Connecting!!!");
        return false;
    }
    // The precise check probes the socket, so a link the peer has already closed does not block a
    // new attempt.
    if (Isconnected(true)) {
        Engine::EngineLogger::LogWarning("TCP Already Connected!!!");
        return false;
    }
    if (host.empty()) {
        Engine::EngineLogger::LogWarning("System Connect Host Is IsNullOrEmpty!!!");
        return false;
    }
    std::string address;
    bool ipv6 = false;
    // An attempt that cannot start is reported like one that failed, so the connection retries
    // instead of waiting in Connecting for an outcome that never comes.
    const auto failAtOnce = [this](SocketErrorType kind) {
        if (SocketEventHandler* handler = Handler()) handler->OnConnectFail(kind);
        return false;
    };
    if (!Domain2IP(host, address, ipv6)) {
        Engine::EngineLogger::LogError("SystemTCP Socket.Domain2IP Fail.");
        return failAtOnce(SocketErrorType::ConnectionUnknow);
    }
    // Done before the new session exists, so the old attempt's completions find closed set and
    // cannot report into the new one.
    ReleaseSocket();
    std::error_code ec;
    const asio::ip::address ip = asio::ip::make_address(address, ec);
    // The port must fit the cast to unsigned short below: 65536 would wrap to 0.
    if (ec || port <= 0 || port > 65535) {
        Engine::EngineLogger::LogErrorFormat("socket connectasync failed {0}", ec ? ec.message() : "bad port");
        return failAtOnce(SocketErrorType::ConnectionUnknow);
    }
    auto session = std::make_shared<Session>(io_->context, ++attempts_);
    session->socket.open(ipv6 ? asio::ip::tcp::v6() : asio::ip::tcp::v4(), ec);
    if (ec) {
        Engine::EngineLogger::LogErrorFormat("socket create failed {0}", ec.message());
        if (ErrorNumber(ec) == AccessDenied) Engine::EngineLogger::LogError("AccessDenied!");
        return failAtOnce(KindOf(ErrorNumber(ec)));
    }
    {
        std::lock_guard lock(sessionMutex_);
        session_ = session;
    }
    // Set before async_connect, whose completion can run on the I/O thread at once and would
    // otherwise have its CONNECTED overwritten.
    mState.store(SOCKET_STATUS::CONNECTING, std::memory_order_release);
    if (SocketEventHandler* handler = Handler()) handler->OnStartConnect();
    // The socket is new: the I/O thread does not touch it before this completes.
    session->socket.async_connect(
        asio::ip::tcp::endpoint(ip, static_cast<unsigned short>(port)),
        [this, session](const std::error_code& error) { OnConnectCompleted(session, error); });
    // One timer per attempt: the previous attempt's is removed first.
    if (Util::TimerManager* timers = Timers()) {
        if (timerSet_) timers->ClearTimer(Act<>(this, &SystemTCP::OnConnectTimer));
        timers->SetTimer(TIMEOUT, Act<>(this, &SystemTCP::OnConnectTimer));
        timerSet_ = true;
    }
    return true;
}

void SystemTCP::OnConnectCompleted(const std::shared_ptr<Session>& session, const std::error_code& error) {
    if (session->closed.load()) return;
    // Settled once: a connect that loses the race against its time-out reports nothing.
    if (session->settled.exchange(true)) return;
    if (error) {
        if (error == asio::error::operation_aborted) return;
        _OnSocketError(ErrorNumber(error));
        return;
    }
    if (Buffer.empty()) Buffer.resize(bufferLength);
    // Stored ahead of the release store of CONNECTED, so a thread that sees CONNECTED also sees
    // the descriptor.
    session->fd.store(session->socket.native_handle());
    // Precedes OnConnected so that a Send made inside that callback passes the state check.
    mState.store(SOCKET_STATUS::CONNECTED, std::memory_order_release);
    if (SocketEventHandler* handler = Handler()) handler->OnConnected();
    std::error_code ignored;
    session->socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    StartReceive(session);
}

// Reads whatever part of the stream has arrived, up to the size of Buffer, so a chunk may hold
// half a package or several. One read is pending at a time and the next starts after OnRead
// returns, which keeps Buffer unchanged while the handler works on it.
void SystemTCP::StartReceive(const std::shared_ptr<Session>& session) {
    if (session->closed.load()) return;
    session->socket.async_read_some(asio::buffer(Buffer.data(), Buffer.size()),
                                    [this, session](const std::error_code& error, std::size_t n) {
                                        if (session->closed.load()) return;
                                        if (error) {
                                            if (error == asio::error::operation_aborted) return;
                                            if (error == asio::error::eof) {
                                                if (SocketEventHandler* handler = Handler())
                                                    handler->OnDisconnect(SocketErrorType::RemoteClose);
                                                return;
                                            }
                                            _OnSocketError(ErrorNumber(error));
                                            return;
                                        }
                                        if (n > 0)
                                            if (SocketEventHandler* handler = Handler())
                                                handler->OnRead(Buffer.data(), 0, static_cast<int>(n));
                                        StartReceive(session);
                                    });
}

void SystemTCP::Send(const std::uint8_t* bytes, int length, PacketReliability) {
    if (!bytes || length <= 0) return;
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(sessionMutex_);
        session = session_;
    }
    if (!session || State() != SOCKET_STATUS::CONNECTED) return;
    if (length > bufferLength) {
        Engine::EngineLogger::LogError("BeginSend is out of range");
        return;
    }
    // The bytes live in the queue until their write completes; one write at a time.
    asio::post(io_->context, [this, session, data = std::vector<std::uint8_t>(bytes, bytes + length)]() mutable {
        if (session->closed.load()) return;
        session->writes.push_back(std::move(data));
        // A chain already running picks the new entry up when it gets there; a second one could
        // interleave the bytes of two packages.
        if (!session->writing) WriteNext(session);
    });
}

// Runs on the I/O thread with no write outstanding. With A, B and C queued, A is written whole,
// its completion pops it and calls back here for B, and so on until the empty queue clears
// writing.
void SystemTCP::WriteNext(const std::shared_ptr<Session>& session) {
    if (session->writes.empty()) {
        session->writing = false;
        return;
    }
    session->writing = true;
    asio::async_write(session->socket, asio::buffer(session->writes.front()),
                      [this, session](const std::error_code& error, std::size_t) {
                          if (session->closed.load()) return;
                          if (error) {
                              session->writes.clear();
                              session->writing = false;
                              if (error == asio::error::operation_aborted) return;
                              Engine::EngineLogger::LogErrorFormat("TCP send failed {0}", error.message());
                              _OnSocketError(ErrorNumber(error));
                              return;
                          }
                          // Popped only now, because async_write reads from this element's memory
                          // until it completes.
                          session->writes.pop_front();
                          WriteNext(session);
                      });
}

// Picks the callback by mState: while CONNECTING a time-out goes to OnTimeout and other errors to
// OnConnectFail; once connected, a reset (10054) also goes to OnConnectFail, but NotSocket (10038)
// to OnSocketException.
void SystemTCP::_OnSocketError(int e) {
    if (e == WouldBlock) {
        Engine::EngineLogger::Log("_OnSocketError WouldBlock");
        return;
    }
    SocketEventHandler* handler = Handler();
    if (State() == SOCKET_STATUS::CONNECTING) {
        if (handler) {
            if (e == TimedOut)
                handler->OnTimeout(SocketErrorType::ConnectTimeout);
            else
                handler->OnConnectFail(KindOf(e));
        }
        mState.store(SOCKET_STATUS::NONE, std::memory_order_release);
        return;
    }
    if (e == TimedOut) {
        if (handler) handler->OnTimeout(SocketErrorType::ReceriveTimeout);
        return;
    }
    // Clear sets CLOSED first, so errors caused by a deliberate close stay silent.
    if (State() == SOCKET_STATUS::CLOSED || !handler) return;
    const SocketErrorType kind = KindOf(e);
    if (kind == SocketErrorType::SocketException)
        handler->OnSocketException();
    else
        handler->OnConnectFail(kind);
}

// Races OnConnectCompleted for settled: whichever exchanges it first decides the outcome, so a
// timer firing after a finished connect does nothing.
void SystemTCP::OnConnectTimer() {
    timerSet_ = false;
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(sessionMutex_);
        session = session_;
    }
    if (!session || session->closed.load() || session->settled.exchange(true)) return;
    _OnSocketError(TimedOut);
    ReleaseSocket();
}

// Without bPrecise the stored state decides. With it the socket is also polled for 1 ms: nothing
// to read means the link is up, waiting bytes mean it is up too, and readable with 0 bytes
// available is the end of the stream, so false.
bool SystemTCP::Isconnected(bool bPrecise) {
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(sessionMutex_);
        session = session_;
    }
    if (!session || State() != SOCKET_STATUS::CONNECTED) return false;
    if (!bPrecise) return true;
    const int fd = session->fd.load();
    if (fd < 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int rc = ::poll(&p, 1, 1);
    if (rc < 0) {
        Engine::EngineLogger::LogError(std::strerror(errno));
        return false;
    }
    if (rc == 0) return true;
    int available = 0;
    if (::ioctl(fd, FIONREAD, &available) < 0) {
        Engine::EngineLogger::LogError(std::strerror(errno));
        return false;
    }
    return available > 0;
}

void SystemTCP::ReleaseSocket() {
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(sessionMutex_);
        session.swap(session_);
    }
    if (!session) return;
    session->closed.store(true);
    session->fd.store(-1);
    auto close = [session] {
        std::error_code ignored;
        session->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        session->socket.close(ignored);
        session->writes.clear();
    };
    // On the I/O thread a wait for the posted close would block the very thread that has to run
    // it; with no joinable thread nobody would run it.
    if (OnIoThread() || !io_->thread.joinable()) {
        close();
        return;
    }
    // The close waits for the callback running now; a handler waiting for room in its queue is
    // told to give up, since the main thread that would drain it is here.
    std::promise<void> done;
    std::future<void> closed = done.get_future();
    asio::post(io_->context, [&done, close] {
        close();
        done.set_value();
    });
    while (closed.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        if (SocketEventHandler* handler = Handler()) handler->CancelWaits();
}

void SystemTCP::Clear() {
    mState.store(SOCKET_STATUS::CLOSED, std::memory_order_release);
    ReleaseSocket();
    if (timerSet_ && !OnIoThread()) {
        if (Util::TimerManager* timers = Timers()) timers->ClearTimer(Act<>(this, &SystemTCP::OnConnectTimer));
        timerSet_ = false;
    }
}

// The order matters: Clear needs the I/O thread running to perform the close, then dropping the
// work guard lets run() return once the remaining handlers are done, and the join waits for that.
// Later calls return at once, so the destructor may follow an explicit Dispose.
void SystemTCP::Dispose() {
    if (disposed_) return;
    Clear();
    disposed_ = true;
    io_->work.reset();
    if (io_->thread.joinable()) {
        if (OnIoThread()) {
            Engine::EngineLogger::LogError("SystemTCP disposed on its own I/O thread");
            io_->context.stop();
            io_->thread.detach();
        } else {
            io_->thread.join();
        }
    }
    // Cleared after the join, since handlers on the I/O thread read Context through Handler().
    Context = nullptr;
}

}  // namespace NetDriver
