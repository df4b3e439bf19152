#include "engine/world/World.h"

#include "engine/EngineLogger.h"
#include "engine/world/ClassRegistry.h"
#include "host/Camera.h"
#include "net/NetSystem.h"
#include "net/battle/BattleParts.h"
#include "net/lobby/LobbyParts.h"

namespace Engine {

World::World(WorldContext context) : Context(std::move(context)) {}

World::~World() {
    if (Instance == this) Instance = nullptr;
    // The network system goes with the last world that held it.
    if (netOwned_) netOwned_->CleanUp(this);
}

void World::InitWorld() {
    Instance = this;
    if (!NetSystem) {
        // Connection kinds and their parts are made by name from here on.
        NetDriver::RegisterLobbyParts();
        NetDriver::RegisterBattleParts();
        netOwned_ = std::make_unique<NetDriver::NetSystem>();
        NetSystem = netOwned_.get();
        NetSystem->SetWorld(this);
    }
    MainCamera = Host::Camera::main();
    game_ = ClassRegistry::Create(Context.fURL.gameType);
    CurrGame = dynamic_cast<GameModeBase*>(game_.get());
    if (!game_) {
        EngineLogger::LogErrorFormat("Game mode class not found: {0}", Context.fURL.gameType);
    } else if (!CurrGame) {
        EngineLogger::LogErrorFormat("Class {0} is not a game mode", Context.fURL.gameType);
        game_.reset();
    }
    if (CurrGame) CurrGame->InitGame(Context.fURL);
    NetSystem->CreateConnection(this);
}

void World::BeginPlay() {
    if (cleanedUp_) return;
    if (NetSystem) {
        if (Context.netMode == NetMode::NM_SERVER)
            NetSystem->Connect();
        else
            NetSystem->ConnectClient();
    }
    if (CurrGame) CurrGame->StartPlay();
}

void World::Tick(float deltaSeconds) {
    if (cleanedUp_) return;
    if (NetSystem) NetSystem->Tick(deltaSeconds);
    // A scene change made by a connection's message ends this world's tick here.
    if (cleanedUp_) return;
    if (CurrGame) CurrGame->Tick(deltaSeconds);
}

void World::Cleanup() {
    if (Map) {
        Map->Dispose();
        Map.reset();
    }
    if (CurrGame) {
        CurrGame->Dispose();
        CurrGame = nullptr;  // the object itself is freed with the world
    }
    if (NetSystem) {
        NetSystem->CleanUp(this);
        NetSystem = nullptr;
        // An owned system goes with this world (retired until the end of the frame): the clean-up
        // may run inside its tick.
    }
    cleanedUp_ = true;
}

void World::CopyWorldData(World* newWorld) {
    if (!newWorld) {
        EngineLogger::LogError("Copy world data to null!!");
        return;
    }
    if (!NetSystem) return;
    NetSystem->SetWorld(newWorld);
    newWorld->NetSystem = NetSystem;
    if (netOwned_) newWorld->netOwned_ = std::move(netOwned_);
}

void World::SetNetSystem(NetDriver::NetSystem* netSys) {
    NetSystem = netSys;
    if (netSys) netSys->SetWorld(this);
}

void World::PauseWorld() {
    if (CurrGame) CurrGame->ResetWhenPaused();
}

}  // namespace Engine
