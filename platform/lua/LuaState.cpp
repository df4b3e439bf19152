/*
 * Runs a Lua state for C++ under a memory and an instruction limit, and moves values and calls
 * between the two sides. LuaState, function references, table references and running calls share
 * one StateCore; its `L` turns null on closing, which is how the others learn that the state is
 * gone. A call pushes a message handler, the function and its arguments, runs protected, and has
 * its results read back into LuaValues before the stack is reset. Lua errors in such calls are
 * logged and reach the caller as false or an empty optional. ActiveCall counts the calls in
 * progress, so a close requested inside one waits for the outermost to end.
 */
#include "lua/LuaState.h"

#include "host/Debug.h"
#include "lua/LuaCore.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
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
    // Runs at the point of the error, before the stack unwinds, which is why a traceback is still
    // possible. An error object that has no string form, such as a table, is replaced by its type
    // name; level 1 leaves this handler out of the trace.
    const char* message = lua_tostring(L, 1);
    if (!message) message = luaL_typename(L, 1);
    luaL_traceback(L, L, message, 1);
    return 1;
}

std::string PopError(lua_State* L) {
    const char* text = lua_tostring(L, -1);
    // Copied before the pop, since Lua may free the string once it is off the stack.
    std::string message = text ? text : "(error object is not a string)";
    lua_pop(L, 1);
    return message;
}

}  // namespace

// Reads the value without removing it from the stack. Strings are copied, tables are kept by
// reference, and a function yields only its type, so callers that want to call one need a
// LuaFunction.
LuaValue ToValue(const std::shared_ptr<StateCore>& core, int index) {
    lua_State* L = core->L;
    switch (lua_type(L, index)) {
        case LUA_TNIL:
        case LUA_TNONE: return LuaValue();
        case LUA_TBOOLEAN: return LuaValue(lua_toboolean(L, index) != 0);
        case LUA_TNUMBER:
            // Integers are told apart first, because a double cannot hold every 64-bit integer
            // exactly.
            if (lua_isinteger(L, index)) return LuaValue(static_cast<std::int64_t>(lua_tointeger(L, index)));
            return LuaValue(static_cast<double>(lua_tonumber(L, index)));
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            return LuaValue(std::string(text, length));
        }
        case LUA_TTABLE: {
            // luaL_ref pops what it stores, so it is given a copy and the original stays at
            // `index`. The registry entry keeps the table alive after the stack is reset; reading
            // the same table twice makes two entries.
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
    // A reference is just a number in one state's registry, and in another state it would name
    // some other value. On false nothing has been pushed, so the caller has to supply a nil.
    if (!ref || !ref->core || ref->core->L != L) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref->ref);
    return true;
}

namespace {

// As with the JSON box, the address serves as the registry key for the shared metatable.
const char kCallbackMeta = 0;

// The callback's owner inside Lua: a userdata freed with the state or when Lua drops it.
struct CallbackBox {
    std::shared_ptr<LuaValue::Callback> callback;
};

int CallbackGc(lua_State* L) {
    auto* box = static_cast<CallbackBox*>(lua_touserdata(L, 1));
    if (box) box->~CallbackBox();
    return 0;
}

// Pushes the error text and answers false when the callback throws; no C++ object outlives it.
bool RunCallback(lua_State* L, CallbackBox* box) noexcept {
    try {
        // A missing or empty callback does nothing and counts as success.
        if (box && box->callback && *box->callback) (*box->callback)();
        return true;
    } catch (const std::exception& error) {
        // Puts the script position of the calling code, when known, in front of the exception
        // text, as luaL_error does.
        luaL_where(L, 1);
        lua_pushstring(L, error.what());
        lua_concat(L, 2);
    } catch (...) {
        lua_pushliteral(L, "unknown C++ exception in a callback");
    }
    return false;
}

int CallCallback(lua_State* L) {
    auto* box = static_cast<CallbackBox*>(lua_touserdata(L, lua_upvalueindex(1)));
    // lua_error jumps and does not return. It is raised here, after RunCallback has ended, so the
    // exception object and the locals of the callback are already destroyed. Arguments from the
    // script are ignored, and it gets no results.
    if (!RunCallback(L, box)) return lua_error(L);
    return 0;
}

void PushCallback(lua_State* L, const std::shared_ptr<LuaValue::Callback>& callback) {
    void* memory = lua_newuserdatauv(L, sizeof(CallbackBox), 0);
    // The box holds a share of the callback, so the function stays callable after the LuaValue it
    // came from is gone.
    new (memory) CallbackBox{callback};
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kCallbackMeta) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_createtable(L, 0, 2);
        lua_pushcfunction(L, CallbackGc);
        lua_setfield(L, -2, "__gc");
        // With `__metatable` set to false, getmetatable answers false for the box and `__gc` stays
        // out of a script's reach that way.
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &kCallbackMeta);
    }
    lua_setmetatable(L, -2);
    // The closure takes the box as its upvalue and pops it; from then on the box lives as long as
    // the function does.
    lua_pushcclosure(L, CallCallback, 1);
}

}  // namespace

// CallOnStack counts one stack slot per argument, so a value that cannot be passed, such as a
// table of another state, is pushed as nil and not left out.
void PushValue(StateCore* core, const LuaValue& value) {
    lua_State* L = core->L;
    switch (value.type()) {
        case LuaValue::Type::Boolean: lua_pushboolean(L, value.AsBoolean()); break;
        case LuaValue::Type::Integer: lua_pushinteger(L, static_cast<lua_Integer>(value.AsInteger())); break;
        case LuaValue::Type::Number: lua_pushnumber(L, static_cast<lua_Number>(value.AsNumber())); break;
        case LuaValue::Type::String: lua_pushlstring(L, value.AsString().data(), value.AsString().size()); break;
        case LuaValue::Type::Table:
            if (!PushTable(L, value.AsTable())) lua_pushnil(L);
            break;
        case LuaValue::Type::IntArray: {
            const auto& list = value.AsIntArray();
            lua_createtable(L, static_cast<int>(list.size()), 0);
            for (size_t i = 0; i < list.size(); ++i) {
                lua_pushinteger(L, list[i]);
                // C++ index 0 becomes Lua index 1.
                lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
            }
            break;
        }
        case LuaValue::Type::Vec3List: {
            const auto& list = value.AsVec3List();
            lua_createtable(L, static_cast<int>(list.size()), 0);
            for (size_t i = 0; i < list.size(); ++i) {
                // Each vector becomes a table of its own: an entry {1, 2, 3} at index 0 arrives as
                // list[1] = {x=1, y=2, z=3}.
                lua_createtable(L, 0, 3);
                lua_pushnumber(L, list[i][0]);
                lua_setfield(L, -2, "x");
                lua_pushnumber(L, list[i][1]);
                lua_setfield(L, -2, "y");
                lua_pushnumber(L, list[i][2]);
                lua_setfield(L, -2, "z");
                lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
            }
            break;
        }
        case LuaValue::Type::Object:
            // The class has to be registered in this core before a handle is made; otherwise the
            // script gets nil and the log says why.
            if (core->classes.count(value.ObjectClass())) {
                PushObjectHandle(core, value.AsObject(), value.ObjectClass());
            } else {
                Host::Debug::LogError("LuaException: an object of a class not exported to Lua is passed as nil");
                lua_pushnil(L);
            }
            break;
        case LuaValue::Type::Callback: PushCallback(L, value.AsCallback()); break;
        default: lua_pushnil(L); break;
    }
}

// Walks the path from the globals table and leaves one value on the stack. For
// "UpdateBeat.Dispatch" it replaces the globals with the UpdateBeat table, then that with the
// function. A step into something that is not a table ends in nil, so callers need no separate
// error path.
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
        // Removes the parent from under the value just read, so the stack does not grow with the
        // length of the path.
        lua_remove(L, -2);
        if (dot == std::string_view::npos) return;
        start = dot + 1;
    }
}

namespace {

// The budget is checked once per this many VM instructions, so a script can overrun it by up to
// one step: with a limit of 2500 the error comes at 3000, when 2500 - 3000 first falls below zero.
constexpr int kHookStep = 1000;
std::uint64_t nextGeneration = 1;  // main thread only, as every state

void* Allocate(void* ud, void* block, size_t oldSize, size_t newSize) {
    auto* core = static_cast<StateCore*>(ud);
    // For a new block Lua passes a type tag in `oldSize` and not a size, so it must not enter the
    // sum.
    const size_t had = block ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        core->memoryUsed -= had;
        return nullptr;
    }
    // A limit of 0 means none. With 1000 bytes in use, growing a block from 100 to 300 is tested
    // as 1200. Shrinking is let through even above the limit. On nullptr Lua tries a collection
    // and then raises a memory error.
    if (core->memoryLimit && newSize > had && core->memoryUsed - had + newSize > core->memoryLimit) return nullptr;
    void* grown = std::realloc(block, newSize);
    if (!grown) return nullptr;
    // Updated only after realloc has succeeded; on failure the old block is still there and still
    // counted.
    core->memoryUsed = core->memoryUsed - had + newSize;
    if (newSize > had) ++core->blocksGrown;
    return grown;
}

void CountHook(lua_State* L, lua_Debug*) {
    StateCore* core = CoreOf(L);
    // A coroutine keeps its own copy of the hook, so this can still run after the limit was
    // switched off on the main thread.
    if (!core || core->instructionLimit <= 0) return;
    core->instructionsLeft -= kHookStep;
    // Stays spent until the outermost call returns, so a pcall in the script cannot go on looping.
    if (core->instructionsLeft < 0)
        luaL_error(L, "instruction limit of %I exceeded", static_cast<lua_Integer>(core->instructionLimit));
}

// Module "a.b" -> asset "a/b.lua" (written to `asset`) in the first script bundle that holds it.
// Holds no C++ object past its return, since the searcher may raise Lua errors after it.
const Host::TextAsset* FindScript(StateCore* core, const char* module, char* asset, size_t assetSize) noexcept {
    try {
        // "ui.main" becomes "ui/main.lua". The result goes into the caller's plain buffer, so it
        // survives without a string object; a name too long for the buffer counts as not found.
        std::string name(module);
        for (char& c : name)
            if (c == '.') c = '/';
        name += ".lua";
        if (name.size() + 2 > assetSize) return nullptr;
        std::snprintf(asset, assetSize, "%s", name.c_str());
        for (const auto& [bundleName, bundle] : core->searchBundles) {
            if (!bundle || !bundle->Contains(name)) continue;
            // The bundle keeps the decoded asset, so the pointer outlives this call.
            const auto text = bundle->LoadAsset<Host::TextAsset>(name);
            // The first bundle that contains the name decides, even if it yields no text asset;
            // later ones are not asked.
            return text.get();
        }
    } catch (...) {
    }
    return nullptr;
}

int SearchBundles(lua_State* L) {
    const char* module = luaL_checkstring(L, 1);
    StateCore* core = CoreOf(L);
    char asset[512];
    // Stays empty when the name does not fit, and the message below then falls back to the module
    // name.
    asset[0] = 0;
    const Host::TextAsset* script = core ? FindScript(core, module, asset, sizeof asset) : nullptr;
    if (!script) {
        // Returning a string instead of a loader tells `require` that this searcher found nothing;
        // it adds the text to its own error message.
        lua_pushfstring(L, "no script '%s' in the script bundles", asset[0] ? asset : module);
        return 1;
    }
    // The leading @ marks the chunk name as a file name, so messages and tracebacks read like
    // "ui/main.lua:12:". Mode "t" below refuses precompiled chunks.
    lua_pushfstring(L, "@%s", asset);
    const std::string_view code = script->text();
    if (luaL_loadbufferx(L, code.data(), code.size(), lua_tostring(L, -1), "t") != LUA_OK)
        return luaL_error(L, "error loading module '%s':\n\t%s", module, lua_tostring(L, -1));
    // `require` takes the compiled chunk as the loader and passes this second value on to it.
    lua_pushstring(L, asset);
    return 2;
}

// What scripts get beyond the standard libraries, and what they lose.
constexpr const char* kPrelude = R"lua(
local rawload, select = load, select
load = function(chunk, name, mode, ...)
    if select('#', ...) > 0 then return rawload(chunk, name, "t", ...) end
    return rawload(chunk, name, "t")
end
loadfile, dofile = nil, nil
os.execute, os.exit, io.popen = nil, nil, nil
package.loadlib, package.cpath, package.path = nil, "", ""

-- The per-frame looper: functions added here run each frame with the frame's seconds.
local beats = {}
UpdateBeat = {}
function UpdateBeat.Add(f) beats[#beats + 1] = f end
function UpdateBeat.Remove(f)
    for i = #beats, 1, -1 do if beats[i] == f then table.remove(beats, i) end end
end
function UpdateBeat.Dispatch(dt)
    for _, f in ipairs({table.unpack(beats)}) do f(dt) end
end
)lua";

void OpenLibraries(lua_State* L) {
    luaL_openlibs(L);
    OpenJson(L);
    // Only the preload table and the script bundles: no file or native-module searchers.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    lua_createtable(L, 2, 0);
    // The stack is now package, old searchers, new list. Entry 1 of the old list is the preload
    // searcher, which is carried over; the file and native searchers behind it are dropped with
    // the old list.
    lua_rawgeti(L, -2, 1);
    lua_rawseti(L, -2, 1);
    lua_pushcfunction(L, SearchBundles);
    lua_rawseti(L, -2, 2);
    lua_setfield(L, -3, "searchers");
    lua_pop(L, 2);
    // Has to come after luaL_openlibs, since it removes functions that call puts in place. Its
    // Dispatch walks a copy of the list, so a function may add or remove others during a frame;
    // the change takes effect in the next one.
    if (luaL_dostring(L, kPrelude) != LUA_OK) {
        LogLuaError("prelude", lua_tostring(L, -1));
        lua_pop(L, 1);
    }
}

}  // namespace

// Works inside coroutines too, because Lua copies the main thread's extra space into each new
// thread.
StateCore* CoreOf(lua_State* L) { return *static_cast<StateCore**>(lua_getextraspace(L)); }

// If Lua cannot create the state, `L` stays null and the object counts as not open. Calls then
// answer with false or an empty optional.
LuaState::LuaState() : core_(std::make_shared<StateCore>()) {
    core_->generation = nextGeneration++;
    core_->memoryLimit = kDefaultMemoryLimit;
    core_->L = lua_newstate(Allocate, core_.get());
    if (!core_->L) return;
    *static_cast<StateCore**>(lua_getextraspace(core_->L)) = core_.get();
    // The libraries load under the memory limit but before the instruction limit is set, so their
    // start-up costs none of that budget.
    OpenLibraries(core_->L);
    SetInstructionLimit(kDefaultInstructionLimit);
}

LuaState::~LuaState() { Close(); }

void StateCore::CloseNow() {
    if (!L) return;
    lua_State* state = L;
    L = nullptr;  // handles stop touching the state before it goes
    closePending = false;
    // Runs the remaining finalizers and frees every block through Allocate, so the core must still
    // be alive here.
    lua_close(state);
    // No closure names the exported functions any more.
    functions.clear();
    classes.clear();
    slots.clear();
    freeSlots.clear();
    slotsByObject.clear();
    searchBundles.clear();
}

// Closing from inside a call (an exported function that ends the state, or destroys its owner)
// waits until the outermost call has left Lua.
void LuaState::Close() {
    // With the close pending, IsOpen is already false and new calls are refused, although the
    // script that asked for it still runs to its end.
    if (core_->activeCalls > 0)
        core_->closePending = true;
    else
        core_->CloseNow();
}

namespace {

// Counts a call from C++ into Lua; the state closes as it ends when a close was asked for meanwhile.
// Holds the core, so the call finishes safely even when the LuaState itself is destroyed inside it.
// The outermost call gets the whole instruction budget.
class ActiveCall {
public:
    explicit ActiveCall(std::shared_ptr<StateCore> core) : core_(std::move(core)) {
        // Only the step from 0 to 1 refills the budget. When a script calls C++ and that calls Lua
        // again, the count goes from 1 to 2 and the inner call spends what the outer one has left.
        if (core_->activeCalls++ == 0) core_->instructionsLeft = core_->instructionLimit;
    }
    ~ActiveCall() {
        // The count drops first, so only the outermost call can close the state. Nothing may use
        // the `L` it read earlier once this has run.
        if (--core_->activeCalls == 0 && core_->closePending) core_->CloseNow();
    }
    ActiveCall(const ActiveCall&) = delete;
    ActiveCall& operator=(const ActiveCall&) = delete;
    const std::shared_ptr<StateCore>& core() const { return core_; }

private:
    std::shared_ptr<StateCore> core_;
};

// Calls the function on top of the stack (below it the message handler at `handler`) with `head`
// and `args`; the results are read, then everything from `handler` up is dropped.
bool CallOnStack(const std::shared_ptr<StateCore>& core, int handler, std::string_view name,
                 const std::string_view* head, std::span<const LuaValue> args, const ResultReader& results,
                 std::vector<LuaValue>* kept) {
    lua_State* L = core->L;
    int count = static_cast<int>(args.size());
    // An optional leading string argument, pushed directly so that the caller need not build a
    // LuaValue for it.
    if (head) {
        lua_pushlstring(L, head->data(), head->size());
        ++count;
    }
    for (const auto& arg : args) PushValue(core.get(), arg);
    // On failure Lua replaces the function and its arguments with one error value, which PopError
    // takes. On success the results start right above the handler: with the handler at slot 3, two
    // results are in slots 4 and 5.
    if (lua_pcall(L, count, LUA_MULTRET, handler) != LUA_OK) {
        LogLuaError(name, PopError(L));
        lua_settop(L, handler - 1);
        return false;
    }
    // When nobody wants the results they are not converted, which also avoids registry entries for
    // returned tables.
    if (results || kept) {
        std::vector<LuaValue> values;
        for (int i = handler + 1; i <= lua_gettop(L); ++i) values.push_back(ToValue(core, i));
        // The reader sees the values before they are moved into `kept`.
        if (results) results(values);
        if (kept) *kept = std::move(values);
    }
    lua_settop(L, handler - 1);
    return true;
}

// An empty optional means the state is closed or closing, the name is no function, or the call
// failed. A function that returns nothing gives an empty vector instead. `quietWhenMissing`
// silences only the message about a missing function, not errors raised while it runs.
std::optional<std::vector<LuaValue>> CallPath(const std::shared_ptr<StateCore>& core, std::string_view dottedName,
                                              std::span<const LuaValue> args, bool quietWhenMissing) {
    lua_State* L = core->L;
    if (!L || core->closePending) return std::nullopt;
    const ActiveCall call(core);  // from here on the LuaState may die inside the call
    // The push functions do not make room themselves, so space for the arguments and the call's
    // own entries is reserved beforehand.
    if (!lua_checkstack(L, static_cast<int>(args.size()) + 4)) {
        LogLuaError(dottedName, "too many arguments");
        return std::nullopt;
    }
    // Not always 0: a nested call starts above the values of the one around it and must put the
    // stack back to exactly this height.
    const int base = lua_gettop(L);
    lua_pushcfunction(L, MessageHandler);
    PushPath(L, dottedName);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, base);
        if (!quietWhenMissing) LogLuaError(dottedName, "not a function");
        return std::nullopt;
    }
    std::vector<LuaValue> results;
    // Passes the share held by `call` and not the `core` parameter, which may refer to a member of
    // a LuaState that is destroyed during the call.
    if (!CallOnStack(call.core(), base + 1, dottedName, nullptr, args, {}, &results)) return std::nullopt;
    return results;
}

}  // namespace

// Owns one registry entry that keeps a Lua function alive; LuaFunction holds it through a shared
// pointer.
struct FunctionRef {
    std::shared_ptr<StateCore> core;
    std::uint64_t generation = 0;
    int ref = LUA_NOREF;
    std::string name;
    ~FunctionRef() {
        // After a close the registry is gone along with its entries, so there is nothing to
        // release. The share of the core is what makes this test possible after the LuaState
        // itself has been destroyed.
        if (core && core->L && core->generation == generation) luaL_unref(core->L, LUA_REGISTRYINDEX, ref);
    }
};

// False for an empty LuaFunction, and from the moment a close is requested, even if the state is
// still running a call.
bool LuaFunction::IsValid() const {
    return ref_ && ref_->core && ref_->core->L && !ref_->core->closePending &&
           ref_->core->generation == ref_->generation;
}

// States are numbered from 1, so 0 is free to mean "no function".
std::uint64_t LuaFunction::generation() const { return ref_ ? ref_->generation : 0; }

bool LuaFunction::Call(std::span<const LuaValue> args, const ResultReader& results) const {
    return Invoke(nullptr, args, results);
}

bool LuaFunction::Call(std::string_view head, std::span<const LuaValue> args, const ResultReader& results) const {
    return Invoke(&head, args, results);
}

bool LuaFunction::Invoke(const std::string_view* head, std::span<const LuaValue> args,
                         const ResultReader& results) const {
    // An invalid function gives false without a log entry, unlike an error raised by the script.
    if (!IsValid()) return false;
    // Holds the core for the whole call, since the script may end the state or cause its owner to
    // be destroyed.
    const ActiveCall call(ref_->core);
    lua_State* L = ref_->core->L;
    if (!lua_checkstack(L, static_cast<int>(args.size()) + 4)) {
        LogLuaError(ref_->name, "too many arguments");
        return false;
    }
    lua_pushcfunction(L, MessageHandler);
    const int handler = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_->ref);
    return CallOnStack(call.core(), handler, ref_->name, head, args, results, nullptr);
}

LuaFunction CallContext::ToFunction(int param) const {
    lua_State* L = static_cast<lua_State*>(L_);
    if (lua_type(L, IndexOf(param)) != LUA_TFUNCTION) Fail(param, "function expected");
    auto ref = std::make_shared<FunctionRef>();
    ref->core = core_->shared_from_this();
    ref->generation = core_->generation;
    ref->name = *name_ + " callback";
    // Only the copy is consumed by luaL_ref, so the argument stays readable at its index. The
    // registry is shared by all coroutines, so the function can later be called on the main state
    // even if it was passed from a coroutine.
    lua_pushvalue(L, IndexOf(param));
    ref->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    LuaFunction function;
    function.ref_ = std::move(ref);
    return function;
}

Module LuaState::ExportModule(std::string_view name) { return Module(core_, std::string(name)); }

void LuaState::ReleaseObject(const void* object) {
    const auto [first, last] = core_->slotsByObject.equal_range(object);
    // The indices are collected first so that the loop does not depend on map iterators while
    // RetireSlot runs. An object without slots leaves the list empty and nothing happens.
    std::vector<std::uint32_t> indices;
    for (auto it = first; it != last; ++it) indices.push_back(it->second);
    for (const std::uint32_t index : indices) core_->RetireSlot(index);
}

bool LuaState::IsOpen() const { return core_->L != nullptr && !core_->closePending; }

std::uint64_t LuaState::generation() const { return core_->generation; }

bool LuaState::DoString(std::string_view code, std::string_view chunkName) {
    lua_State* L = core_->L;
    if (!L || core_->closePending) return false;
    const ActiveCall call(core_);  // from here on `this` may die inside the call
    const std::string name(chunkName);
    lua_pushcfunction(L, MessageHandler);
    const int handler = lua_gettop(L);
    // Loading and running share the error path below, as both leave one message on the stack. A
    // syntax error carries no traceback, because the handler takes part only in lua_pcall.
    int status = luaL_loadbufferx(L, code.data(), code.size(), name.c_str(), "t");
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
    return CallPath(core_, dottedName, args, false);
}

std::optional<std::vector<LuaValue>> LuaState::CallIfExists(std::string_view dottedName,
                                                            std::span<const LuaValue> args) {
    return CallPath(core_, dottedName, args, true);
}

// The reference is to the function found now; assigning another one to that name later does not
// change it. A missing name is not logged.
std::optional<LuaFunction> LuaState::GetFunction(std::string_view dottedName) const {
    lua_State* L = core_->L;
    if (!L) return std::nullopt;
    PushPath(L, dottedName);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return std::nullopt;
    }
    auto ref = std::make_shared<FunctionRef>();
    ref->core = core_;
    ref->generation = core_->generation;
    ref->name = std::string(dottedName);
    ref->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    LuaFunction function;
    function.ref_ = std::move(ref);
    return function;
}

// Goes through the script-side `require`, so a module already loaded is not run again, and errors
// are logged by Call. Only the first result, the module's value, is handed back.
std::optional<LuaValue> LuaState::Require(std::string_view moduleName) {
    const LuaValue args[] = {LuaValue(std::string(moduleName))};
    auto results = Call("require", args);
    if (!results) return std::nullopt;
    return results->empty() ? LuaValue() : results->front();
}

void LuaState::AddSearchBundle(std::string name, std::shared_ptr<Host::AssetBundle> bundle) {
    if (!core_->L || !bundle) return;
    // Order is priority: FindScript asks the bundles in the order they were added.
    core_->searchBundles.emplace_back(std::move(name), std::move(bundle));
}

std::vector<std::string> LuaState::SearchBundleNames() const {
    std::vector<std::string> names;
    for (const auto& entry : core_->searchBundles) names.push_back(entry.first);
    return names;
}

void LuaState::SetInstructionLimit(std::int64_t instructions) {
    if (!core_->L) return;
    core_->instructionLimit = instructions > 0 ? instructions : 0;
    // Takes effect at once, even during a call, which then goes on with a full new budget.
    core_->instructionsLeft = core_->instructionLimit;
    if (core_->instructionLimit > 0)
        lua_sethook(core_->L, CountHook, LUA_MASKCOUNT, kHookStep);
    else
        lua_sethook(core_->L, nullptr, 0, 0);
}

// Checked only when a block grows. A limit below the current use frees nothing by itself, but
// further growth fails until enough has been collected.
void LuaState::SetMemoryLimit(std::size_t bytes) { core_->memoryLimit = bytes; }

std::size_t LuaState::memoryUsed() const { return core_->memoryUsed; }
std::size_t LuaState::memoryLimit() const { return core_->memoryLimit; }
std::uint64_t LuaState::heapAllocations() const { return core_->blocksGrown; }

LuaValue LuaState::GetValue(std::string_view dottedPath) const {
    lua_State* L = core_->L;
    if (!L) return LuaValue();
    PushPath(L, dottedPath);
    // Converted before the pop; a table stays valid afterwards through its registry entry. A
    // missing path and a nil value look the same to the caller.
    LuaValue value = ToValue(core_, -1);
    lua_pop(L, 1);
    return value;
}

std::optional<LuaTable> LuaState::GetTable(std::string_view dottedPath) const {
    LuaValue value = GetValue(dottedPath);
    if (value.type() != LuaValue::Type::Table) return std::nullopt;
    return value.AsTable();
}

// Compiles the text in a short-lived state of its own, without libraries, and does not run it.
// `error` may be null and is written only on failure.
bool CheckSyntax(std::string_view code, std::string_view chunkName, std::string* error) {
    lua_State* L = luaL_newstate();
    if (!L) {
        if (error) *error = "no memory for a Lua state";
        return false;
    }
    const std::string name = "@" + std::string(chunkName);
    const bool ok = luaL_loadbufferx(L, code.data(), code.size(), name.c_str(), "t") == LUA_OK;
    // The message belongs to the state, so it is copied before lua_close.
    if (!ok && error) *error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error";
    lua_close(L);
    return ok;
}

}  // namespace LuaBind
