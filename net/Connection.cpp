/*
 * Drives one server link by splitting requests from their execution: Disconnect, Switch and
 * Reconnect only store a state, and the next Tick does the work on the socket, handler and
 * heartbeat. Init creates the parts from class names, PostInit ties the socket to the link, and
 * Connect makes whatever socket or handler is missing. Sending goes through a sender made for the
 * message id and then the virtual _SendMessage, which a derived kind has to supply along with
 * PartsFor. Once disposed, the link refuses to connect, tick or send.
 */
#include "net/Connection.h"

#include "engine/EngineLogger.h"
#include "engine/world/World.h"

#include <map>

namespace NetDriver {
namespace {

using ConnectionRegistry = PartRegistry<Connection>;

}  // namespace

const char* EnumName(ConnectionState state) {
    switch (state) {
        case ConnectionState::Idle: return "Idle";
        case ConnectionState::Connecting: return "Connecting";
        case ConnectionState::Connected: return "Connected";
        case ConnectionState::Disconnect: return "Disconnect";
        case ConnectionState::Switching: return "Switching";
        case ConnectionState::Reconnect: return "Reconnect";
    }
    return "?";
}

bool Connection::RegisterClass(const std::string& name, Constructor ctor) {
    return ConnectionRegistry::Register(name, ctor);
}

std::unique_ptr<Connection> Connection::CreateByName(const std::string& name) {
    return ConnectionRegistry::Create(name);
}

Connection::Connection() { sendCache_queue.push_back(std::make_unique<BaseStructSend>()); }

// A virtual call in a destructor runs this class's Dispose, not an override, so a derived kind's
// own clean-up must happen earlier.
Connection::~Connection() {
    if (!disposed_) Dispose();
}

Connection::Parts Connection::PartsFor(const Engine::WorldContext&) const { return {}; }

// The class names are kept as fields because Connect later recreates the socket and handler from
// them. The event handler is not made here, and if both beat flags are set the battle one replaces
// the lobby one.
void Connection::Init(Engine::World* owner) {
    world = owner;
    if (!owner) return;
    const Engine::WorldContext& context = owner->Context;
    host = context.fURL.host;
    port = context.fURL.port;
    info = context.conInfo;
    const Parts parts = PartsFor(context);
    socketType = parts.socketType;
    eventHandlerType = parts.eventHandlerType;
    recvFactoryType = parts.recvFactoryType;
    sendFactoryType = parts.sendFactoryType;
    socket = SocketRegistry::Create(socketType);
    receiverFactory = ReceiverFactoryRegistry::Create(recvFactoryType);
    senderFactory = SenderFactoryRegistry::Create(sendFactoryType);
    if (parts.lobbyHeartBeat) heartbeat = std::make_unique<LobbyHeartBeat>(this);
    if (parts.battleSyncBeat) heartbeat = std::make_unique<BattleSyncBeat>(this);
}

void Connection::PostInit() {
    if (!socket) {
        Engine::EngineLogger::LogError("socket is null!");
        return;
    }
    socket->Context = this;
    socket->Init();
}

void Connection::MakeHandlerIfMissing() {
    if (eventHandler) return;
    eventHandler = EventHandlerRegistry::Create(eventHandlerType, this);
    if (eventHandler) eventHandler->Initialize();
}

// True means an attempt is under way or the link is already up; Tick later notices the finished
// connection.
bool Connection::Connect() {
    if (disposed_) return false;
    if (!socket) {
        // DisconnectInner and ActiveClose both drop the socket, so a later connect builds a fresh
        // one.
        socket = SocketRegistry::Create(socketType);
        if (socket) {
            socket->Context = this;
            socket->Init();
        }
    }
    MakeHandlerIfMissing();
    if (host.empty() || port == 0) {
        SetState(ConnectionState::Idle);
        return false;
    }
    const ConnectionState s = State();
    if (s == ConnectionState::Connecting) return true;
    if (s == ConnectionState::Connected && socket && socket->Isconnected(false)) return true;
    if (!socket) {
        // No transport class: nothing can be attempted, and the link does not pretend to try.
        Engine::EngineLogger::LogErrorFormat("Connect {0} {1}: no transport {2}", host, port, socketType);
        SetState(ConnectionState::Idle);
        return false;
    }
    // Set before the socket starts, so that a Reconnect stored by a network thread on a quick
    // failure is not overwritten.
    SetState(ConnectionState::Connecting);
    Engine::EngineLogger::LogWarningFormat("Connect {0} {1}", host, port);
    return socket->Connect(host, port);
}

void Connection::Reconnect() {
    if (CanReconnect()) SetState(ConnectionState::Reconnect);
}

void Connection::RetryConnect() {
    reconnectCount.store(0);
    Reconnect();
}

// Tick calls this every tick while the state is Reconnect and the timer is below zero, so an
// override that starts an attempt must change the state or reset the timer.
void Connection::ReconnectInner() { StopHeartbeat(); }

void Connection::Disconnect() { SetState(ConnectionState::Disconnect); }

// The socket is destroyed, but the handler is only cleared and serves the next connection.
void Connection::DisconnectInner() {
    if (socket) {
        socket->Dispose();
        socket.reset();
    }
    if (eventHandler) eventHandler->Clear();
    StopHeartbeat();
}

// Acts at once instead of at the next tick, and leaves the state and the handler untouched.
void Connection::ActiveClose() {
    if (socket) {
        socket->Dispose();
        socket.reset();
    }
    StopHeartbeat();
}

void Connection::Switch(const std::string& newHost, int newPort) {
    host = newHost;
    port = newPort;
    SetState(ConnectionState::Switching);
}

void Connection::TickTail(float deltaSeconds) {
    if (eventHandler) eventHandler->OnUpdate(deltaSeconds);
    if (heartbeat) heartbeat->OnUpdate(deltaSeconds);
}

void Connection::Tick(float deltaSeconds) {
    if (disposed_) return;
    ++ticks;
    switch (State()) {
        case ConnectionState::Connecting:
            if (socket && socket->Isconnected(false)) {
                SetState(ConnectionState::Connected);
                OnConnected();
            }
            if (socket) socket->OnUpdate(deltaSeconds);
            break;
        case ConnectionState::Disconnect:
            DisconnectInner();
            SetState(ConnectionState::Idle);
            return;
        case ConnectionState::Switching:
            // Only a connected socket is torn down; an unconnected one is reused by Connect for
            // the new address.
            if (socket && socket->Isconnected(false)) DisconnectInner();
            SetState(ConnectionState::Idle);
            Connect();
            if (socket) socket->OnUpdate(deltaSeconds);
            break;
        case ConnectionState::Reconnect:
            if (socket && socket->Isconnected(false)) {
                DisconnectInner();
                // The delay starts when a live socket is dropped. With ticks of 0.25 s the timer
                // goes 0.75, 0.5, 0.25, 0, -0.25, so ReconnectInner first runs on the fifth tick.
                timeToReconnect = 1.0f;
            }
            timeToReconnect -= deltaSeconds;
            if (timeToReconnect < 0.0f) ReconnectInner();
            return;
        case ConnectionState::Idle:
        case ConnectionState::Connected:
            if (socket) socket->OnUpdate(deltaSeconds);
            break;
    }
    TickTail(deltaSeconds);
}

void Connection::OnConnected() {
    // A count above zero marks a reconnection, so it must be read before it is cleared. A first
    // connection does not start the heartbeat here.
    if (reconnectCount.load() > 0 && heartbeat) heartbeat->Start();
    reconnectCount.store(0);
}

void Connection::Dispose() {
    // The exchange lets a single caller through, even when two threads dispose together.
    if (disposed_.exchange(true, std::memory_order_acq_rel)) return;
    if (socket) socket->Dispose();
    if (eventHandler) eventHandler->Dispose();
    if (receiverFactory) receiverFactory->Dispose();
    StopHeartbeat();
    // Kept until the connection goes: a disposal from inside this link's own tick (a kick that
    // restarts the game) returns into these parts.
    disposedParts_.socket = std::move(socket);
    disposedParts_.eventHandler = std::move(eventHandler);
    disposedParts_.receiverFactory = std::move(receiverFactory);
    disposedParts_.heartbeat = std::move(heartbeat);
    world = nullptr;
    SetState(ConnectionState::Idle);
}

bool Connection::SendMessage(int msgID, const std::any& data) {
    if (disposed_ || !senderFactory) return false;
    std::unique_ptr<ISender> sender = senderFactory->CreateSender(msgID);
    if (!sender) return false;
    return _SendMessage(*sender, data);
}

// The payload holds a pointer, not a copy, so the record must outlive the call and a sender must
// cast to a const BattleRecord pointer.
bool Connection::SendMessage(int msgID, const GameMsg::BattleRecord& record) {
    return SendMessage(msgID, std::any(&record));
}

bool Connection::_SendMessage(ISender&, const std::any&) { return false; }

bool Connection::IsConnected() const { return socket && socket->Isconnected(false); }

// Only the position and message id are reset; bytes from an earlier use may remain in the frame
// beyond what is written next.
std::unique_ptr<BaseStructSend> Connection::TakeFrame(int msgID) {
    std::unique_ptr<BaseStructSend> frame;
    {
        std::lock_guard lock(framesMutex_);
        if (!sendCache_queue.empty()) {
            frame = std::move(sendCache_queue.back());
            sendCache_queue.pop_back();
        }
    }
    if (!frame) frame = std::make_unique<BaseStructSend>();
    frame->mPosition = 0;
    frame->iSubCommand = msgID;
    return frame;
}

void Connection::ReturnFrame(std::unique_ptr<BaseStructSend> frame) {
    std::lock_guard lock(framesMutex_);
    // With 8 frames already pooled, a ninth is not stored and is freed when the parameter goes out
    // of scope.
    if (static_cast<int>(sendCache_queue.size()) < FramePoolCapacity) sendCache_queue.push_back(std::move(frame));
}

std::optional<Engine::WorldType> Connection::CurrentWorldType() {
    if (!Engine::World::Instance) return std::nullopt;
    return Engine::World::Instance->Context.worldType;
}

}  // namespace NetDriver
