#pragma once
// Calls from the program into the Lua UI by command name, and the reconnect give-up dialog.
#include "lua/LuaValue.h"
#include "util/Delegate.h"

#include <initializer_list>
#include <span>
#include <string_view>

namespace UI {

class UIHelper {
public:
    // "UIManager.Command" with `cmdName` and `args`, when the Lua UI has started.
    static void CallLuaFunc(std::string_view cmdName, std::span<const LuaBind::LuaValue> args = {});
    static void CallLuaFunc(std::string_view cmdName, std::initializer_list<LuaBind::LuaValue> args) {
        CallLuaFunc(cmdName, std::span<const LuaBind::LuaValue>(args.begin(), args.size()));
    }
    // Tells the Lua UI that a link (0 lobby, 1 battle) gave up reconnecting ("CmdReconnectFail");
    // `retry` is what its retry button runs.
    static void ReconnectFail(int socketType, Act<> retry);
    // Runs the retry the last give-up offered, once.
    static void Retry();

private:
    static inline Act<> retry_;
};

}  // namespace UI
