#pragma once
// The script side of the UI: started as the first launch callback of the Lua client, disposed when
// the UI goes (restart clean-up). Lobby messages and pause notices reach Lua only while started.
#include "util/Delegate.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace LuaBind {
class CallContext;
class LuaState;
}  // namespace LuaBind

namespace UI {

// A command a script runs through "UI.UIClient.LuaCommand(name, ...)".
class ILuaCommand {
public:
    virtual ~ILuaCommand() = default;
    virtual const std::string& name() const = 0;
    // Reads its arguments from the call and pushes its results; returns how many it pushed.
    virtual int Action(LuaBind::CallContext& call) = 0;
    virtual void PostProcess() = 0;
};

class UIClient {
public:
    // The client the launch sequence made; null before and after.
    static inline UIClient* Instance = nullptr;

    UIClient() { Instance = this; }
    virtual ~UIClient() {
        if (Instance == this) Instance = nullptr;
    }
    UIClient(const UIClient&) = delete;
    UIClient& operator=(const UIClient&) = delete;

    // Sets the started flag, takes the running Lua state, then StartUpInner.
    void StartUp();
    // Clears the flag and the command registry; the client forgets its Lua state.
    virtual void Dispose();
    virtual void StartUpInner() {}
    virtual void AddPackageIfNot(const std::string& /*name*/) {}
    // The application goes to (true) or comes back from (false) the background.
    virtual void OnApplicationPause(bool /*paused*/) {}

    // "UI.UIClient.LuaCommand": the command named first, from the registry or made by its class
    // name "Ossiry.UI.{name}Command"; logged and no results when there is none.
    static int LuaCommand(LuaBind::CallContext& call);
    // The classes a script command may be made from, by full name.
    static std::map<std::string, std::function<std::unique_ptr<ILuaCommand>()>>& CommandTypes();
    static inline std::map<std::string, std::unique_ptr<ILuaCommand>> LuaCommands;

    bool initialised() const { return luaInitialised; }
    // The state taken at StartUp, while it is still the running one; null otherwise.
    LuaBind::LuaState* lua() const;

protected:
    bool luaInitialised = false;
    std::uint64_t luaGeneration_ = 0;
};

// The start-up sequence's entry into the UI: the client's start first among the launch callbacks,
// then `success`, then the loading of the scripts.
class UIClientMono {
public:
    static void StartUp(Act<> success);
};

}  // namespace UI
