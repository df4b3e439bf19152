/*
 * Reads push the held table from the registry, take what they need raw and pop everything they
 * pushed, leaving the Lua stack level.
 */
#include "lua/LuaTable.h"

#include "lua/LuaCore.h"
#include "lua/LuaValue.h"

namespace LuaBind {

TableRef::~TableRef() {
    // A null L means a closed state, whose registry went with it, so no slot is left to free.
    if (core && core->L) luaL_unref(core->L, LUA_REGISTRYINDEX, ref);
}

bool LuaTable::IsValid() const { return ref_ && ref_->core && ref_->core->L; }

LuaValue LuaTable::Get(std::string_view key) const {
    if (!IsValid()) return LuaValue();
    lua_State* L = ref_->core->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_->ref);
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, -2);
    LuaValue value = ToValue(ref_->core, -1);
    // The raw read replaced the key with its value, so two slots remain: table and value.
    lua_pop(L, 2);
    return value;
}

LuaValue LuaTable::Get(std::int64_t index) const {
    if (!IsValid()) return LuaValue();
    lua_State* L = ref_->core->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_->ref);
    lua_rawgeti(L, -1, static_cast<lua_Integer>(index));
    LuaValue value = ToValue(ref_->core, -1);
    lua_pop(L, 2);
    return value;
}

std::int64_t LuaTable::Length() const {
    if (!IsValid()) return 0;
    lua_State* L = ref_->core->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_->ref);
    const auto length = static_cast<std::int64_t>(lua_rawlen(L, -1));
    lua_pop(L, 1);
    return length;
}

}  // namespace LuaBind
