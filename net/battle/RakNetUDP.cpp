/*
 * Drives the native library's single UDP client on behalf of one transport object. Calls go down
 * through lazily looked-up entry points; events come back through static callbacks, which pass
 * them to the registered sink and from there to the connection's event handler. The client and the
 * sink are shared by the whole process, so the transport that registered last receives the events.
 * Connect rebuilds the client each time, and Dispose shuts it down before giving up the sink.
 */
#include "net/battle/RakNetUDP.h"

#include "engine/EngineLogger.h"
#include "engine/NativeLibrary.h"
#include "halvex/Halvex.h"
#include "net/Connection.h"
#include "net/SocketEventHandler.h"
#include "net/SocketReceiverFactory.h"

namespace NetDriver {
namespace {

struct Entries {
    Engine::NativeEntry<Raknet_Init_t> init{Engine::NativeLibrary::Halvex(), "Raknet_Init"};
    Engine::NativeEntry<Raknet_Connect_t> connect{Engine::NativeLibrary::Halvex(), "Raknet_Connect"};
    Engine::NativeEntry<Raknet_GetConnectState_t> state{Engine::NativeLibrary::Halvex(), "Raknet_GetConnectState"};
    Engine::NativeEntry<Raknet_SendMsg_t> send{Engine::NativeLibrary::Halvex(), "Raknet_SendMsg"};
    Engine::NativeEntry<Raknet_Disconnect_t> disconnect{Engine::NativeLibrary::Halvex(), "Raknet_Disconnect"};
    Engine::NativeEntry<Raknet_UpdateMsg_t> update{Engine::NativeLibrary::Halvex(), "Raknet_UpdateMsg"};
    Engine::NativeEntry<Raknet_Dispose_t> dispose{Engine::NativeLibrary::Halvex(), "Raknet_Dispose"};
};

Entries& Raknet() {
    static Entries entries;
    return entries;
}

// Without the entry point the state reads as none, so Send and Disconnect do nothing.
int ConnectState() {
    auto fn = Raknet().state.Get();
    return fn ? fn() : RAKNET_STATUS_NONE;
}

void DisposeLibraryClient() {
    if (auto fn = Raknet().dispose.Get()) fn();
}

// Null without a connection or handler; the callers then drop the event.
SocketEventHandler* Handler(Connection* context) { return context ? context->eventHandler.get() : nullptr; }

}  // namespace

bool RakNetModulePInvoke::Init(IRakNetModuleInvoke* invoke) {
    if (!invoke) return false;
    // The release store pairs with the acquire load in Current(), so a callback on the library's
    // thread sees the sink's earlier writes.
    iInvoke.store(invoke, std::memory_order_release);
    return true;
}

void RakNetModulePInvoke::Dispose(IRakNetModuleInvoke* invoke) {
    // The exchange writes the current sink into its first argument on failure, so it gets a local
    // copy that can be thrown away.
    IRakNetModuleInvoke* expected = invoke;
    iInvoke.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

void RakNetModulePInvoke::HandleReadCallBack(const std::uint8_t* buffer, std::uint32_t length, std::uint16_t type) {
    if (auto* sink = Current()) sink->_OnHandleRead(buffer, length, type);
}
void RakNetModulePInvoke::OnConnectCallBack() {
    if (auto* sink = Current()) sink->_OnConnect();
}
void RakNetModulePInvoke::OnConnectFailCallBack(std::int32_t error) {
    if (auto* sink = Current()) sink->_OnConnectFail(error);
}
void RakNetModulePInvoke::OnDisConnectCallBack(std::int32_t error) {
    if (auto* sink = Current()) sink->_OnDisConnect(error);
}

RakNetUDP::~RakNetUDP() {
    // Must run here: once this destructor ends, the base class can no longer reach these
    // overrides.
    if (!disposed_) Dispose();
}

bool RakNetUDP::Init() {
    // Makes Connect ask the library for its own thread, and turns OnUpdate into a no-op.
    m_bThread = true;
    RakNetModulePInvoke::Init(this);
    receiverFactory = Context ? dynamic_cast<BattleSocketReceiverFactory*>(Context->receiverFactory.get()) : nullptr;
    return true;
}

bool RakNetUDP::Connect(const std::string& host, int port) {
    // The client is shared, so an attempt or link already under way is left alone. This refusal
    // sends the handler no event.
    if (Isconnecting() || Isconnected(true)) return false;
    std::string address;
    bool ipv6 = false;
    if (!Socket::Domain2IP(host, address, ipv6)) {
        Engine::EngineLogger::LogError("RakNetUDP Socket.Domain2IP Fail.");
        // Reported, so that the connection retries instead of waiting in Connecting.
        if (auto* handler = Handler(Context)) handler->OnConnectFail(SocketErrorType::ConnectionUnknow);
        return false;
    }
    // Drops any client left from an earlier attempt before initialising again.
    DisposeLibraryClient();
    // Registered again because another transport may have taken the sink since Init.
    RakNetModulePInvoke::Init(this);
    auto init = Raknet().init.Get();
    const bool initialised =
        init && init(&RakNetModulePInvoke::HandleReadCallBack, &RakNetModulePInvoke::OnConnectCallBack,
                     &RakNetModulePInvoke::OnConnectFailCallBack, &RakNetModulePInvoke::OnDisConnectCallBack,
                     m_bThread ? 1 : 0, ipv6 ? 1 : 0);
    if (ipv6) Engine::EngineLogger::LogErrorFormat("RakNetUDP: IPv6 address {0} is not supported", address);
    // Announced before the connect call, since callbacks from the library's thread may follow it
    // at once. A failed init also passes through here, so the handler sees a start and then a
    // failure.
    if (auto* handler = Handler(Context)) handler->OnStartConnect();
    auto connect = Raknet().connect.Get();
    // A nonzero result only means that the attempt has begun; the outcome arrives later through
    // _OnConnect or _OnConnectFail.
    if (initialised && connect && connect(address.c_str(), static_cast<std::uint32_t>(port)) != 0) return true;
    Engine::EngineLogger::LogErrorFormat("Raknet_Connect Failed {0}", host);
    if (auto* handler = Handler(Context)) handler->OnConnectFail(SocketErrorType::ConnectionUnknow);
    return false;
}

void RakNetUDP::Disconnect() {
    // An attempt still connecting is not touched here; Clear goes on to dispose of the client.
    if (!Isconnected(true)) return;
    if (auto fn = Raknet().disconnect.Get()) fn();
}

void RakNetUDP::Send(const std::uint8_t* bytes, int length, PacketReliability packageMode) {
    if (!bytes || length <= 0 || !Isconnected(false)) return;
    if (auto fn = Raknet().send.Get())
        fn(bytes, static_cast<std::uint32_t>(length), static_cast<std::int16_t>(packageMode));
}

void RakNetUDP::OnUpdate(float) {
    if (m_bThread) return;
    if (auto fn = Raknet().update.Get()) fn();
}

bool RakNetUDP::Isconnecting() { return ConnectState() == RAKNET_STATUS_CONNECTING; }

bool RakNetUDP::Isconnected(bool) { return ConnectState() == RAKNET_STATUS_CONNECTED; }

void RakNetUDP::Dispose() {
    if (disposed_) return;
    // Set first, so that a repeated call, or the destructor after an explicit Dispose, does
    // nothing.
    disposed_ = true;
    // Runs while the sink is still registered, so events raised during the shutdown still reach
    // the handler.
    Clear();
    RakNetModulePInvoke::Dispose(this);
    Socket::Dispose();
}

void RakNetUDP::Clear() {
    Disconnect();
    // A callback waiting for room in the handler's ring gives up, so the library's thread can end.
    if (auto* handler = Handler(Context)) handler->CancelWaits();
    DisposeLibraryClient();
}

void RakNetUDP::_OnHandleRead(const std::uint8_t* buffer, std::uint32_t length, std::uint16_t type) {
    if (auto* handler = Handler(Context)) handler->OnRead(buffer, static_cast<int>(length), type);
}

void RakNetUDP::_OnConnect() {
    if (auto* handler = Handler(Context)) handler->OnConnected();
}

void RakNetUDP::_OnConnectFail(int) {
    // The library's error code is dropped; every failure is reported under the same type.
    if (auto* handler = Handler(Context)) handler->OnConnectFail(SocketErrorType::ConnectionUnknow);
}

void RakNetUDP::_OnDisConnect(int error) {
    Engine::EngineLogger::LogFormat("_OnDisConnect {0}", error);
    // A loss the library noticed itself is worth a retry; a close asked for here is not.
    auto* handler = Handler(Context);
    if (!handler) return;
    handler->OnDisconnect(error == RAKNET_ERROR_LOCAL || error == RAKNET_ERROR_CLOSED
                              ? SocketErrorType::RemoteClose
                              : SocketErrorType::ConnectionReset);
}

}  // namespace NetDriver
