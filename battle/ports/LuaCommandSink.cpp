#include "battle/ports/LuaCommandSink.h"

namespace Quor {

namespace {
ILuaCommandTarget* target = nullptr;
}

void LuaCommandSink::Call(std::string_view name, std::vector<LuaCmdArg> args) {
    if (target) target->OnLuaCommand(name, args);
}

void LuaCommandSink::SetTarget(ILuaCommandTarget* value) { target = value; }

}  // namespace Quor
