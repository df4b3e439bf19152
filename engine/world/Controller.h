/*
 * Holds a plain pointer to one pawn at a time; SetPawn changes only this side of the link.
 */
#pragma once
// An actor that possesses a pawn.
#include "engine/world/Actor.h"

namespace Engine {

class Pawn;

class Controller : public Actor {
public:
    // An override must call this or set bInit itself, or each BeginPlay initializes again.
    void Initialize() override { bInit = true; }
    void BeginPlay() override;
    void Destroyed() override;
    void Dispose() override {}
    void TickSlow(float /*deltaSeconds*/) override {}
    void ResetWhenPaused() override {}
    virtual void Possess(Pawn* p);
    virtual void UnPossess();
    virtual void SetPawn(Pawn* p) { pawn = p; }

    Pawn* GetPawn() const { return pawn; }

    Pawn* pawn = nullptr;
    bool bInit = false;
};

}  // namespace Engine
