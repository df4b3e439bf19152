#pragma once
// One server link: its transport, event handler, receiver and sender factories and heartbeat,
// made from the class names of the world's settings; a small state machine run once per engine
// frame on the main thread; outgoing frames from a pool; reconnection after failures with a fixed
// number of attempts, each step told to the Lua UI. The state is written by network threads on
// failures (Reconnect) and takes effect at the next tick.
#include "engine/world/WorldContext.h"
#include "net/ConnectionInfo.h"
#include "net/HeartBeatBase.h"
#include "net/IReceiver.h"
#include "net/Socket.h"
#include "net/SocketEventHandler.h"
#include "net/SocketReceiverFactory.h"
#include "net/messages/BaseStructSend.h"

#include <any>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Engine {
class World;
}
namespace GameMsg {
class BattleRecord;
}

namespace NetDriver {

enum class ConnectionState : std::int32_t {
    Idle = 0,
    Connecting = 1,
    Connected = 2,
    Disconnect = 3,
    Switching = 4,
    Reconnect = 5
};
const char* EnumName(ConnectionState state);

using ReceiverFactoryRegistry = PartRegistry<SocketReceiverFactory>;
using SenderFactoryRegistry = PartRegistry<SocketSenderFactory>;

class Connection {
public:
    using Constructor = std::unique_ptr<Connection> (*)();
    static constexpr int FramePoolCapacity = 8;

    Connection();
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Registers a connection kind by name; a second registration replaces the first. Returns true.
    static bool RegisterClass(const std::string& name, Constructor ctor);
    // Null for a name nobody registered.
    static std::unique_ptr<Connection> CreateByName(const std::string& name);

    // Takes the owner, the address and the login data from the world, and makes the parts its
    // kind needs (PartsFor).
    virtual void Init(Engine::World* owner);
    // Hands the transport its connection and initialises it ("socket is null!" without one).
    void PostInit();

    virtual bool Connect();
    virtual void ConnectClient() {}
    virtual void Reconnect();
    void RetryConnect();
    virtual bool CanReconnect() const { return socket != nullptr; }
    virtual void ReconnectInner();
    virtual void Disconnect();
    virtual void DisconnectInner();
    void ActiveClose();
    void Switch(const std::string& newHost, int newPort);
    virtual void Tick(float deltaSeconds);
    virtual void Dispose();
    virtual void OnConnected();

    // The sender of `msgID` builds `data` (a record pointer for battle messages) into a frame.
    bool SendMessage(int msgID, const std::any& data);
    // A battle record as the payload.
    bool SendMessage(int msgID, const GameMsg::BattleRecord& record);
    virtual bool _SendMessage(ISender& sender, const std::any& data);
    bool IsConnected() const;

    ConnectionState State() const { return state.load(std::memory_order_acquire); }
    void SetState(ConnectionState s) { state.store(s, std::memory_order_release); }
    bool IsDisposed() const { return disposed_.load(std::memory_order_acquire); }

    Engine::World* world = nullptr;  // the owner: only its clean-up disposes the link
    std::string host;
    int port = 0;
    std::string socketType, eventHandlerType, recvFactoryType, sendFactoryType;
    std::unique_ptr<Socket> socket;
    std::unique_ptr<SocketEventHandler> eventHandler;
    std::unique_ptr<SocketReceiverFactory> receiverFactory;
    std::unique_ptr<SocketSenderFactory> senderFactory;
    std::optional<ConnectionInfo> info;
    std::atomic<ConnectionState> state{ConnectionState::Idle};
    std::unique_ptr<HeartBeatBase> heartbeat;
    std::atomic<int> reconnectCount{0};
    int reconnectMax = 4;
    float timeToReconnect = 1.0f;
    int ticks = 0;  // network ticks run, for diagnostics

protected:
    // The parts' class names of this kind of connection.
    struct Parts {
        std::string socketType, eventHandlerType, recvFactoryType, sendFactoryType;
        bool lobbyHeartBeat = false, battleSyncBeat = false;
    };
    virtual Parts PartsFor(const Engine::WorldContext& context) const;

    // A pooled frame reset to position 0 and `msgID`, or a new one.
    std::unique_ptr<BaseStructSend> TakeFrame(int msgID);
    void ReturnFrame(std::unique_ptr<BaseStructSend> frame);
    void MakeHandlerIfMissing();
    void TickTail(float deltaSeconds);
    void StopHeartbeat() {
        if (heartbeat) heartbeat->Stop();
    }
    // The type of the current world, or none.
    static std::optional<Engine::WorldType> CurrentWorldType();

    std::mutex framesMutex_;  // the pool is also used by the lobby hello, sent from a network thread
    std::vector<std::unique_ptr<BaseStructSend>> sendCache_queue;
    std::atomic<bool> disposed_{false};  // also read by the lobby's I/O thread when it sends
    // The parts taken out by Dispose, freed with the connection.
    struct DisposedParts {
        std::unique_ptr<Socket> socket;
        std::unique_ptr<SocketEventHandler> eventHandler;
        std::unique_ptr<SocketReceiverFactory> receiverFactory;
        std::unique_ptr<HeartBeatBase> heartbeat;
    } disposedParts_;
};

}  // namespace NetDriver
