#pragma once
// The Lua state of the process with protected calls by dotted name and reads by dotted path.
// A Lua error never leaves these calls: it is logged and the call answers nothing.
//
// Scripts arrive by hot update, so the state gives them no process or native-module access
// (no os.execute, os.exit, io.popen, package.loadlib, C searchers, loadfile or dofile; load takes
// text chunks only), caps the memory they may hold and the instructions one call may run, and
// `require` finds modules only in the script bundles added with AddSearchBundle.
#include "lua/LuaExport.h"
#include "lua/LuaTable.h"
#include "lua/LuaValue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Host {
class AssetBundle;
}

namespace LuaBind {

struct StateCore;
struct FunctionRef;

// Reads the results of a call while they are on the stack.
using ResultReader = std::function<void(std::span<const LuaValue>)>;

// A Lua function held by C++. It belongs to the state it was taken from: once that state closed
// (a restart closes it) every call does nothing and answers false, even when a new state runs.
class LuaFunction {
public:
    LuaFunction() = default;

    bool IsValid() const;
    // A protected call with `head` (when not null) and then `args`; false (the error logged) when it
    // fails or the state is gone. `results`, when given, reads the results.
    bool Call(std::span<const LuaValue> args = {}, const ResultReader& results = {}) const;
    bool Call(std::string_view head, std::span<const LuaValue> args, const ResultReader& results = {}) const;
    std::uint64_t generation() const;

private:
    friend class LuaState;
    friend class CallContext;
    bool Invoke(const std::string_view* head, std::span<const LuaValue> args, const ResultReader& results) const;
    std::shared_ptr<FunctionRef> ref_;
};

class LuaState {
public:
    // Instructions one call from C++ may run before it is aborted with a Lua error: a UI handler that
    // never returns must not hang the program.
    static constexpr std::int64_t kDefaultInstructionLimit = 200'000'000;
    // Bytes the scripts may hold.
    static constexpr std::size_t kDefaultMemoryLimit = std::size_t{512} << 20;

    LuaState();  // a fresh state with the libraries a UI needs and the "json" module
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // Runs a chunk of code; false (logged) on a syntax or run-time error.
    bool DoString(std::string_view code, std::string_view chunkName = "chunk");

    // Calls the function at the dotted path ("GuideMgr.findGuideTable") with the arguments, in
    // protected mode; all its results, or nothing (logged) when it is missing or fails.
    std::optional<std::vector<LuaValue>> Call(std::string_view dottedName, std::span<const LuaValue> args = {});
    // The same for an optional function: nothing, silently, when there is none at that path.
    std::optional<std::vector<LuaValue>> CallIfExists(std::string_view dottedName, std::span<const LuaValue> args = {});
    // The function at the dotted path, held; nothing when there is none.
    std::optional<LuaFunction> GetFunction(std::string_view dottedName) const;

    // The value at the dotted path from the globals ("LoginController.serverValues"); nil when
    // any step is missing or not a table.
    LuaValue GetValue(std::string_view dottedPath) const;
    // The table at the dotted path, or nothing.
    std::optional<LuaTable> GetTable(std::string_view dottedPath) const;

    // `require(name)`: the module's value, or nothing (logged) when it is not found or fails.
    std::optional<LuaValue> Require(std::string_view moduleName);
    // A bundle of scripts `require` searches, after those added before. Module "a.b" is the text
    // asset "a/b.lua"; its errors name that file and line. The state owns the bundle until it closes.
    void AddSearchBundle(std::string name, std::shared_ptr<Host::AssetBundle> bundle);
    std::vector<std::string> SearchBundleNames() const;

    // 0 removes the limit.
    void SetInstructionLimit(std::int64_t instructions);
    void SetMemoryLimit(std::size_t bytes);
    std::size_t memoryUsed() const;
    std::size_t memoryLimit() const;  // 0 for none
    // Calls to the state's allocator that took a new block or grew one, since the state was made.
    std::uint64_t heapAllocations() const;

    // The module of that name (a global table, made when missing) in which to export classes.
    Module ExportModule(std::string_view name);
    // The object is going away: the handles Lua holds of it fail from now on.
    void ReleaseObject(const void* object);

    // Closes the state; later calls do nothing and handles into it turn invalid. Asked from inside a
    // call into Lua (destroying the LuaState included), it closes when that call has returned.
    void Close();
    bool IsOpen() const;
    // Unique per state in the process.
    std::uint64_t generation() const;

private:
    std::shared_ptr<StateCore> core_;
};

// Checks that `code` compiles as a Lua text chunk; false with Lua's message (chunk name and line).
bool CheckSyntax(std::string_view code, std::string_view chunkName, std::string* error);

}  // namespace LuaBind
