// The "json" module of the scripts, over nlohmann-json:
//   json.decode(text) -> value (objects and arrays become tables, null becomes json.null)
//   json.encode(value) -> text (a table with keys 1..n only is an array, any other an object)
// Texts come from servers and players, so depth is limited and every failure is a Lua error.
#include "lua/LuaCore.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <new>
#include <string>

namespace LuaBind {

namespace {

using Json = nlohmann::json;

// Depth counts from 0 at the outermost value, in decoding as in encoding. An empty array nested
// 129 deep still passes, since it sits at depth 128, while an element inside it would be at depth
// 129 and fail.
constexpr int kMaxDepth = 128;
// Only the address matters: it is the registry key under which NewBox keeps the metatable, so it
// cannot clash with a key of other code.
const char kBoxMeta = 0;

// C++ values owned by a Lua userdata, so that a Lua error (a longjmp) never skips their destructor.
struct JsonBox {
    Json value;
    std::string text;
    std::string error;
};

// Runs just the destructor; the memory itself belongs to Lua, which frees it later.
int BoxGc(lua_State* L) {
    static_cast<JsonBox*>(lua_touserdata(L, 1))->~JsonBox();
    return 0;
}

// Leaves the box on top of the stack, where it must stay as long as the pointer is used, because
// nothing else keeps the collector from freeing it. The metatable is made on first use and shared
// by later boxes.
JsonBox* NewBox(lua_State* L) {
    void* memory = lua_newuserdatauv(L, sizeof(JsonBox), 0);
    auto* box = new (memory) JsonBox();
    // lua_rawgetp pushes a value even when the key is missing, so that nil has to go before the
    // new table takes its place.
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kBoxMeta) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_createtable(L, 0, 1);
        lua_pushcfunction(L, BoxGc);
        lua_setfield(L, -2, "__gc");
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &kBoxMeta);
    }
    // `__gc` has to be in the metatable by now: Lua marks a userdata for finalization at the
    // moment the metatable is set.
    lua_setmetatable(L, -2);
    return box;
}

// Keeps C++ exceptions out of the Lua frames above. Decode turns the text left in `error` into a
// Lua error once this frame and its locals are gone.
bool Parse(const char* text, size_t size, JsonBox* box) noexcept {
    try {
        const Json::parser_callback_t limit = [](int depth, Json::parse_event_t, Json&) {
            if (depth > kMaxDepth) throw std::length_error("nesting deeper than 128");
            return true;
        };
        box->value = Json::parse(text, text + size, limit);
        return true;
    } catch (const std::exception& error) {
        box->error = error.what();
    } catch (...) {
        box->error = "unknown error";
    }
    return false;
}

void PushNull(lua_State* L) { lua_pushlightuserdata(L, nullptr); }

// Pushes one value for `value`, building tables recursively. The tree stays in the caller's box,
// so a Lua error halfway leaves it to the collector. Parse has already bounded the recursion.
void PushJson(lua_State* L, const Json& value, int depth) {
    // Each level keeps its table, and for an object also the key, on the stack while it recurses,
    // so room is asked for at every level.
    luaL_checkstack(L, 4, "json nesting");
    switch (value.type()) {
        case Json::value_t::null: PushNull(L); break;
        case Json::value_t::boolean: lua_pushboolean(L, value.get_ref<const Json::boolean_t&>()); break;
        case Json::value_t::number_integer:
            lua_pushinteger(L, static_cast<lua_Integer>(value.get_ref<const Json::number_integer_t&>()));
            break;
        // The parser stores whole numbers without a minus sign as unsigned, so a plain 5 arrives
        // here. Up to LUA_MAXINTEGER they stay exact integers; 18446744073709551615 lies above it
        // and becomes a rounded float.
        case Json::value_t::number_unsigned: {
            const auto number = value.get_ref<const Json::number_unsigned_t&>();
            if (number <= static_cast<Json::number_unsigned_t>(LUA_MAXINTEGER))
                lua_pushinteger(L, static_cast<lua_Integer>(number));
            else
                lua_pushnumber(L, static_cast<lua_Number>(number));
            break;
        }
        case Json::value_t::number_float:
            lua_pushnumber(L, static_cast<lua_Number>(value.get_ref<const Json::number_float_t&>()));
            break;
        case Json::value_t::string: {
            const auto& text = value.get_ref<const Json::string_t&>();
            lua_pushlstring(L, text.data(), text.size());
            break;
        }
        case Json::value_t::array: {
            lua_createtable(L, static_cast<int>(value.size()), 0);
            lua_Integer index = 1;
            for (auto it = value.cbegin(); it != value.cend(); ++it) {
                // A null element arrives as json.null and not as nil, so [1,null,3] keeps three
                // entries; a nil would leave a hole at index 2.
                PushJson(L, *it, depth + 1);
                lua_rawseti(L, -2, index++);
            }
            break;
        }
        case Json::value_t::object: {
            lua_createtable(L, 0, static_cast<int>(value.size()));
            for (auto it = value.cbegin(); it != value.cend(); ++it) {
                const std::string& key = it.key();
                lua_pushlstring(L, key.data(), key.size());
                PushJson(L, it.value(), depth + 1);
                lua_rawset(L, -3);
            }
            break;
        }
        default: PushNull(L); break;
    }
}

int Decode(lua_State* L) {
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    JsonBox* box = NewBox(L);
    // luaL_error copies the text into a Lua string before it jumps, while the box is still on the
    // stack.
    if (!Parse(text, size, box)) return luaL_error(L, "json.decode: %s", box->error.c_str());
    PushJson(L, box->value, 0);
    return 1;
}

// Builds the JSON of the Lua value at `index`; false with `error` set. Reads only: raises nothing.
bool ToJson(lua_State* L, int index, int depth, Json& out, std::string& error) {
    if (depth > kMaxDepth) {
        error = "nesting deeper than 128 (a cycle?)";
        return false;
    }
    index = lua_absindex(L, index);
    switch (lua_type(L, index)) {
        case LUA_TNIL: out = nullptr; return true;
        case LUA_TBOOLEAN: out = lua_toboolean(L, index) != 0; return true;
        case LUA_TNUMBER:
            if (lua_isinteger(L, index)) {
                out = static_cast<std::int64_t>(lua_tointeger(L, index));
            } else {
                const double number = lua_tonumber(L, index);
                // JSON has no form for NaN or infinity and the library would write them as null,
                // so they are refused here.
                if (!std::isfinite(number)) {
                    error = "a number that is not finite";
                    return false;
                }
                out = number;
            }
            return true;
        case LUA_TSTRING: {
            size_t size = 0;
            const char* text = lua_tolstring(L, index, &size);
            out = std::string(text, size);
            return true;
        }
        case LUA_TLIGHTUSERDATA:
            // This is json.null as PushNull makes it; any other light userdata falls through to
            // the error at the end.
            if (lua_touserdata(L, index) == nullptr) {
                out = nullptr;
                return true;
            }
            break;
        case LUA_TTABLE: {
            // lua_checkstack reports a failure where luaL_checkstack would raise it. A jump from
            // here would skip the destructors of the values held by the calling frames.
            if (!lua_checkstack(L, 3)) {
                error = "stack overflow";
                return false;
            }
            // An array needs every key within 1..length and as many keys as the length. {10,20,30}
            // has 3 of 3 and is an array; {1,2,x=3} becomes {"1":1,"2":2,"x":3}; an empty table
            // has length 0 and becomes {}.
            const auto length = static_cast<lua_Integer>(lua_rawlen(L, index));
            lua_Integer keys = 0;
            bool sequence = length > 0;
            lua_pushnil(L);
            while (lua_next(L, index) != 0) {
                ++keys;
                if (!lua_isinteger(L, -2) || lua_tointeger(L, -2) < 1 || lua_tointeger(L, -2) > length)
                    sequence = false;
                lua_pop(L, 1);
            }
            if (sequence && keys == length) {
                out = Json::array();
                for (lua_Integer i = 1; i <= length; ++i) {
                    lua_rawgeti(L, index, i);
                    Json item;
                    const bool ok = ToJson(L, -1, depth + 1, item, error);
                    lua_pop(L, 1);
                    if (!ok) return false;
                    out.push_back(std::move(item));
                }
                return true;
            }
            out = Json::object();
            lua_pushnil(L);
            while (lua_next(L, index) != 0) {
                std::string key;
                // The type is tested first because lua_tolstring changes a number key into a
                // string in place, which would confuse the next lua_next.
                if (lua_type(L, -2) == LUA_TSTRING) {
                    size_t size = 0;
                    const char* text = lua_tolstring(L, -2, &size);
                    key.assign(text, size);
                } else if (lua_isinteger(L, -2)) {
                    key = std::to_string(lua_tointeger(L, -2));
                } else {
                    lua_pop(L, 2);
                    error = "a table key that is neither a string nor an integer";
                    return false;
                }
                Json item;
                if (!ToJson(L, -1, depth + 1, item, error)) {
                    // Drops the key and value that lua_next left, so a failure leaves the stack as
                    // it was found.
                    lua_pop(L, 2);
                    return false;
                }
                out[key] = std::move(item);
                lua_pop(L, 1);
            }
            return true;
        }
        default: break;
    }
    error = std::string("cannot encode a ") + luaL_typename(L, index);
    return false;
}

bool Encode(lua_State* L, int index, JsonBox* box) noexcept {
    try {
        if (!ToJson(L, index, 0, box->value, box->error)) return false;
        // Lua strings may hold any bytes. With `replace`, invalid UTF-8 comes out as U+FFFD, where
        // the default handler would throw; -1 gives compact text without line breaks.
        box->text = box->value.dump(-1, ' ', false, Json::error_handler_t::replace);
        return true;
    } catch (const std::exception& error) {
        box->error = error.what();
    } catch (...) {
        box->error = "unknown error";
    }
    return false;
}

int EncodeLua(lua_State* L) {
    // json.encode(nil) gives "null", while a call without any argument is an error.
    luaL_checkany(L, 1);
    lua_settop(L, 1);
    JsonBox* box = NewBox(L);
    if (!Encode(L, 1, box)) return luaL_error(L, "json.encode: %s", box->error.c_str());
    lua_pushlstring(L, box->text.data(), box->text.size());
    return 1;
}

int OpenModule(lua_State* L) {
    lua_createtable(L, 0, 3);
    lua_pushcfunction(L, Decode);
    lua_setfield(L, -2, "decode");
    lua_pushcfunction(L, EncodeLua);
    lua_setfield(L, -2, "encode");
    // The same null pointer that decoding pushes, so a script can test `v == json.null`.
    PushNull(L);
    lua_setfield(L, -2, "null");
    return 1;
}

}  // namespace

void OpenJson(lua_State* L) {
    // The 0 means no global is set: the module sits in package.loaded, and scripts reach it with
    // require "json".
    luaL_requiref(L, "json", OpenModule, 0);
    lua_pop(L, 1);
}

}  // namespace LuaBind
