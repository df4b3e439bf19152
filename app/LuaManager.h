#pragma once
// The running Lua client of the UI: its state (made with the exported classes bound), the loading
// of the script bundles into it, and the launch that starts the scripts. One state per UI start:
// a restart disposes the manager, which closes the state, and the next start makes a new one.
#include "lua/LuaState.h"
#include "util/Delegate.h"
#include "util/TSingleton.h"

#include <memory>
#include <string>

namespace UI {

// Where the scripts come from: the bundle folder by pointer width, under the packaged or installed
// resource root.
struct LuaConst {
    static constexpr const char* osDir = "android";
    // "android/lua64/" and its manifest "android/lua64/lua64" (lua32 for 32-bit processes).
    static std::string ScriptFolder(int pointerBits);
    static std::string ManifestPath(int pointerBits);
};

class LuaManager : public Util::TSingleton<LuaManager> {
public:
    void Init() override;
    void Dispose() override;

    // The state; null after Dispose. Owned here.
    LuaBind::LuaState* lua() const { return lua_.get(); }
    // The state of the running manager, or null: readers of Lua tables never make a manager.
    static LuaBind::LuaState* Lua();

    // Loads the script bundles, then launches. A failure runs OnLoadFailed instead.
    void StartLoading();
    // Starts the scripts: the per-frame looper, `require "Main"`, "Main.Init", then the launch
    // callbacks once, in the order they were added.
    void Launch();
    bool launched() const { return launched_; }
    // The looper: "UpdateBeat.Dispatch" with the frame's seconds, once launched.
    void Update(float deltaTime);

    Util::MulticastDelegate<void()> OnLaunched;
    Util::MulticastDelegate<void()> OnLoadFailed;
    // The process's pointer width; tests choose the other folder through it.
    static inline int pointerBits = static_cast<int>(sizeof(void*) * 8);

private:
    std::unique_ptr<LuaBind::LuaState> lua_;
    bool launched_ = false;
    bool looperFailed_ = false;
};

// Loads the manifest of the script folder and every bundle it lists into the state's searcher;
// the installed copy of each file wins over the packaged one.
class LuaAssetBundleLoader {
public:
    // Bundles still to load.
    int m_bundleCount = 0;
    // Run once, when every listed bundle is registered (at once for a manifest listing none).
    Util::MulticastDelegate<void()> OnBundleLoaded;
    // Run once when the manifest or a listed bundle cannot be loaded.
    Util::MulticastDelegate<void()> OnLoadFailed;

    void LoadLuaBundles(LuaBind::LuaState& lua, int pointerBits);
};

}  // namespace UI
