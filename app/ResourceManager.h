#pragma once
// Everything that is not a table, by resource type and name: bundle paths, synchronous loads,
// the queue that starts at most two bundle loads per frame (common loads first), completions,
// load counts and the unloads they allow. Owned by the game instance. Main thread only.
#include "app/AssetManager.h"
#include "app/ResDefine.h"
#include "host/Object.h"

#include <any>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace Host {
class GameObject;
}

namespace Engine {

struct AssetLoader;
// Bundle and object are null for a failure. The bundle info is valid during the call.
using LoadDelegate = std::function<void(AssetLoader&, AssetBundleInfo*, const std::shared_ptr<Host::Asset>&)>;

// One request.
struct AssetLoader {
    std::uint8_t nType = MODEL_LOAD_TYPE_INVALID;
    std::string strAssetName;
    std::string strAssetBundle;
    LoadDelegate onComplete;
    // A completion bound to an object runs only while that object lives.
    bool bHaveTargetByOnComplete = false;
    Host::Ref<Host::Object> target;
    std::any param;
    int nLoadIndex = 0;
};

enum MODEL_LOAD_STATE { STATE_LOADCOMMON = 0, STATE_LOADNORMAL = 1 };
enum ASYNC_LOAD_STATE { STATE_INIT = 0, STATE_LOADING = 1, STATE_LOADBUNDLEDONE = 2, STATE_LOADED = 3 };

// One queued bundle and the requests waiting for it, in arrival order.
struct AsyncModelLoad {
    std::string strAssetBundle;
    ASYNC_LOAD_STATE nState = STATE_INIT;
    std::vector<std::shared_ptr<AssetLoader>> lstLoad;
};

class ResourceManager {
public:
    static constexpr int MAX_LOAD_AMOUNT = 2;
    // The manager published by Init; null before.
    static inline ResourceManager* Instance = nullptr;

    ResourceManager() = default;
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    void Init();
    // Creates the model and UI asset managers and loads their manifests.
    void InitManifest();
    void LoadCommonRes();
    void LoadAssetBundleByTick();
    void UnLoadAssetBundleByTick();
    void Cleanup(bool bReleaseCommonRes);
    void Dispose();

    static std::string GetAssetBundleName(std::uint8_t nType, std::string_view name);
    static std::string GetUIAssetBundleName(std::uint8_t nType, std::string_view name);
    static std::string GetRealAssetName(std::string_view name);

    // `target`, when given, binds the completion to that object's life.
    std::shared_ptr<AssetLoader> AsyncLoadModel(std::uint8_t nType, const std::string& strAssetBundle, std::any param,
                                                LoadDelegate onComplete, const std::string& strAssetName = "",
                                                int nLoadIndex = 0, bool priority = false, bool commonres = false,
                                                Host::Object* target = nullptr);
    std::shared_ptr<AssetLoader> AsyncLoadBundle(const std::string& strAssetBundle, std::any param,
                                                 LoadDelegate onComplete, int nLoadIndex = 0, bool priority = false,
                                                 bool commonres = false, Host::Object* target = nullptr);
    std::shared_ptr<Host::Asset> SyncLoadModel(std::uint8_t nType, const std::string& name);
    // The class mapped by ResDefine::GetActorResType. The asset lives while its bundle is loaded.
    virtual Host::Object* SyncLoadModel(std::type_index assetClass, const std::string& name);
    std::shared_ptr<Host::Asset> GetModelSync(std::uint8_t nType, const std::string& name);
    // The bundle leaves the cache with its dependencies: the caller owns it.
    std::shared_ptr<AssetBundleInfo> SyncLoadBundleUI(std::uint8_t nType, const std::string& name);

    // One more pending unload of the bundle path.
    void ClearModel(const std::string& strAssetBundle);
    void UnloadUnused(std::function<void(float)> callback);

    MODEL_LOAD_STATE state() const { return state_; }
    bool commonLoaded() const { return commonLoaded_; }
    AssetManager* modelAssetManager() const { return modelManager_.get(); }
    AssetManager* uiAssetManager() const { return uiManager_.get(); }
    Host::Behaviour* host() const { return host_.Get(); }
    int PendingUnloads() const;
    int LoadCount(const std::string& bundle, bool common = false) const;
    std::size_t ActiveCount() const { return active_.size(); }
    const std::list<std::shared_ptr<AsyncModelLoad>>& activeQueue() const { return active_; }
    std::size_t WaitingCount() const { return waiting_.size(); }
    int CleanupCount() const { return cleanups_; }
    // Ends common loading (the shader manager calls it when the shader bundle is in).
    void OnCommonResLoaded();

private:
    void AddAsyncModelLoad(std::shared_ptr<AssetLoader> request, bool priority, bool commonres);
    void OnAsyncLoadBundleByLoaderDone(const std::shared_ptr<AssetBundleInfo>& info,
                                       const std::shared_ptr<AsyncModelLoad>& entry);
    void AsyncLoadBundleNameByLoader(const std::shared_ptr<AsyncModelLoad>& entry,
                                     const std::shared_ptr<AssetBundleInfo>& info);
    void Complete(AssetLoader& request, AssetBundleInfo* info, const std::shared_ptr<Host::Asset>& asset);
    void Leave(const std::shared_ptr<AsyncModelLoad>& entry);
    std::map<std::string, int>& Counts() { return state_ == STATE_LOADCOMMON ? commonCounts_ : normalCounts_; }

    Host::Ref<Host::Behaviour> host_;
    std::unique_ptr<AssetManager> modelManager_;
    std::unique_ptr<AssetManager> uiManager_;
    MODEL_LOAD_STATE state_ = STATE_LOADCOMMON;
    bool commonLoaded_ = false;
    std::list<std::shared_ptr<AsyncModelLoad>> active_;
    std::list<std::shared_ptr<AsyncModelLoad>> waiting_;
    std::map<std::string, int> commonCounts_;
    std::map<std::string, int> normalCounts_;
    std::map<std::string, int> pendingUnloads_;
    std::map<std::string, int> scratch_;
    std::map<std::string, std::shared_ptr<Host::Asset>> objectCache_;
    int cleanups_ = 0;
};

}  // namespace Engine
