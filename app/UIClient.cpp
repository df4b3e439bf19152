/*
 * Connects the UI to the running Lua state: it exports one entry point through which scripts run
 * named commands, and it adds UI packages from asset bundles without blocking. UIClientMono hooks
 * the client into the Lua launch, whose callback runs StartUp and records the state's generation.
 * From then until Dispose, lua() gives out that state only while it is still the current one.
 * Commands are created on first use and kept in a static registry, and package requests for the
 * same name share one load.
 */
#include "app/UIClient.h"

#include "app/AssetBundleInfo.h"
#include "app/LuaManager.h"
#include "app/ResDefine.h"
#include "app/ResourceManager.h"
#include "engine/EngineLogger.h"
#include "gui/UIPackage.h"
#include "lua/LuaExport.h"

#include <vector>

namespace UI {

LuaBind::LuaState* UIClient::lua() const {
    LuaBind::LuaState* state = LuaManager::Lua();
    // The generation tells a restarted state from the one taken at StartUp. If 3 was recorded and
    // the running state reports 4, the result is null until StartUp runs again.
    return state && luaInitialised && state->generation() == luaGeneration_ ? state : nullptr;
}

void UIClient::StartUp() {
    LuaBind::LuaState* state = LuaManager::Lua();
    if (!state) {
        Engine::EngineLogger::LogError("UIClient.StartUp: no running Lua client");
        return;
    }
    // The flag and generation are set before StartUpInner, so an override can already use lua().
    luaInitialised = true;
    luaGeneration_ = state->generation();
    state->ExportModule("UI").Class<UIClient>("UIClient").RawFunction("LuaCommand", &UIClient::LuaCommand);
    StartUpInner();
}

void UIClient::Dispose() {
    luaInitialised = false;
    luaGeneration_ = 0;
    LuaCommands.clear();
    // Dropping the pending adds also drops their queued completions, which are then never called.
    pendingAdds_.clear();
}

std::map<std::string, std::function<std::unique_ptr<ILuaCommand>()>>& UIClient::CommandTypes() {
    // Built on the first call, so factories can be registered from static initialisers elsewhere,
    // whatever order those run in.
    static std::map<std::string, std::function<std::unique_ptr<ILuaCommand>()>> types;
    return types;
}

int UIClient::LuaCommand(LuaBind::CallContext& call) {
    const std::string name = call.ToString(0);
    auto found = LuaCommands.find(name);
    if (found == LuaCommands.end()) {
        const std::string className = name + "Command";
        // A script asking for "Foo" gets the factory stored under "Ossiry.UI.FooCommand".
        const auto type = CommandTypes().find("Ossiry.UI." + className);
        if (type == CommandTypes().end()) {
            Engine::EngineLogger::LogErrorFormat("Command type not found {0}", className);
        } else if (std::unique_ptr<ILuaCommand> command = type->second()) {
            // The new command is kept under its short name, so later calls reuse the same object
            // and any state it holds until Dispose. A factory that returns null stores nothing and
            // ends in the error below.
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

// One asynchronous add: the completions waiting for the package's bundle.
struct UIClient::PendingAdd {
    std::vector<std::function<void()>> completions;
};

void UIClient::AddPackageAsyncIfNot(const std::string& name, std::function<void()> onComplete) {
    if (Gui::UIPackage::GetByName(name)) {
        if (onComplete) onComplete();
        return;
    }
    // A second request for a package still loading only queues its completion on the first
    // request's load.
    if (const auto running = pendingAdds_.find(name); running != pendingAdds_.end()) {
        if (onComplete) running->second->completions.push_back(std::move(onComplete));
        return;
    }
    Engine::ResourceManager* resources = Engine::ResourceManager::Instance;
    Engine::AssetManager* manager = resources ? resources->uiAssetManager() : nullptr;
    if (!manager || !manager->MonoHost()) {
        Engine::EngineLogger::LogErrorFormat("AddPackageAsyncIfNot {0}: no UI asset manager", name);
        return;
    }
    auto add = std::make_shared<PendingAdd>();
    if (onComplete) add->completions.push_back(std::move(onComplete));
    // Entered before the load starts, so a bundle that is delivered inside the call still finds
    // its entry to erase.
    pendingAdds_.emplace(name, add);
    // The same bundle as the synchronous add: description and atlas travel in one file.
    const std::string bundleName = Engine::ResourceManager::GetUIAssetBundleName(Engine::MODEL_LOAD_TYPE_UIPANEL, name);
    // The client's table holds the only strong reference: once it forgets the add (Dispose, or the
    // client gone) a late bundle finds nothing and touches nothing.
    const std::weak_ptr<PendingAdd> weak = add;
    manager->LoadAssetBundleAsyn(
        bundleName,
        [this, name, bundleName, weak](const std::shared_ptr<Engine::AssetBundleInfo>& info, const std::any&) {
            const std::shared_ptr<PendingAdd> pending = weak.lock();
            if (!pending) return;
            // Erased before the checks that can fail, so a later request for this name starts a
            // fresh load.
            pendingAdds_.erase(name);
            if (!info || !info->assetBundle) {
                Engine::EngineLogger::LogError("AddPackageAsyncIfNot ab is null:" + name);
                return;
            }
            // A synchronous add may have come first while the bundle loaded.
            if (!Gui::UIPackage::GetByName(name)) {
                std::string error;
                const bool added = Gui::UIPackage::AddPackage(*info->assetBundle, &error) != nullptr;
                Engine::AssetBundleCache::FreeAssetBundle(bundleName);
                if (!added) {
                    Engine::EngineLogger::LogErrorFormat("AddUIPackage(ab) {0} fail! {1}", name, error);
                    return;
                }
            }
            // The local pending pointer keeps this list alive although its table entry is gone,
            // even when a completion disposes the client.
            for (auto& completion : pending->completions) completion();
        });
}

void UIClient::RemovePackage(const std::string& name) { Gui::UIPackage::RemovePackage(name); }

void UIClientMono::StartUp(Act<> success) {
    LuaManager* manager = LuaManager::Instance();
    // Both callbacks are combined before loading starts, so the launch can't come before they are
    // in place.
    if (UIClient::Instance) manager->OnLaunched.Combine(Act<>(UIClient::Instance, &UIClient::StartUp));
    if (success) manager->OnLaunched.Combine(success);
    manager->StartLoading();
}

}  // namespace UI
