#pragma once
// The render part of a pawn.
#include "presentation/RenderComponent.h"

namespace Engine {

class PawnRenderComponent : public RenderComponent {
public:
    explicit PawnRenderComponent(Actor* ownerActor) : RenderComponent(ownerActor) {}
};

}  // namespace Engine
