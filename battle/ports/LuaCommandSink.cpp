/*
 * Passes each command straight to the target set last, before Call returns; with no target set,
 * the command is dropped, not queued.
 */
#include "battle/ports/LuaCommandSink.h"

#include "util/MainThread.h"

namespace Quor {

namespace {
ILuaCommandTarget* target = nullptr;
}

void LuaCommandSink::Call(std::string_view name, std::vector<LuaCmdArg> args) {
    QUOR_ASSERT_MAIN_THREAD("LuaCommandSink::Call");
    if (target) target->OnLuaCommand(name, args);
}

void LuaCommandSink::SetTarget(ILuaCommandTarget* value) { target = value; }

}  // namespace Quor
