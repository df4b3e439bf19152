#include "net/NetSystem.h"

#include "engine/EngineLogger.h"
#include "engine/world/World.h"

namespace NetDriver {
namespace {

std::unique_ptr<Connection> Make(const std::string& className, Engine::World* world) {
    auto connection = Connection::CreateByName(className);
    if (!connection) {
        Engine::EngineLogger::LogErrorFormat("Connection class not found: {0}", className);
        return nullptr;
    }
    connection->Init(world);
    connection->PostInit();
    return connection;
}

}  // namespace

NetSystem::~NetSystem() {
    if (lobby_) lobby_->Dispose();
    if (battle_) battle_->Dispose();
}

void NetSystem::SetWorld(Engine::World* world) {
    if (lobby_) lobby_->world = world;
}

void NetSystem::CreateConnection(Engine::World* world) {
    if (!world) return;
    const Engine::WorldContext& context = world->Context;
    if (context.worldType == Engine::WorldType::Lobby) {
        if (!lobby_) lobby_ = Make(context.settings.lobbyConnectionClass, world);
    } else if ((context.worldType == Engine::WorldType::Battle ||
                context.worldType == Engine::WorldType::Battle_Direct) &&
               !battle_) {
        battle_ = Make(context.netMode == Engine::NetMode::NM_SERVER ? context.settings.battleConnectionClass
                                                                     : context.settings.battleSimulateConnectionClass,
                       world);
    }
}

void NetSystem::Connect() {
    if (lobby_) lobby_->Connect();
    if (battle_) battle_->Connect();
}

void NetSystem::ConnectClient() {
    if (lobby_) lobby_->Connect();
    if (battle_) battle_->ConnectClient();
}

void NetSystem::Tick(float deltaSeconds) {
    retired_.clear();  // no connection's tick is running here
    if (lobby_) lobby_->Tick(deltaSeconds);
    // The lobby's messages may have cleaned this system up (a kick restarts the game).
    if (battle_) battle_->Tick(deltaSeconds);
}

void NetSystem::CleanUp(Engine::World* world) {
    // Disposed at once, freed on the next tick or with the system: the clean-up may run inside
    // the connection's own tick.
    if (lobby_ && lobby_->world == world) {
        lobby_->Dispose();
        retired_.push_back(std::move(lobby_));
    }
    if (battle_ && battle_->world == world) {
        battle_->Dispose();
        retired_.push_back(std::move(battle_));
    }
}

}  // namespace NetDriver
