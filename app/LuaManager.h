#pragma once
// Holds the process's Lua state, from which the UI scripts run and the tables read Lua data.
#include "lua/LuaState.h"
#include "util/TSingleton.h"

#include <memory>

namespace UI {

class LuaManager : public Util::TSingleton<LuaManager> {
public:
    void Init() override;
    void Dispose() override;

    // The state; null after Dispose. Owned here.
    LuaBind::LuaState* lua() const { return lua_.get(); }

private:
    std::unique_ptr<LuaBind::LuaState> lua_;
};

}  // namespace UI
