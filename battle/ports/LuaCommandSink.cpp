#include "battle/ports/LuaCommandSink.h"

namespace Quor {

void LuaCommandSink::Call(std::string_view name, const std::vector<LuaArg>& args) {
    if (ILuaSink* lua = RunningPorts().lua) lua->CallLuaFunc(name, args);
}

}  // namespace Quor
