/*
 * Links a controller and its pawn in both directions, and drops the link when the controller is
 * destroyed.
 */
#include "engine/world/Controller.h"

#include "engine/world/Pawn.h"

namespace Engine {

void Controller::BeginPlay() {
    recycled = false;
    bBeginPlay = true;
    if (!bInit) Initialize();
}

void Controller::Destroyed() {
    UnPossess();
    bBeginPlay = false;
    recycled = true;
    SetEnable(false);
}

void Controller::Possess(Pawn* p) {
    if (p) p->PossessByCtrl(this);
    SetPawn(p);
}

void Controller::UnPossess() {
    if (!pawn) return;
    // The pawn is told first, because SetPawn(nullptr) loses the pointer to it.
    pawn->UnPossessByCtrl();
    SetPawn(nullptr);
}

}  // namespace Engine
