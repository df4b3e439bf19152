#include "app/LuaManager.h"

namespace UI {

void LuaManager::Init() { lua_ = std::make_unique<LuaBind::LuaState>(); }

void LuaManager::Dispose() {
    lua_.reset();  // closes the state: handles into it turn invalid
    Util::TSingleton<LuaManager>::Dispose();
}

}  // namespace UI
