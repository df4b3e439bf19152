#pragma once
// The base of every game mode: an actor its world creates, starts, ticks and disposes.
#include "engine/world/Actor.h"
#include "engine/world/WorldContext.h"

namespace Engine {

class World;

class GameModeBase : public Actor {
public:
    void Dispose() override {}
    void Tick(float /*deltaSeconds*/) override {}
    virtual void InitGame(FURL /*url*/) {}
    virtual void StartPlay() {}

    World* GetWorld() const;
};

}  // namespace Engine
