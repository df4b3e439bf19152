/*
 * Puts C++ functions and classes into Lua tables and runs the calls scripts make on them.
 * DeclareClass builds a class table, hidden member tables and a handle metatable; AddMember, which
 * needs the class declared first, fills them with closures that each carry a FunctionEntry. A call
 * goes through CallExported and CallProtected to Dispatch, which picks an overload; the overload
 * reads its arguments and pushes its results through CallContext. Objects reach scripts as a slot
 * index and a generation, not as pointers, so a handle to a retired object is noticed. C++
 * exceptions become Lua errors only after the frames holding C++ objects have returned.
 */
#include "lua/LuaExport.h"

#include "host/Debug.h"
#include "lua/LuaCore.h"

#include <exception>
#include <string>

namespace LuaBind {

namespace {

// Its address marks the metatables of handles; scripts cannot make a light userdata key.
const char kHandleMarker = 0;
const char kHandleCache = 0;

lua_State* State(void* L) { return static_cast<lua_State*>(L); }

void LogExportError(std::string_view message) {
    std::string line = "LuaExport: ";
    line.append(message);
    Host::Debug::LogError(line);
}

bool IsHandleAt(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return false;
    lua_pushlightuserdata(L, const_cast<char*>(&kHandleMarker));
    lua_rawget(L, -2);
    const bool marked = lua_toboolean(L, -1) != 0;
    lua_pop(L, 2);
    return marked;
}

// Compares the metatable itself with the one DeclareClass registered, so only a handle of exactly
// this class passes; a handle of another exported class is refused even if the C++ types are
// related.
bool IsHandleOfAt(lua_State* L, StateCore* core, int index, ClassId cls) {
    const auto it = core->classes.find(cls);
    if (it == core->classes.end() || lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, it->second.metatableRef);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

// The weak table from slot index to the handle userdata, so one object keeps one handle.
void PushHandleCache(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kHandleCache);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    // Weak values let the collector take a handle that no script holds any more; PushObjectHandle
    // then finds nil at that index and makes a new handle for the same slot.
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kHandleCache);
}

// The C functions below that raise Lua errors hold no C++ object with a destructor: Lua unwinds
// with longjmp, which must not skip one.

// The class table's __index: upvalue 1 maps property names to their getters.
int PropertyIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TFUNCTION) return 1;  // nil: no such member
    lua_call(L, 0, 1);
    return 1;
}

// The class table's __newindex: properties are read-only, other names are the script's business.
int PropertyNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) {
        const char* key = lua_tostring(L, 2);
        return luaL_error(L, "property '%s' of '%s' is read-only", key ? key : "?",
                          lua_tostring(L, lua_upvalueindex(2)));
    }
    lua_pop(L, 1);
    // With the looked-up nil popped, the stack is again table, key, value. The set is raw because
    // an ordinary assignment would call this function again.
    lua_rawset(L, 1);
    return 0;
}

// The handles' __index: upvalue 1 holds the methods, upvalue 2 the field getters (called with the handle).
int HandleIndex(lua_State* L) {
    // The key is copied because rawget replaces it and the second lookup needs it again. Methods
    // are searched first, so a method hides a field of the same name.
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(2)) != LUA_TFUNCTION) return 1;  // nil: no such member
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

// The handles' __newindex: upvalue 1 holds the field setters; a handle takes no other names.
int HandleNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TFUNCTION) {
        const char* key = lua_tostring(L, 2);
        return luaL_error(L, "'%s' has no field '%s' to assign", lua_tostring(L, lua_upvalueindex(2)), key ? key : "?");
    }
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    lua_call(L, 2, 0);
    return 0;
}

// Level 1 is the caller of the running C function, so a call from a script gets its chunk and line
// in front of the message. When the caller is itself a C function, as HandleIndex is for a field
// getter, that prefix is empty.
void PushError(lua_State* L, const std::string& message) {
    luaL_where(L, 1);
    lua_pushlstring(L, message.data(), message.size());
    lua_concat(L, 2);
}

std::string KindList(const CallContext& context, int count) {
    static const char* const names[] = {"no value", "nil",   "boolean", "number", "number",
                                        "string",   "table", "object",  "other"};
    std::string list = "(";
    for (int i = 0; i < count; ++i) {
        if (i) list += ", ";
        list += names[static_cast<int>(context.KindOf(i))];
    }
    return list + ")";
}

// Chooses the form that takes the arguments and runs it; throws on bad arguments. Trailing nils
// beyond a form's parameters count as absent.
int Dispatch(lua_State* L, FunctionEntry& entry) {
    CallContext context(L, entry.core, &entry.name, entry.selfOffset);
    // The receiver is checked before the arguments are counted, so a method called with a dot and
    // no object is reported as a bad self and not as a wrong argument.
    if (entry.selfOffset) context.Self(entry.selfClass);
    // For obj:f(1, nil, nil) the stack holds 4 values; less the self that is 3, and the loop below
    // trims the two nils to leave 1.
    int given = lua_gettop(L) - entry.selfOffset;
    while (given > 0 && lua_isnil(L, given + entry.selfOffset)) --given;

    if (entry.overloads.size() == 1) {
        Overload& only = entry.overloads.front();
        if (given > only.arity)
            throw ArgumentError("bad argument #" + std::to_string(only.arity + 1) + " to '" + entry.name + "' (" +
                                std::to_string(only.arity) + (only.arity == 1 ? " argument" : " arguments") +
                                " expected, got " + std::to_string(given) + ")");
        return only.call(context);
    }
    Overload* byCount = nullptr;
    int countFits = 0;
    // Forms are tried in the order they were added and the first match wins, so a broad form added
    // early hides a narrower one. With forms of 1 and 2 parameters and two arguments of the wrong
    // type, only the second form counts, so it is run below to name the bad argument; with one
    // wrong argument both count and the general message is thrown.
    for (Overload& form : entry.overloads) {
        if (given > form.arity) continue;
        if (form.matches(context)) return form.call(context);
        byCount = &form;
        ++countFits;
    }
    // One form takes that many arguments: let it name the bad one.
    if (countFits == 1) return byCount->call(context);
    throw ArgumentError("bad arguments to '" + entry.name + "' (no form takes " + KindList(context, given) + ")");
}

// Pushes the error message and answers -1 on failure; every C++ object is gone when it returns.
int CallProtected(lua_State* L) noexcept {
    auto* entry = static_cast<FunctionEntry*>(lua_touserdata(L, lua_upvalueindex(1)));
    // No exception may pass through Lua's own C frames, and lua_error must not be called here,
    // since its jump would skip destructors. The message is therefore left on the stack and
    // CallExported raises it.
    try {
        return Dispatch(L, *entry);
    } catch (const ArgumentError& error) {
        PushError(L, error.what());
    } catch (const std::exception& error) {
        PushError(L, entry->name + ": " + error.what());
    } catch (...) {
        PushError(L, entry->name + ": unknown C++ exception");
    }
    return -1;
}

int CallExported(lua_State* L) {
    const int results = CallProtected(L);
    if (results < 0) return lua_error(L);
    return results;
}

// The core owns the entries through unique_ptr, so an entry keeps its address while the vector
// grows. That matters because the closures made in AddMember hold the raw address.
FunctionEntry* NewEntry(StateCore* core, std::string name, int selfOffset, ClassId cls) {
    auto entry = std::make_unique<FunctionEntry>();
    entry->core = core;
    entry->name = std::move(name);
    entry->selfOffset = selfOffset;
    entry->selfClass = cls;
    FunctionEntry* raw = entry.get();
    core->functions.push_back(std::move(entry));
    return raw;
}

}  // namespace

void StateCore::RetireSlot(std::uint32_t index) {
    if (index >= slots.size() || !slots[index].object) return;
    ObjectSlot& slot = slots[index];
    // One address can have several slots, one for each class it was pushed as, so only the pair
    // with this index is erased.
    const auto [first, last] = slotsByObject.equal_range(slot.object);
    for (auto it = first; it != last; ++it) {
        if (it->second == index) {
            slotsByObject.erase(it);
            break;
        }
    }
    slot.object = nullptr;
    slot.cls = nullptr;
    // A handle with index 3 and generation 1 stops matching once the slot moves to generation 2,
    // even when the slot is reused for another object.
    if (++slot.generation == 0) slot.generation = 1;  // zero never names a live object
    freeSlots.push_back(index);
}

// ---- CallContext: reading arguments

int CallContext::Count() const { return lua_gettop(State(L_)) - selfOffset_; }

CallContext::Kind CallContext::KindOf(int param) const {
    lua_State* L = State(L_);
    const int index = IndexOf(param);
    switch (lua_type(L, index)) {
        case LUA_TNONE: return Kind::None;
        case LUA_TNIL: return Kind::Nil;
        case LUA_TBOOLEAN: return Kind::Boolean;
        // Goes by how the number is stored: 3.0 is a Float here, although IsIntegerIn and
        // ToInteger accept it as 3.
        case LUA_TNUMBER: return lua_isinteger(L, index) ? Kind::Integer : Kind::Float;
        case LUA_TSTRING: return Kind::String;
        case LUA_TTABLE: return Kind::Table;
        case LUA_TUSERDATA: return IsHandleAt(L, index) ? Kind::Handle : Kind::Other;
        default: return Kind::Other;
    }
}

std::string CallContext::TypeNameAt(int index) const {
    lua_State* L = State(L_);
    if (lua_type(L, index) == LUA_TNONE) return "no value";
    // As Lua's own messages: a userdata goes by the __name of its metatable.
    if (lua_type(L, index) == LUA_TUSERDATA && lua_getmetatable(L, index)) {
        lua_pushliteral(L, "__name");
        lua_rawget(L, -2);
        std::string name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "userdata";
        lua_pop(L, 2);
        return name;
    }
    return luaL_typename(L, index);
}

// Does not return, so callers may go on as if their check had passed. Parameters count from 0 in
// C++ and from 1 in the message: param 0 of Engine.Utils.GetInt reads as bad argument #1 to
// 'Engine.Utils.GetInt'. A negative param means the self.
void CallContext::Fail(int param, std::string_view problem) const {
    std::string message = param < 0 ? "bad self to '" : "bad argument #" + std::to_string(param + 1) + " to '";
    message.append(*name_).append("' (").append(problem).append(")");
    throw ArgumentError(message);
}

bool CallContext::IsIntegerIn(int param, std::int64_t lo, std::int64_t hi) const {
    lua_State* L = State(L_);
    const int index = IndexOf(param);
    // Tested first because lua_tointegerx would also convert a string such as "10"; strings are
    // not taken as numbers here.
    if (lua_type(L, index) != LUA_TNUMBER) return false;
    int exact = 0;
    const lua_Integer value = lua_tointegerx(L, index, &exact);
    return exact && value >= lo && value <= hi;
}

// The bounds are inclusive, and each way to fail has its own message. With 0 to 255, the string
// "7" fails on its type, 2.5 has no integer representation, 300 is out of range, and 7.0 comes
// back as 7.
std::int64_t CallContext::ToInteger(int param, std::int64_t lo, std::int64_t hi, const char* typeName) const {
    lua_State* L = State(L_);
    const int index = IndexOf(param);
    if (lua_type(L, index) != LUA_TNUMBER) Fail(param, std::string(typeName) + " expected, got " + TypeNameAt(index));
    int exact = 0;
    const lua_Integer value = lua_tointegerx(L, index, &exact);
    if (!exact) Fail(param, "number has no integer representation");
    if (value < lo || value > hi) Fail(param, std::string("number out of ") + typeName + " range");
    return value;
}

double CallContext::ToNumber(int param) const {
    lua_State* L = State(L_);
    const int index = IndexOf(param);
    if (lua_type(L, index) != LUA_TNUMBER) Fail(param, "number expected, got " + TypeNameAt(index));
    return static_cast<double>(lua_tonumber(L, index));
}

bool CallContext::ToBoolean(int param) const {
    lua_State* L = State(L_);
    const int index = IndexOf(param);
    if (lua_type(L, index) != LUA_TBOOLEAN) Fail(param, "boolean expected, got " + TypeNameAt(index));
    return lua_toboolean(L, index) != 0;
}

std::string CallContext::ToString(int param) const {
    lua_State* L = State(L_);
    const int index = IndexOf(param);
    // Numbers are refused; lua_tolstring would otherwise turn the number on the stack into a
    // string in place. The length is carried along, so a text with zero bytes arrives whole.
    if (lua_type(L, index) != LUA_TSTRING) Fail(param, "string expected, got " + TypeNameAt(index));
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

// Checks the elements up to the raw length and answers false where ToStringList would throw. An
// empty table passes, and keys outside the list part are ignored, so a table with only named
// fields counts as an empty list.
bool CallContext::IsStringList(int param) const {
    lua_State* L = State(L_);
    const int index = IndexOf(param);
    if (lua_type(L, index) != LUA_TTABLE) return false;
    const auto length = static_cast<lua_Integer>(lua_rawlen(L, index));
    for (lua_Integer i = 1; i <= length; ++i) {
        const bool isString = lua_rawgeti(L, index, i) == LUA_TSTRING;
        lua_pop(L, 1);
        if (!isString) return false;
    }
    return true;
}

std::vector<std::string> CallContext::ToStringList(int param) const {
    lua_State* L = State(L_);
    const int index = IndexOf(param);
    if (lua_type(L, index) != LUA_TTABLE) Fail(param, "list of strings expected, got " + TypeNameAt(index));
    const auto length = static_cast<lua_Integer>(lua_rawlen(L, index));
    std::vector<std::string> list;
    list.reserve(static_cast<size_t>(length));
    for (lua_Integer i = 1; i <= length; ++i) {
        if (lua_rawgeti(L, index, i) != LUA_TSTRING) {
            const std::string type = luaL_typename(L, -1);
            lua_pop(L, 1);
            Fail(param, "list of strings expected, element " + std::to_string(i) + " is " + type);
        }
        size_t size = 0;
        const char* text = lua_tolstring(L, -1, &size);
        list.emplace_back(text, size);
        lua_pop(L, 1);
    }
    return list;
}

LuaTable CallContext::ToTable(int param) const {
    lua_State* L = State(L_);
    const int index = IndexOf(param);
    if (lua_type(L, index) != LUA_TTABLE) Fail(param, "table expected, got " + TypeNameAt(index));
    // The returned handle shares ownership of the core, so it may be kept after the call that
    // received it.
    return LuaBind::ToValue(core_->shared_from_this(), index).AsTable();
}

LuaValue CallContext::ToValue(int param) const { return LuaBind::ToValue(core_->shared_from_this(), IndexOf(param)); }

// ---- CallContext: objects

namespace {

// The live object of the handle at `index`; null when it died (its slot is retired then).
void* Resolve(lua_State* L, StateCore* core, int index) {
    // Callers must have checked the metatable first, because the memory of any other full userdata
    // would be read as HandleData too.
    const auto* data = static_cast<const HandleData*>(lua_touserdata(L, index));
    if (!data || data->index >= core->slots.size()) return nullptr;
    ObjectSlot& slot = core->slots[data->index];
    if (slot.generation != data->generation || !slot.object) return nullptr;
    const auto cls = core->classes.find(slot.cls);
    // The live check notices an object that died without its slot being retired. Retiring it now
    // makes all its handles fail from here on without asking the check again. A class without a
    // check counts as live until RetireSlot is called.
    if (cls != core->classes.end() && cls->second.liveCheck && !cls->second.liveCheck(slot.object)) {
        core->RetireSlot(data->index);
        return nullptr;
    }
    return slot.object;
}

std::string ClassName(StateCore* core, ClassId cls) {
    const auto it = core->classes.find(cls);
    return it == core->classes.end() ? std::string("object") : it->second.fullName;
}

}  // namespace

bool CallContext::IsHandleOf(int param, ClassId cls) const {
    return IsHandleOfAt(State(L_), core_, IndexOf(param), cls);
}

void* CallContext::ToObject(int param, ClassId cls, bool nilAllowed) const {
    lua_State* L = State(L_);
    const int index = IndexOf(param);
    if (nilAllowed && lua_isnoneornil(L, index)) return nullptr;
    const std::string name = ClassName(core_, cls);
    if (!IsHandleOfAt(L, core_, index, cls)) Fail(param, name + " expected, got " + TypeNameAt(index));
    void* object = Resolve(L, core_, index);
    if (!object) Fail(param, "the " + name + " object was destroyed");
    return object;
}

void* CallContext::Self(ClassId cls) const {
    lua_State* L = State(L_);
    const std::string name = ClassName(core_, cls);
    // In a method call the object is at stack position 1. A call such as obj.Clear(5) puts 5
    // there, and the message ends with the hint to use a colon.
    if (!IsHandleOfAt(L, core_, 1, cls)) Fail(-1, name + " expected, got " + TypeNameAt(1) + "; call methods with ':'");
    void* object = Resolve(L, core_, 1);
    if (!object) Fail(-1, "the " + name + " object was destroyed");
    return object;
}

// ---- CallContext: results

namespace {

void EnsureStack(lua_State* L, int count) {
    // lua_checkstack answers 0 where luaL_checkstack would raise, so the failure travels as a C++
    // exception and runs destructors before CallProtected turns it into a Lua error.
    if (!lua_checkstack(L, count)) throw std::runtime_error("Lua stack overflow");
}

}  // namespace

void CallContext::PushNil() {
    EnsureStack(State(L_), 1);
    lua_pushnil(State(L_));
}

void CallContext::PushBoolean(bool value) {
    EnsureStack(State(L_), 1);
    lua_pushboolean(State(L_), value);
}

void CallContext::PushInteger(std::int64_t value) {
    EnsureStack(State(L_), 1);
    lua_pushinteger(State(L_), static_cast<lua_Integer>(value));
}

void CallContext::PushNumber(double value) {
    EnsureStack(State(L_), 1);
    lua_pushnumber(State(L_), static_cast<lua_Number>(value));
}

void CallContext::PushString(std::string_view value) {
    EnsureStack(State(L_), 1);
    lua_pushlstring(State(L_), value.data(), value.size());
}

void CallContext::PushValue(const LuaValue& value) {
    EnsureStack(State(L_), 1);
    LuaBind::PushValue(core_, value);
}

void CallContext::PushRecord(const std::vector<std::pair<std::string, LuaValue>>& fields) {
    lua_State* L = State(L_);
    EnsureStack(L, 3);
    lua_createtable(L, 0, static_cast<int>(fields.size()));
    for (const auto& [key, value] : fields) {
        // Storing nil in a Lua table leaves the key absent anyway, so the field is skipped.
        if (value.IsNil()) continue;
        lua_pushlstring(L, key.data(), key.size());
        LuaBind::PushValue(core_, value);
        lua_rawset(L, -3);
    }
}

void CallContext::PushObject(void* object, ClassId cls) {
    if (!object) {
        PushNil();
        return;
    }
    PushObjectHandle(core_, object, cls);
}

void PushObjectHandle(StateCore* core_, void* object, ClassId cls) {
    lua_State* L = core_->L;
    const auto info = core_->classes.find(cls);
    if (info == core_->classes.end()) throw std::logic_error("the object's class is not exported to Lua");
    EnsureStack(L, 4);

    std::uint32_t index = 0;
    bool found = false;
    const auto [first, last] = core_->slotsByObject.equal_range(object);
    for (auto it = first; it != last; ++it) {
        // The class is compared too, since an object and its first member can share an address
        // while being of different classes.
        if (core_->slots[it->second].cls == cls) {
            index = it->second;
            found = true;
            break;
        }
    }
    if (!found) {
        if (!core_->freeSlots.empty()) {
            index = core_->freeSlots.back();
            core_->freeSlots.pop_back();
        } else {
            index = static_cast<std::uint32_t>(core_->slots.size());
            core_->slots.emplace_back();
        }
        core_->slots[index].object = object;
        core_->slots[index].cls = cls;
        core_->slotsByObject.emplace(object, index);
    }
    const std::uint32_t generation = core_->slots[index].generation;

    PushHandleCache(L);
    if (lua_rawgeti(L, -1, index) == LUA_TUSERDATA) {
        const auto* cached = static_cast<const HandleData*>(lua_touserdata(L, -1));
        // The index may have been reused while the former object's handle is still in the cache.
        // That handle carries, say, generation 1 and the slot now 2, so it is passed over and
        // replaced below.
        if (cached->generation == generation) {
            lua_remove(L, -2);
            return;
        }
    }
    lua_pop(L, 1);
    auto* data = static_cast<HandleData*>(lua_newuserdatauv(L, sizeof(HandleData), 0));
    data->index = index;
    data->generation = generation;
    lua_rawgeti(L, LUA_REGISTRYINDEX, info->second.metatableRef);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    // The stack is cache, handle, copy; the set consumes the copy, and removing the cache leaves
    // just the handle as the result.
    lua_rawseti(L, -3, index);
    lua_remove(L, -2);
}

// ---- Registration

namespace Detail {

bool DeclareClass(const std::shared_ptr<StateCore>& core, std::string_view module, std::string_view name, ClassId cls) {
    lua_State* L = core->L;
    if (!L) return false;
    std::string fullName(module);
    fullName.append(".").append(name);
    if (const auto it = core->classes.find(cls); it != core->classes.end()) {
        // Declaring a class again under the same name succeeds and changes nothing, so an export
        // may be repeated; one ClassId cannot have two names.
        if (it->second.fullName == fullName) return true;
        LogExportError("a class exported as " + it->second.fullName + " cannot also be " + fullName);
        return false;
    }

    // The module table, made when missing; a global of another kind is left alone.
    const int top = lua_gettop(L);
    lua_pushglobaltable(L);
    lua_pushlstring(L, module.data(), module.size());
    const int moduleType = lua_rawget(L, -2);
    if (moduleType == LUA_TNIL) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlstring(L, module.data(), module.size());
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    } else if (moduleType != LUA_TTABLE) {
        lua_settop(L, top);
        LogExportError("the global " + std::string(module) + " is not a table; " + fullName + " not exported");
        return false;
    }
    lua_pushlstring(L, name.data(), name.size());
    const int classType = lua_rawget(L, -2);
    if (classType == LUA_TNIL) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlstring(L, name.data(), name.size());
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    } else if (classType != LUA_TTABLE) {
        lua_settop(L, top);
        LogExportError(fullName + " is not a table; not exported");
        return false;
    }
    const int classTable = lua_gettop(L);

    ClassInfo info;
    info.fullName = fullName;
    lua_newtable(L);  // properties
    const int properties = lua_gettop(L);
    lua_newtable(L);  // methods
    const int methods = lua_gettop(L);
    lua_newtable(L);  // field getters
    const int getters = lua_gettop(L);
    lua_newtable(L);  // field setters
    const int setters = lua_gettop(L);

    // The class table's metatable serves the read-only properties.
    lua_createtable(L, 0, 2);
    lua_pushvalue(L, properties);
    lua_pushlstring(L, fullName.data(), fullName.size());
    lua_pushcclosure(L, PropertyIndex, 2);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, properties);
    lua_pushlstring(L, fullName.data(), fullName.size());
    lua_pushcclosure(L, PropertyNewIndex, 2);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, classTable);

    // The metatable of the handles: methods and fields, the name error messages show, the marker.
    lua_createtable(L, 0, 5);
    lua_pushvalue(L, methods);
    lua_pushvalue(L, getters);
    lua_pushcclosure(L, HandleIndex, 2);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, setters);
    lua_pushlstring(L, fullName.data(), fullName.size());
    lua_pushcclosure(L, HandleNewIndex, 2);
    lua_setfield(L, -2, "__newindex");
    lua_pushlstring(L, fullName.data(), fullName.size());
    lua_setfield(L, -2, "__name");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");  // scripts cannot reach or replace it
    lua_pushlightuserdata(L, const_cast<char*>(&kHandleMarker));
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    // luaL_ref pops the top of the stack, so the refs are taken in the reverse order of creation:
    // metatable, setters, getters, methods, properties, class table. Changing one order without
    // the other would mix the tables up.
    info.metatableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    info.fieldSettersRef = luaL_ref(L, LUA_REGISTRYINDEX);
    info.fieldGettersRef = luaL_ref(L, LUA_REGISTRYINDEX);
    info.methodsRef = luaL_ref(L, LUA_REGISTRYINDEX);
    info.propertiesRef = luaL_ref(L, LUA_REGISTRYINDEX);
    info.tableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, top);
    core->classes.emplace(cls, std::move(info));
    return true;
}

void AddMember(const std::shared_ptr<StateCore>& core, ClassId cls, MemberKind kind, std::string_view name,
               Overload overload) {
    lua_State* L = core->L;
    const auto it = core->classes.find(cls);
    if (!L || it == core->classes.end()) return;
    ClassInfo& info = it->second;
    auto& members = info.members[static_cast<int>(kind)];
    if (const auto existing = members.find(name); existing != members.end()) {
        // The closure already in Lua refers to this entry, so adding the form here is enough;
        // Dispatch tries it after the earlier ones.
        existing->second->overloads.push_back(std::move(overload));
        return;
    }
    // These kinds are called with the handle as the first argument, so their offset is 1;
    // functions and properties have no self and get 0.
    const bool method = kind == MemberKind::Method || kind == MemberKind::FieldGet || kind == MemberKind::FieldSet;
    std::string qualified = info.fullName;
    qualified.append(kind == MemberKind::Method ? ":" : ".").append(name);
    FunctionEntry* entry = NewEntry(core.get(), std::move(qualified), method ? 1 : 0, cls);
    entry->overloads.push_back(std::move(overload));
    members.emplace(std::string(name), entry);

    int target = info.propertiesRef;
    switch (kind) {
        // Functions go straight into the class table, where a plain lookup finds them; the other
        // kinds go into hidden tables that the __index and __newindex functions consult.
        case MemberKind::Function: target = info.tableRef; break;
        case MemberKind::Method: target = info.methodsRef; break;
        case MemberKind::Property: target = info.propertiesRef; break;
        case MemberKind::FieldGet: target = info.fieldGettersRef; break;
        case MemberKind::FieldSet: target = info.fieldSettersRef; break;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, target);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushlightuserdata(L, entry);
    lua_pushcclosure(L, CallExported, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Also affects handles already given out, because Resolve consults the class at each use. The
// class must be declared first, or the check is dropped without a message; a later check replaces
// an earlier one.
void SetLiveCheck(const std::shared_ptr<StateCore>& core, ClassId cls, std::function<bool(const void*)> check) {
    const auto it = core->classes.find(cls);
    if (!core->L || it == core->classes.end()) return;
    it->second.liveCheck = std::move(check);
}

}  // namespace Detail

}  // namespace LuaBind
