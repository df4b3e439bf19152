/*
 * Adds a camera manager to a controller and takes the view from the pawn, or from the controller
 * itself when it has none.
 */
#include "engine/world/PlayerController.h"

#include "engine/world/Pawn.h"

namespace Engine {

void PlayerController::Dispose() {
    if (cameraMgr) cameraMgr->Dispose();
}

void PlayerController::CalcCamera(float deltaSeconds, ViewInfo& outView) {
    if (pawn) {
        pawn->CalcCamera(deltaSeconds, outView);
        return;
    }
    outView.location = position;
    outView.rotation = rotation;
}

void PlayerController::Possess(Pawn* p) {
    Controller::Possess(p);
    // Made once, at a local player's first possession, and kept when the pawn changes.
    if (IsLocalPlayerController() && !cameraMgr) cameraMgr = std::make_unique<PlayerCameraManager>(this, this);
}

bool PlayerController::PawnDead() const { return pawn && pawn->IsDead; }

PlayerPawn* PlayerController::GetPlayerPawn() const { return dynamic_cast<PlayerPawn*>(pawn); }

void PlayerController::PlayCameraShake(int id) {
    if (cameraMgr) cameraMgr->PlayCameraShake(id);
}

}  // namespace Engine
