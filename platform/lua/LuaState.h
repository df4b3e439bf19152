#pragma once
// The Lua state of the process with protected calls by dotted name and reads by dotted path.
// A Lua error never leaves these calls: it is logged and the call answers nothing.
#include "lua/LuaExport.h"
#include "lua/LuaTable.h"
#include "lua/LuaValue.h"

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace LuaBind {

struct StateCore;

class LuaState {
public:
    LuaState();  // a fresh state with the standard libraries
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // Runs a chunk of code; false (logged) on a syntax or run-time error.
    bool DoString(std::string_view code, std::string_view chunkName = "chunk");

    // Calls the function at the dotted path ("GuideMgr.findGuideTable") with the arguments, in
    // protected mode; all its results, or nothing (logged) when it is missing or fails.
    std::optional<std::vector<LuaValue>> Call(std::string_view dottedName, std::span<const LuaValue> args = {});

    // The value at the dotted path from the globals ("LoginController.serverValues"); nil when
    // any step is missing or not a table.
    LuaValue GetValue(std::string_view dottedPath) const;
    // The table at the dotted path, or nothing.
    std::optional<LuaTable> GetTable(std::string_view dottedPath) const;

    // The module of that name (a global table, made when missing) in which to export classes.
    Module ExportModule(std::string_view name);
    // The object is going away: the handles Lua holds of it fail from now on.
    void ReleaseObject(const void* object);

    // Closes the state; later calls do nothing and handles into it turn invalid. Asked from inside a
    // call into Lua (destroying the LuaState included), it closes when that call has returned.
    void Close();
    bool IsOpen() const;

private:
    std::shared_ptr<StateCore> core_;
};

}  // namespace LuaBind
