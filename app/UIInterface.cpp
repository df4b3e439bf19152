/*
 * Answers the Lua UI's frame-rate and ping queries by testing HasInstance before it asks for the
 * instance.
 */
#include "app/UIInterface.h"

#include "engine/GameInstance.h"

namespace UI {

int UIInterface::GetFPS() { return Engine::GameInstance::HasInstance() ? Engine::GameInstance::Instance()->FPS : 0; }

int UIInterface::GetPing() { return Engine::GameInstance::HasInstance() ? Engine::GameInstance::Instance()->Ping : 0; }

}  // namespace UI
