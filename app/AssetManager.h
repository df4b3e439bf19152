#pragma once
// The bundles of one folder ("android/model/", "android/ui/", "android/sound/"): its manifest,
// loads now or as routines on a host behaviour (with every dependency), asset loads, unloads.
// Main thread only.
#include "app/AssetBundleInfo.h"
#include "host/Behaviour.h"
#include "host/Object.h"

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class AssetManager;

// An empty behaviour on the hidden host objects, so that routines can run on them.
class LoaderBehaviour final : public Host::Behaviour {};

// One asynchronous load of one bundle file; later loads of the same name join it while it loads.
class AssetAsynLoader : public std::enable_shared_from_this<AssetAsynLoader> {
public:
    enum class State { None = 0, Loading = 1, Loaded = 2 };  // Loaded also after a failure

    AssetAsynLoader(AssetManager* manager, std::string name);
    void LoadAsyn();
    State state() const { return state_; }
    const std::string& name() const { return m_assertName; }
    int m_nRetain = 0;

private:
    static Host::Routine Load(std::shared_ptr<AssetAsynLoader> self);

    AssetManager* manager_;
    std::shared_ptr<const bool> managerAlive_;  // false once the manager is gone
    std::string m_assertName;
    State state_ = State::None;
};

class AssetManager {
public:
    using BundleCallback = std::function<void(const std::shared_ptr<AssetBundleInfo>&, const std::any& param)>;
    using AssetCallback = std::function<void(const std::shared_ptr<AssetBundleInfo>&, const std::string& assetName,
                                             const std::shared_ptr<Host::Asset>&, const std::any& param)>;

    // `host` outlives the manager or is destroyed with its routines.
    AssetManager(Host::Behaviour* host, std::string folderPath, std::string manifestName);
    ~AssetManager();
    AssetManager(const AssetManager&) = delete;
    AssetManager& operator=(const AssetManager&) = delete;

    void Init();
    std::shared_ptr<AssetBundleInfo> LoadAssetBundle(const std::string& name, bool bUnloadAllLoadedObjects = false);
    void LoadAssetBundleAsyn(const std::string& name, BundleCallback callback, std::any param = {});
    void LoadAssetBundleNameAsyn(std::shared_ptr<AssetBundleInfo> info, const std::string& assetName,
                                 AssetCallback callback, std::any param = {});
    void LoadAssetBundleInNameAsyn(const std::string& name, const std::string& assetName, AssetCallback callback,
                                   std::any param = {});
    // Releases the bundle once and each of its recorded dependencies once.
    void UnloadAssetBundle(const std::string& name);
    void UnloadUnused(std::function<void(float)> callback);
    void Clear();

    // The bundle file's full path: installed copy first, packaged second; empty for a refused name.
    std::string ResolvePath(const std::string& name) const;
    // Takes a freshly loaded bundle into the cache with this folder's marker and log rules.
    std::shared_ptr<AssetBundleInfo> Register(const std::string& name, std::unique_ptr<Host::AssetBundle> bundle);

    Host::Behaviour* MonoHost() const { return host_.Get(); }
    const std::string& FolderPath() const { return folderPath_; }
    const std::string& ManifestName() const { return manifestName_; }
    const std::shared_ptr<Host::AssetBundleManifest>& Manifest() const { return manifest_; }
    std::string DoNotReleaseTitle;
    bool Log = false;
    int bundleLoadsInProgress() const { return bundleLoads_; }
    int assetLoadsInProgress() const { return assetLoads_; }
    std::size_t loadsInFlight() const { return lstAsyncLoaderLoading.size(); }
    const std::vector<std::shared_ptr<AssetAsynLoader>>& loadersInFlight() const { return lstAsyncLoaderLoading; }
    static bool IsUnloadingUnused();
    const std::shared_ptr<bool>& alive() const { return alive_; }

private:
    std::vector<std::string> Dependencies(const std::string& name) const;
    std::shared_ptr<AssetAsynLoader> JoinOrStart(const std::string& name);
    void FinishLoad(const std::shared_ptr<AssetAsynLoader>& loader);
    Host::Routine LoadBundleRoutine(std::string name, BundleCallback callback, std::any param);
    Host::Routine LoadAssetRoutine(std::shared_ptr<AssetBundleInfo> info, std::string assetName, AssetCallback callback,
                                   std::any param);
    static Host::Routine UnloadUnusedRoutine();

    Host::Ref<Host::Behaviour> host_;
    std::string folderPath_;
    std::string manifestName_;
    std::shared_ptr<Host::AssetBundleManifest> manifest_;
    std::vector<std::shared_ptr<AssetAsynLoader>> lstAsyncLoaderLoading;
    int bundleLoads_ = 0;
    int assetLoads_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Engine
