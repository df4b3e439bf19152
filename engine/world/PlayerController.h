/*
 * Declares a controller that is ticked every frame and owns the camera manager of a local player.
 * For other players there is no manager, and PlayCameraShake does nothing.
 */
#pragma once
// The controller of a player, with the camera of a local player.
#include "engine/world/Controller.h"
#include "presentation/PlayerCameraManager.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace Engine {

class PlayerPawn;

class PlayerController : public Controller {
public:
    PlayerController() { SetTick(TickType::Tick_EveryFrame); }

    void Initialize() override { Controller::Initialize(); }
    void BeginPlay() override { Controller::BeginPlay(); }
    void Dispose() override;
    void CalcCamera(float deltaSeconds, ViewInfo& outView) override;
    void Tick(float deltaSeconds) override { Actor::Tick(deltaSeconds); }
    bool ShouldDestroyWhenPaused() override { return false; }
    void Possess(Pawn* p) override;
    // A derived class must return true here to get a camera manager from Possess.
    virtual bool IsLocalPlayerController() { return false; }

    // Null until Possess has run for a local player.
    PlayerCameraManager* CameraMgr() const { return cameraMgr.get(); }
    bool PawnDead() const;
    // Null without a pawn, and also when the pawn is not a PlayerPawn.
    PlayerPawn* GetPlayerPawn() const;
    void PlayCameraShake(int id);
    void TakeDead(float /*timeLeft*/) {}
    void TakeAlive() {}
    void CheckEnemy(float /*range*/, bool /*redirect*/) {}

    std::unique_ptr<PlayerCameraManager> cameraMgr;
    Pawn* enemyTarget = nullptr;
    std::unordered_map<std::uint32_t, float> skillCD;
};

}  // namespace Engine
