#pragma once
// The one way battle code talks to the Lua UI: a command name with its arguments, handed to the target
// set last (the UI bridge), or dropped while none is set. Main thread only.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Quor {

// One argument: an integer, a boolean or an integer array.
using LuaCmdArg = std::variant<int, bool, std::vector<int>>;

class ILuaCommandTarget {
public:
    virtual ~ILuaCommandTarget() = default;
    virtual void OnLuaCommand(std::string_view name, const std::vector<LuaCmdArg>& args) = 0;
};

class LuaCommandSink {
public:
    static void Call(std::string_view name, std::vector<LuaCmdArg> args = {});
    // Not owned; null drops the commands.
    static void SetTarget(ILuaCommandTarget* target);
};

// Keeps every command it receives, in order.
class RecordingLuaCommands : public ILuaCommandTarget {
public:
    struct Entry {
        std::string name;
        std::vector<LuaCmdArg> args;
    };
    void OnLuaCommand(std::string_view name, const std::vector<LuaCmdArg>& args) override {
        entries.push_back({std::string(name), args});
    }
    // The commands of that name, in order.
    std::vector<Entry> Named(std::string_view name) const {
        std::vector<Entry> out;
        for (const auto& e : entries)
            if (e.name == name) out.push_back(e);
        return out;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.name);
        return out;
    }
    std::vector<Entry> entries;
};

}  // namespace Quor
