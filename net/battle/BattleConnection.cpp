/*
 * Carries the battle link through connect, loss, retry and giving up, and offers a form of it that
 * talks to a local simulated server. ReconnectInner either counts one more attempt and calls
 * Connect, or gives up through Disconnect and then DisconnectInner. OnConnected starts the
 * heartbeat watch, and _SendMessage builds, packs and hands over one frame per message. A
 * client-side connect waits on a timer bound to the object, so both Dispose and the destructor
 * take that timer down.
 */
#include "net/battle/BattleConnection.h"

#include "app/UIHelper.h"
#include "engine/EngineLogger.h"
#include "engine/GameInstance.h"
#include "engine/world/World.h"
#include "net/battle/BattleLogicLink.h"
#include "net/messages/BattleRecord.h"
#include "util/TimerManager.h"

namespace NetDriver {
namespace {

// Null when there is no game instance, so each caller tests the result before using it.
Util::TimerManager* Timers() {
    return Engine::GameInstance::HasInstance() ? Engine::GameInstance::Instance()->TimerManager() : nullptr;
}

}  // namespace

BattleConnection::BattleConnection() = default;

BattleConnection::~BattleConnection() {
    // The timer's delegate points at this object, so a timer left set would call into freed
    // memory. It is named for clearing by the same object and method it was set with.
    if (clientTimerSet_)
        if (auto* timers = Timers()) timers->ClearTimer(Act<>(this, &BattleConnection::OnClientConnected));
}

Connection::Parts BattleConnection::PartsFor(const Engine::WorldContext& context) const {
    const Engine::WorldSettings& s = context.settings;
    // The values are positional and must keep the order of the fields in Parts.
    return {s.battleSocketType,
            s.battleEventHandlerType,
            s.battleSocketReceiverType,
            s.battleSocketSenderType,
            false,
            context.netMode == Engine::NetMode::NM_SERVER};
}

// Opens no transport: the link simply counts as connected after ClientConnectDelay. The handler is
// made first so that OnClientConnected has one to notify.
void BattleConnection::ConnectClient() {
    if (IsDisposed()) return;
    MakeHandlerIfMissing();
    if (auto* timers = Timers()) {
        timers->SetTimer(ClientConnectDelay, Act<>(this, &BattleConnection::OnClientConnected));
        clientTimerSet_ = true;
    }
}

void BattleConnection::OnClientConnected() {
    clientTimerSet_ = false;
    if (IsDisposed()) return;
    SetState(ConnectionState::Connected);
    // The connection's own step runs before the handler's, so a simulated server already exists
    // when the handler starts the login.
    OnConnected();
    if (eventHandler) eventHandler->OnConnected();
}

void BattleConnection::ReconnectInner() {
    StopHeartbeat();
    timeToReconnect = 1.0f;
    const bool direct = CurrentWorldType() == Engine::WorldType::Battle_Direct;
    // The count is tested before it is raised: with a maximum of 4, counts 0 to 3 try again and 4
    // gives up. A direct battle gives up at the first loss.
    if (reconnectCount.load() >= reconnectMax || direct) {
        Engine::EngineLogger::LogWarning(reconnectCount.load() >= reconnectMax
                                             ? "Battle connection reconnect fail."
                                             : "Battle connection reconnect fail with InsideTest.");
        // Disconnect marks the state and tells the native logic, while DisconnectInner updates the
        // UI and runs the base class's part, so giving up needs both.
        Disconnect();
        DisconnectInner();
        UI::UIHelper::ReconnectFail(1, Act<>(static_cast<Connection*>(this), &Connection::RetryConnect));
        return;
    }
    Engine::EngineLogger::LogWarning("Battle connection reconnect.");
    // fetch_add returns the old count, so adding one gives the number of this attempt; the first
    // shows as 1.
    const int count = reconnectCount.fetch_add(1) + 1;
    if (Engine::World::Instance) Engine::World::Instance->PauseWorld();
    Connect();
    UI::UIHelper::CallLuaFunc("CmdReconnect", {1, true, count, reconnectMax});
}

void BattleConnection::Disconnect() {
    SetState(ConnectionState::Disconnect);
    BattleLogicLink::Disconnected();
    Engine::EngineLogger::LogWarning("Battle Disconnect.");
}

void BattleConnection::DisconnectInner() {
    Engine::EngineLogger::Log("BattleServer Disconnected!!");
    UI::UIHelper::CallLuaFunc("CmdReconnect", {1, false});
    Connection::DisconnectInner();
}

void BattleConnection::Dispose() {
    if (clientTimerSet_) {
        if (auto* timers = Timers()) timers->ClearTimer(Act<>(this, &BattleConnection::OnClientConnected));
        // With the flag down, the destructor does not clear the timer again.
        clientTimerSet_ = false;
    }
    Connection::Dispose();
}

void BattleConnection::OnConnected() {
    Connection::OnConnected();
    // The watch runs from the link's start, so a link lost during login or loading is noticed too.
    if (heartbeat) {
        heartbeat->Init(1.0f, 1.0f);
        heartbeat->Start();
    }
    UI::UIHelper::CallLuaFunc("CmdReconnect", {1, false});
    Engine::EngineLogger::Log("BattleServer Connected!!");
}

// True only when the frame was handed to a connected socket. A record the sender refuses ends the
// call before a frame is taken.
bool BattleConnection::_SendMessage(ISender& sender, const std::any& data) {
    if (!sender.Build(data)) return false;
    std::unique_ptr<BaseStructSend> frame = TakeFrame(sender.MsgID());
    if (!sender.Send(*frame)) return false;
    if (!socket) return false;
    if (socket->Isconnected(false)) {
        frame->package();
        socket->Send(frame->buffer.data(), static_cast<int>(frame->buffer.size()), sender.GetPackageMode());
        ReturnFrame(std::move(frame));
        return true;
    }
    Engine::EngineLogger::LogWarningFormat("Send msg error id = {0}, battle connection not connected", sender.MsgID());
    // The frame goes back before the handler is told, because OnConnectFail may start a reconnect
    // from inside this call.
    ReturnFrame(std::move(frame));
    if (eventHandler) eventHandler->OnConnectFail(SocketErrorType::ConnectionNotConnected);
    return false;
}

Connection::Parts BattleSimulateConnection::PartsFor(const Engine::WorldContext& context) const {
    Parts parts = BattleConnection::PartsFor(context);
    parts.battleSyncBeat = false;
    return parts;
}

// The connection is taken down first, so its timer can no longer fire once the server is gone.
void BattleSimulateConnection::Dispose() {
    BattleConnection::Dispose();
    if (server) {
        server->Dispose();
        server.reset();
    }
}

void BattleSimulateConnection::Tick(float deltaSeconds) {
    BattleConnection::Tick(deltaSeconds);
    if (server) server->Update(deltaSeconds);
}

// Passes the record itself to the server, with no frame and no socket. The result is false in
// every case, whether or not the server received it.
bool BattleSimulateConnection::_SendMessage(ISender& sender, const std::any& data) {
    if (!sender.Build(data)) return false;
    const auto* record = std::any_cast<const GameMsg::BattleRecord*>(&data);
    // The any holds a pointer, so two things are tested: that it holds this pointer type, and that
    // the pointer is not null.
    if (server && record && *record) server->OnRecvMsg(sender.MsgID(), **record);
    return false;
}

void BattleSimulateConnection::OnConnected() {
    BattleConnection::OnConnected();
    // Each connect makes a new server, and the assignment destroys the one before it.
    if (MakeServer) server = MakeServer(*this);
}

}  // namespace NetDriver
