#include "lua/LuaState.h"

#include "host/Debug.h"
#include "lua/LuaCore.h"

#include <string>

namespace LuaBind {

namespace {

void LogLuaError(std::string_view where, std::string_view message) {
    std::string line = "LuaException: ";
    line.append(where).append(": ").append(message);
    Host::Debug::LogError(line);
}

// The error message of a failed protected call, with the traceback of where it was raised.
int MessageHandler(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (!message) message = luaL_typename(L, 1);
    luaL_traceback(L, L, message, 1);
    return 1;
}

std::string PopError(lua_State* L) {
    const char* text = lua_tostring(L, -1);
    std::string message = text ? text : "(error object is not a string)";
    lua_pop(L, 1);
    return message;
}

}  // namespace

LuaValue ToValue(const std::shared_ptr<StateCore>& core, int index) {
    lua_State* L = core->L;
    switch (lua_type(L, index)) {
        case LUA_TNIL:
        case LUA_TNONE: return LuaValue();
        case LUA_TBOOLEAN: return LuaValue(lua_toboolean(L, index) != 0);
        case LUA_TNUMBER:
            if (lua_isinteger(L, index)) return LuaValue(static_cast<std::int64_t>(lua_tointeger(L, index)));
            return LuaValue(static_cast<double>(lua_tonumber(L, index)));
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            return LuaValue(std::string(text, length));
        }
        case LUA_TTABLE: {
            lua_pushvalue(L, index);
            auto ref = std::make_shared<TableRef>();
            ref->core = core;
            ref->ref = luaL_ref(L, LUA_REGISTRYINDEX);
            return LuaValue(TableRef::Make(std::move(ref)));
        }
        case LUA_TFUNCTION: return LuaValue::OfType(LuaValue::Type::Function);
        default: return LuaValue::OfType(LuaValue::Type::Other);
    }
}

bool PushTable(lua_State* L, const LuaTable& table) {
    const auto& ref = TableRef::Of(table);
    if (!ref || !ref->core || ref->core->L != L) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref->ref);
    return true;
}

void PushValue(lua_State* L, const LuaValue& value) {
    switch (value.type()) {
        case LuaValue::Type::Boolean: lua_pushboolean(L, value.AsBoolean()); break;
        case LuaValue::Type::Integer: lua_pushinteger(L, static_cast<lua_Integer>(value.AsInteger())); break;
        case LuaValue::Type::Number: lua_pushnumber(L, static_cast<lua_Number>(value.AsNumber())); break;
        case LuaValue::Type::String: lua_pushlstring(L, value.AsString().data(), value.AsString().size()); break;
        case LuaValue::Type::Table:
            if (value.IsIntArray()) {
                const auto& items = value.AsIntArray();
                // The size is only a hint for the array part.
                lua_createtable(L, items.size() <= 1u << 20 ? static_cast<int>(items.size()) : 0, 0);
                for (std::size_t i = 0; i < items.size(); ++i) {
                    lua_pushinteger(L, static_cast<lua_Integer>(items[i]));
                    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
                }
            } else if (!PushTable(L, value.AsTable())) {
                lua_pushnil(L);
            }
            break;
        default: lua_pushnil(L); break;
    }
}

void PushPath(lua_State* L, std::string_view dottedPath) {
    lua_pushglobaltable(L);
    size_t start = 0;
    while (true) {
        const size_t dot = dottedPath.find('.', start);
        const std::string_view part =
            dottedPath.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);  // raw: a read never runs script code
        lua_remove(L, -2);
        if (dot == std::string_view::npos) return;
        start = dot + 1;
    }
}

LuaState::LuaState() : core_(std::make_shared<StateCore>()) {
    core_->L = luaL_newstate();
    if (core_->L) luaL_openlibs(core_->L);
}

LuaState::~LuaState() { Close(); }

void StateCore::CloseNow() {
    if (!L) return;
    lua_State* state = L;
    L = nullptr;  // handles stop touching the state before it goes
    closePending = false;
    lua_close(state);
    // No closure names the exported functions any more.
    functions.clear();
    classes.clear();
    slots.clear();
    freeSlots.clear();
    slotsByObject.clear();
}

// Closing from inside a call (an exported function that ends the state, or destroys its owner)
// waits until the outermost call has left Lua.
void LuaState::Close() {
    if (core_->activeCalls > 0)
        core_->closePending = true;
    else
        core_->CloseNow();
}

namespace {

// Counts a call from C++ into Lua; the state closes as it ends when a close was asked for meanwhile.
// Holds the core, so the call finishes safely even when the LuaState itself is destroyed inside it.
class ActiveCall {
public:
    explicit ActiveCall(std::shared_ptr<StateCore> core) : core_(std::move(core)) { ++core_->activeCalls; }
    ~ActiveCall() {
        if (--core_->activeCalls == 0 && core_->closePending) core_->CloseNow();
    }
    ActiveCall(const ActiveCall&) = delete;
    ActiveCall& operator=(const ActiveCall&) = delete;
    const std::shared_ptr<StateCore>& core() const { return core_; }

private:
    std::shared_ptr<StateCore> core_;
};

}  // namespace

Module LuaState::ExportModule(std::string_view name) { return Module(core_, std::string(name)); }

void LuaState::ReleaseObject(const void* object) {
    const auto [first, last] = core_->slotsByObject.equal_range(object);
    std::vector<std::uint32_t> indices;
    for (auto it = first; it != last; ++it) indices.push_back(it->second);
    for (const std::uint32_t index : indices) core_->RetireSlot(index);
}

bool LuaState::IsOpen() const { return core_->L != nullptr && !core_->closePending; }

bool LuaState::DoString(std::string_view code, std::string_view chunkName) {
    lua_State* L = core_->L;
    if (!L || core_->closePending) return false;
    const ActiveCall call(core_);  // from here on `this` may die inside the call
    const std::string name(chunkName);
    lua_pushcfunction(L, MessageHandler);
    const int handler = lua_gettop(L);
    int status = luaL_loadbuffer(L, code.data(), code.size(), name.c_str());
    if (status == LUA_OK) status = lua_pcall(L, 0, 0, handler);
    if (status != LUA_OK) {
        LogLuaError(chunkName, PopError(L));
        lua_settop(L, handler - 1);
        return false;
    }
    lua_settop(L, handler - 1);
    return true;
}

std::optional<std::vector<LuaValue>> LuaState::Call(std::string_view dottedName, std::span<const LuaValue> args) {
    lua_State* L = core_->L;
    if (!L || core_->closePending) return std::nullopt;
    const ActiveCall call(core_);  // from here on `this` may die inside the call
    if (!lua_checkstack(L, static_cast<int>(args.size()) + 4)) {
        LogLuaError(dottedName, "too many arguments");
        return std::nullopt;
    }
    const int base = lua_gettop(L);
    lua_pushcfunction(L, MessageHandler);
    PushPath(L, dottedName);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, base);
        LogLuaError(dottedName, "not a function");
        return std::nullopt;
    }
    for (const auto& arg : args) PushValue(L, arg);
    if (lua_pcall(L, static_cast<int>(args.size()), LUA_MULTRET, base + 1) != LUA_OK) {
        LogLuaError(dottedName, PopError(L));
        lua_settop(L, base);
        return std::nullopt;
    }
    std::vector<LuaValue> results;
    for (int i = base + 2; i <= lua_gettop(L); ++i) results.push_back(ToValue(call.core(), i));
    lua_settop(L, base);
    return results;
}

LuaValue LuaState::GetValue(std::string_view dottedPath) const {
    lua_State* L = core_->L;
    if (!L) return LuaValue();
    PushPath(L, dottedPath);
    LuaValue value = ToValue(core_, -1);
    lua_pop(L, 1);
    return value;
}

std::optional<LuaTable> LuaState::GetTable(std::string_view dottedPath) const {
    LuaValue value = GetValue(dottedPath);
    if (value.type() != LuaValue::Type::Table) return std::nullopt;
    return value.AsTable();
}

}  // namespace LuaBind
