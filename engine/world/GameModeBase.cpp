/*
 * Reaches the world through World::Instance, so the result may be null.
 */
#include "engine/world/GameModeBase.h"

#include "engine/world/World.h"

namespace Engine {

World* GameModeBase::GetWorld() const { return World::Instance; }

}  // namespace Engine
