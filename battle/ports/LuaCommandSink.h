#pragma once
// How battle actors and processors send the Lua UI a command: a name with its arguments, handed to the
// Lua port of the running ports (`RunningPorts().lua`), or dropped while there is none. Main thread only.
#include "battle/ports/BattleScenePorts.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Quor {

class LuaCommandSink {
public:
    static void Call(std::string_view name, const std::vector<LuaArg>& args = {});
};

// A Lua port that keeps every command it receives, in order; CallLuaFuncResult answers `answer`.
class RecordingLuaCommands : public ILuaSink {
public:
    struct Entry {
        std::string name;
        std::vector<LuaArg> args;
    };
    void CallLuaFunc(std::string_view name, const std::vector<LuaArg>& args) override {
        entries.push_back({std::string(name), args});
    }
    void CallLuaFuncResult(std::string_view name, const std::function<void(bool)>& result) override {
        entries.push_back({std::string(name), {}});
        if (result) result(answer);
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
    bool answer = false;
};

}  // namespace Quor
