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
    if (lobby_) lobby_->Tick(deltaSeconds);
    if (battle_) battle_->Tick(deltaSeconds);
}

void NetSystem::CleanUp(Engine::World* world) {
    if (lobby_ && lobby_->world == world) {
        lobby_->Dispose();
        lobby_.reset();
    }
    if (battle_ && battle_->world == world) {
        battle_->Dispose();
        battle_.reset();
    }
}

}  // namespace NetDriver
