#include "battle/ports/LuaCommandSink.h"

#include "util/MainThread.h"

namespace Quor {

void LuaCommandSink::Call(std::string_view name, const std::vector<LuaArg>& args) {
    QUOR_ASSERT_MAIN_THREAD("LuaCommandSink::Call");
    if (ILuaSink* lua = RunningPorts().lua) lua->CallLuaFunc(name, args);
}

}  // namespace Quor
