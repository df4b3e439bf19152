#pragma once
// What one scene change builds: the request, the network system, the main camera and the game mode.
// Lives from one GameInstance::LoadMap to the next; freed by the game instance at the end of the
// frame after its clean-up, so a world or mode method still on the stack never runs on freed memory.
#include "engine/world/GameModeBase.h"
#include "engine/world/SceneMap.h"
#include "engine/world/WorldContext.h"

#include <memory>

namespace Host {
class Camera;
}
namespace NetDriver {
class NetSystem;
}

namespace Engine {

class World {
public:
    // The world that last ran InitWorld; Cleanup keeps it, destruction clears it.
    static inline World* Instance = nullptr;

    explicit World(WorldContext context);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    void InitWorld();
    void BeginPlay();
    void Tick(float deltaSeconds);
    void Cleanup();
    void CopyWorldData(World* newWorld);
    void SetNetSystem(NetDriver::NetSystem* netSys);
    void PauseWorld();
    bool IsCleanedUp() const { return cleanedUp_; }

    const WorldContext Context;
    NetDriver::NetSystem* NetSystem = nullptr;  // owned by the world holding netOwned_
    std::unique_ptr<SceneMap> Map;
    GameModeBase* CurrGame = nullptr;  // owned by game_; null when the class was no game mode
    Host::Camera* MainCamera = nullptr;

private:
    std::unique_ptr<NetDriver::NetSystem> netOwned_;
    std::unique_ptr<Actor> game_;  // kept after Cleanup until the world is freed
    bool cleanedUp_ = false;
};

}  // namespace Engine
