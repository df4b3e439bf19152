#pragma once
// Internal to the binding: the raw state shared by LuaState and the table handles.
#include <lua.hpp>

#include <memory>
#include <string_view>

#include "lua/LuaValue.h"

namespace LuaBind {

struct StateCore {
    lua_State* L = nullptr;  // null once closed
};

struct TableRef {
    std::shared_ptr<StateCore> core;
    int ref = LUA_NOREF;
    ~TableRef();

    static const std::shared_ptr<TableRef>& Of(const LuaTable& table) { return table.ref_; }
    static LuaTable Make(std::shared_ptr<TableRef> ref) {
        LuaTable table;
        table.ref_ = std::move(ref);
        return table;
    }
};

// Converts the value at `index` (tables become handles); pushes a value. Neither raises.
LuaValue ToValue(const std::shared_ptr<StateCore>& core, int index);
void PushValue(lua_State* L, const LuaValue& value);
// Pushes the value at the dotted path from the globals (nil when a step is missing).
void PushPath(lua_State* L, std::string_view dottedPath);
// The handle's table pushed, when it belongs to this state.
bool PushTable(lua_State* L, const LuaTable& table);

}  // namespace LuaBind
