#pragma once
// Internal to the binding: the raw state shared by LuaState and the table handles.
#include "host/AssetBundle.h"
#include "lua/LuaExport.h"
#include "lua/LuaValue.h"

#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace LuaBind {

// An exported function with all its forms; the closure in Lua names it by address.
struct FunctionEntry {
    StateCore* core = nullptr;
    std::string name;    // as scripts write it: "Engine.Utils.GetInt", "Engine.LocalDataManager:Clear"
    int selfOffset = 0;  // 1 for methods: the object comes first
    ClassId selfClass = nullptr;
    std::vector<Overload> overloads;
};

struct ClassInfo {
    std::string fullName;                                           // "Engine.LocalDataManager"
    int tableRef = LUA_NOREF;                                       // the class table
    int propertiesRef = LUA_NOREF;                                  // property name -> getter
    int methodsRef = LUA_NOREF;                                     // the __index of its handles
    int metatableRef = LUA_NOREF;                                   // the metatable of its handles
    int fieldGettersRef = LUA_NOREF;                                // handle field name -> getter
    int fieldSettersRef = LUA_NOREF;                                // handle field name -> setter
    std::map<std::string, FunctionEntry*, std::less<>> members[5];  // by Detail::MemberKind
    std::function<bool(const void*)> liveCheck;
};

// A freed slot keeps its generation, so the handles that named it stay dead.
struct ObjectSlot {
    void* object = nullptr;
    ClassId cls = nullptr;
    std::uint32_t generation = 1;
};

// The payload of a handle userdata.
struct HandleData {
    std::uint32_t index;
    std::uint32_t generation;
};

struct StateCore : std::enable_shared_from_this<StateCore> {
    lua_State* L = nullptr;        // null once closed
    std::uint64_t generation = 0;  // unique per state in the process; held functions compare it
    // Instructions one outermost call may run (0: no limit), and what is left of it.
    std::int64_t instructionLimit = 0;
    std::int64_t instructionsLeft = 0;
    // Bytes the state may hold; an allocation beyond fails as Lua's "not enough memory".
    std::size_t memoryLimit = 0;
    std::size_t memoryUsed = 0;
    std::uint64_t blocksGrown = 0;  // allocator calls that took fresh or more memory
    // Script bundles, searched by `require` in the order they were added.
    std::vector<std::pair<std::string, std::shared_ptr<Host::AssetBundle>>> searchBundles;
    // Calls from C++ into Lua under way; a close asked for meanwhile waits for the last to return.
    int activeCalls = 0;
    bool closePending = false;
    std::vector<std::unique_ptr<FunctionEntry>> functions;
    std::unordered_map<ClassId, ClassInfo> classes;
    std::vector<ObjectSlot> slots;
    std::vector<std::uint32_t> freeSlots;
    std::unordered_multimap<const void*, std::uint32_t> slotsByObject;

    // Frees the slot; its handles fail from now on.
    void RetireSlot(std::uint32_t index);
    void CloseNow();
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
void PushValue(StateCore* core, const LuaValue& value);
// A handle of the object of an exported class; throws std::logic_error when the class is not exported.
void PushObjectHandle(StateCore* core, void* object, ClassId cls);
// Opens the "json" module: json.decode(text), json.encode(value), json.null.
void OpenJson(lua_State* L);
// The core a lua_State (or a coroutine of it) belongs to.
StateCore* CoreOf(lua_State* L);
// Pushes the value at the dotted path from the globals (nil when a step is missing).
void PushPath(lua_State* L, std::string_view dottedPath);
// The handle's table pushed, when it belongs to this state.
bool PushTable(lua_State* L, const LuaTable& table);

}  // namespace LuaBind
