#include "net/Connection.h"

#include <map>

namespace NetDriver {
namespace {

std::map<std::string, Connection::Constructor>& Classes() {
    static std::map<std::string, Connection::Constructor> classes;
    return classes;
}

template <class T>
std::unique_ptr<Connection> Make() {
    return std::make_unique<T>();
}

const bool kRegistered =
    Connection::RegisterClass("NetDriver.LobbyConnection", &Make<LobbyConnection>) &&
    Connection::RegisterClass("NetDriver.BattleConnection", &Make<BattleConnection>) &&
    Connection::RegisterClass("NetDriver.BattleSimulateConnection", &Make<BattleSimulateConnection>);

}  // namespace

bool Connection::RegisterClass(const std::string& name, Constructor ctor) {
    Classes()[name] = ctor;
    return true;
}

std::unique_ptr<Connection> Connection::CreateByName(const std::string& name) {
    (void)kRegistered;
    auto it = Classes().find(name);
    return it == Classes().end() || !it->second ? nullptr : it->second();
}

void Connection::Init(const Engine::WorldContext& context) {
    host = context.fURL.host;
    port = context.fURL.port;
    info = context.conInfo;
    state_ = ConnectionState::Initialised;
}

void Connection::Connect() {
    if (state_ == ConnectionState::Disposed) return;
    state_ = ConnectionState::Connecting;
}

void Connection::StartClient() {
    if (state_ == ConnectionState::Disposed) return;
    simulated = true;
    state_ = ConnectionState::Connected;
}

void Connection::Tick(float) {
    if (state_ != ConnectionState::Disposed) ++ticks;
}

void Connection::Dispose() {
    state_ = ConnectionState::Disposed;
    owner = nullptr;
}

void BattleConnection::Init(const Engine::WorldContext& context) {
    Connection::Init(context);
    // The real connection keeps the server in step with a heartbeat; the simulated one has none.
    heartbeat = context.netMode == Engine::NetMode::NM_SERVER;
    simulated = context.netMode == Engine::NetMode::NM_CLIENT;
}

}  // namespace NetDriver
