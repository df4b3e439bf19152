#include "app/UIGameClient.h"

#include "app/LuaManager.h"
#include "engine/EngineLauncher.h"

namespace UI {

void UIGameClient::OnApplicationPause(bool paused) {
    if (!luaInitialised || !LuaManager::HasInstance()) return;
    LuaBind::LuaState* lua = LuaManager::Instance()->lua();
    if (!lua) return;
    const LuaBind::LuaValue args[] = {LuaBind::LuaValue(paused)};
    lua->Call("Main.OnApplicationPause", args);
}

void UIGameClient::ReStartUp() {
    if (Engine::EngineLauncher::Instance) Engine::EngineLauncher::Instance->ReStartUp(nullptr);
}

}  // namespace UI
