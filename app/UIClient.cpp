#include "app/UIClient.h"

#include "app/LuaManager.h"
#include "engine/EngineLogger.h"
#include "lua/LuaExport.h"

namespace UI {

LuaBind::LuaState* UIClient::lua() const {
    LuaBind::LuaState* state = LuaManager::Lua();
    return state && luaInitialised && state->generation() == luaGeneration_ ? state : nullptr;
}

void UIClient::StartUp() {
    LuaBind::LuaState* state = LuaManager::Lua();
    if (!state) {
        Engine::EngineLogger::LogError("UIClient.StartUp: no running Lua client");
        return;
    }
    luaInitialised = true;
    luaGeneration_ = state->generation();
    state->ExportModule("UI").Class<UIClient>("UIClient").RawFunction("LuaCommand", &UIClient::LuaCommand);
    StartUpInner();
}

void UIClient::Dispose() {
    luaInitialised = false;
    luaGeneration_ = 0;
    LuaCommands.clear();
}

std::map<std::string, std::function<std::unique_ptr<ILuaCommand>()>>& UIClient::CommandTypes() {
    static std::map<std::string, std::function<std::unique_ptr<ILuaCommand>()>> types;
    return types;
}

int UIClient::LuaCommand(LuaBind::CallContext& call) {
    const std::string name = call.ToString(0);
    auto found = LuaCommands.find(name);
    if (found == LuaCommands.end()) {
        const std::string className = name + "Command";
        const auto type = CommandTypes().find("Ossiry.UI." + className);
        if (type == CommandTypes().end()) {
            Engine::EngineLogger::LogErrorFormat("Command type not found {0}", className);
        } else if (std::unique_ptr<ILuaCommand> command = type->second()) {
            found = LuaCommands.emplace(name, std::move(command)).first;
        }
    }
    if (found == LuaCommands.end()) {
        Engine::EngineLogger::LogError("command never registered:" + name);
        return 0;
    }
    const int pushed = found->second->Action(call);
    found->second->PostProcess();
    return pushed;
}

void UIClientMono::StartUp(Act<> success) {
    LuaManager* manager = LuaManager::Instance();
    if (UIClient::Instance) manager->OnLaunched.Combine(Act<>(UIClient::Instance, &UIClient::StartUp));
    if (success) manager->OnLaunched.Combine(success);
    manager->StartLoading();
}

}  // namespace UI
