/*
 * Reads the global World::Instance on each call and keeps no copy.
 */
#include "engine/GameModeBase.h"

#include "engine/World.h"

namespace Engine {

World* GameModeBase::GetWorld() const { return World::Instance; }

}  // namespace Engine
