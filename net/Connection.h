#pragma once
// A connection of the network system: the lobby one, or a battle one (over its transport with a
// synchronisation heartbeat, or simulated without). Connection classes are made by registered name.
// This is the connection's frame: state and ownership; the transports plug in underneath.
#include "engine/world/WorldContext.h"
#include "net/ConnectionInfo.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Engine {
class World;
}

namespace NetDriver {

enum class ConnectionState { Created, Initialised, Connecting, Connected, Disposed };

class Connection {
public:
    using Constructor = std::unique_ptr<Connection> (*)();
    virtual ~Connection() = default;

    // Registers `name`; a second registration of a name replaces the first. Returns true.
    static bool RegisterClass(const std::string& name, Constructor ctor);
    // Null for a name nobody registered.
    static std::unique_ptr<Connection> CreateByName(const std::string& name);

    // Takes the endpoint and class names from the world's context.
    virtual void Init(const Engine::WorldContext& context);
    virtual void FinishSetup() {}
    // Over the transport.
    virtual void Connect();
    // In the simulated (client) form: no transport, no heartbeat.
    virtual void StartClient();
    virtual void Tick(float deltaSeconds);
    virtual void Dispose();

    ConnectionState State() const { return state_; }
    bool IsDisposed() const { return state_ == ConnectionState::Disposed; }
    bool simulated = false;
    bool heartbeat = false;
    std::string host;
    int port = 0;
    std::optional<ConnectionInfo> info;  // the login data of a battle link, or none
    int ticks = 0;
    Engine::World* owner = nullptr;  // the world whose clean-up disposes this connection

protected:
    ConnectionState state_ = ConnectionState::Created;
};

class LobbyConnection : public Connection {};

class BattleConnection : public Connection {
public:
    void Init(const Engine::WorldContext& context) override;
};

// The battle link of tutorial battles: no transport, the local simulated server answers.
class BattleSimulateConnection : public BattleConnection {};

}  // namespace NetDriver
