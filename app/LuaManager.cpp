#include "app/LuaManager.h"

#include "app/LuaExports.h"

namespace UI {

void LuaManager::Init() {
    lua_ = std::make_unique<LuaBind::LuaState>();
    RegisterEngineExports(*lua_);
}

void LuaManager::Dispose() {
    lua_.reset();  // closes the state: handles into it turn invalid
    Util::TSingleton<LuaManager>::Dispose();
}

}  // namespace UI
