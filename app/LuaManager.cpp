/*
 * Runs the Lua side of the UI: it creates the state, fills it with script bundles, launches the
 * scripts and ticks them each frame. Init must come first, since StartLoading needs a state; it
 * uses a short-lived LuaAssetBundleLoader whose success callback is Launch. Update does nothing
 * until Launch has set launched_. Callback lists are copied and cleared before they run, so each
 * callback runs once per registration.
 */
#include "app/LuaManager.h"

#include "app/LuaExports.h"
#include "app/VersionManager.h"
#include "engine/EngineLogger.h"
#include "host/AssetBundle.h"

#include <filesystem>

namespace UI {

std::string LuaConst::ScriptFolder(int pointerBits) {
    return std::string(osDir) + (pointerBits >= 64 ? "/lua64/" : "/lua32/");
}

std::string LuaConst::ManifestPath(int pointerBits) {
    return std::string(osDir) + (pointerBits >= 64 ? "/lua64/lua64" : "/lua32/lua32");
}

void LuaManager::Init() {
    lua_ = std::make_unique<LuaBind::LuaState>();
    RegisterEngineExports(*lua_);
}

void LuaManager::Dispose() {
    lua_.reset();  // closes the state: handles and held functions into it turn invalid
    // Resetting the flag lets a later Launch through. The two lists are emptied so that callbacks
    // waiting for this start are not run by another one.
    launched_ = false;
    OnLaunched.Clear();
    OnLoadFailed.Clear();
    Util::TSingleton<LuaManager>::Dispose();
}

LuaBind::LuaState* LuaManager::Lua() { return HasInstance() ? Instance()->lua() : nullptr; }

void LuaManager::StartLoading() {
    if (!lua_) {
        Engine::EngineLogger::LogError("LuaManager: no Lua state to load the scripts into");
        return;
    }
    // The loader and the flag are locals, so this works only because LoadLuaBundles runs its
    // callbacks before it returns. An asynchronous load would leave both the loader and the
    // pointer to `failed` dangling.
    LuaAssetBundleLoader loader;
    loader.OnBundleLoaded.Combine(Act<>(this, &LuaManager::Launch));
    bool failed = false;
    bool* flag = &failed;
    loader.OnLoadFailed.Combine(Act<>::Bind(flag, [flag]() { *flag = true; }));
    loader.LoadLuaBundles(*lua_, pointerBits);
    if (failed && OnLoadFailed) {
        auto callbacks = OnLoadFailed;
        OnLoadFailed.Clear();
        callbacks();
    }
}

void LuaManager::Launch() {
    if (!lua_ || launched_) return;
    // Set before any script runs, so a script or callback that leads back to Launch returns at the
    // test above and "Main.Init" is not called twice.
    launched_ = true;
    looperFailed_ = false;
    lua_->Require("Main");
    lua_->Call("Main.Init");
    // Taken out first: a callback may add more for the next start.
    auto callbacks = OnLaunched;
    OnLaunched.Clear();
    callbacks();
}

void LuaManager::Update(float deltaTime) {
    if (!lua_ || !launched_ || looperFailed_) return;
    const LuaBind::LuaValue args[] = {LuaBind::LuaValue(static_cast<double>(deltaTime))};
    // A looper that fails once would fail every frame: it stops, logged once.
    if (!lua_->Call("UpdateBeat.Dispatch", args)) {
        // Launch clears this flag but returns early while launched_ is set, so the looper stays
        // stopped until the manager has been disposed and launched anew.
        looperFailed_ = true;
        Engine::EngineLogger::LogError("LuaManager: the per-frame looper stopped after an error");
    }
}

namespace {

// Gives null when the file is not found. The caller prints fullPath in its error messages.
std::shared_ptr<Host::AssetBundle> LoadResBundle(const std::string& path, std::string& fullPath) {
    if (!Engine::VersionManager::Instance()->IsResFileExist(path, fullPath, true)) return nullptr;
    return Host::AssetBundle::LoadFromFile(fullPath);
}

}  // namespace

void LuaAssetBundleLoader::LoadLuaBundles(LuaBind::LuaState& lua, int pointerBits) {
    const std::string folder = LuaConst::ScriptFolder(pointerBits);
    const std::string manifestName = LuaConst::ManifestPath(pointerBits);
    auto fail = [this]() {
        Engine::EngineLogger::LogError("OnLoadLuaBundlesFail Fail. ");
        // Both lists are cleared before the copy runs, so one load ends in either success or
        // failure, not both.
        auto callbacks = OnLoadFailed;
        OnLoadFailed.Clear();
        OnBundleLoaded.Clear();
        callbacks();
    };
    std::string manifestPath;
    const std::shared_ptr<Host::AssetBundle> manifestBundle = LoadResBundle(manifestName, manifestPath);
    if (!manifestBundle) {
        Engine::EngineLogger::LogErrorFormat("Load Manifest bundle fail: {0} {1}", manifestName, manifestPath);
        return fail();
    }
    const auto manifest = manifestBundle->LoadAsset<Host::AssetBundleManifest>("AssetBundleManifest");
    if (!manifest) {
        Engine::EngineLogger::LogErrorFormat("Load Manifest fail: {0} {1}", manifestName, manifestPath);
        return fail();
    }
    const std::vector<std::string> names = manifest->GetAllAssetBundles();
    m_bundleCount = static_cast<int>(names.size());
    bool anyFailed = false;
    for (const std::string& name : names) {
        std::string path;
        std::shared_ptr<Host::AssetBundle> bundle = LoadResBundle(folder + name, path);
        if (!bundle) {
            Engine::EngineLogger::LogErrorFormat("Load bundle fail: {0}  {1}", name, path);
            anyFailed = true;
            // The loop goes on after a failure, so one run logs every bundle that is missing. With
            // three listed and one failing, the count ends at 1.
            continue;
        }
        // The search name is the file name without folder and last extension: "ui/main.ab" is
        // registered as "main".
        lua.AddSearchBundle(std::filesystem::path(name).stem().string(), std::move(bundle));
        --m_bundleCount;
    }
    manifestBundle->Unload(true);
    // A failed bundle would leave the count above 0 for ever: it fails the load instead of hanging.
    if (anyFailed) return fail();
    if (m_bundleCount <= 0) {
        auto callbacks = OnBundleLoaded;
        OnBundleLoaded.Clear();
        OnLoadFailed.Clear();
        callbacks();
    }
}

}  // namespace UI
