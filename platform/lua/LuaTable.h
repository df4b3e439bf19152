#pragma once
// A handle to a Lua table held in the registry of its state. Reads are raw (no metamethods)
// and answer nil / 0 once the state has closed.
#include <cstdint>
#include <memory>
#include <string_view>

namespace LuaBind {

class LuaValue;
struct TableRef;

class LuaTable {
public:
    LuaTable() = default;

    // The handle names a table of a state that is still open.
    bool IsValid() const;
    LuaValue Get(std::string_view key) const;
    LuaValue Get(std::int64_t index) const;
    // The raw length (the array part's border); 0 when invalid.
    std::int64_t Length() const;

private:
    friend class LuaState;
    friend struct TableRef;
    std::shared_ptr<TableRef> ref_;
};

}  // namespace LuaBind
