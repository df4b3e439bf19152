#pragma once
// The asset-bundle manager the game instance owns and ticks. Bundles themselves come with the
// resource work; this keeps the bookkeeping the frame relies on (pending unloads, clean-up).
#include <map>
#include <string>
#include <typeindex>

namespace Host {
class Object;
}

namespace Engine {

class ResourceManager {
public:
    // The manager published by Init; null before.
    static inline ResourceManager* Instance = nullptr;

    ResourceManager() = default;
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    void Init();
    // Drops pending loads and releases every bundle but the common ones; with true those too.
    void Cleanup(bool bReleaseCommonRes);
    void Dispose();
    void LoadAssetBundleByTick();
    // Works off the unloads counted by ClearModel.
    void UnLoadAssetBundleByTick();
    // An asset of `assetClass` named `name`, loaded now from its bundle; null when it cannot be
    // loaded. The asset belongs to its bundle's loader. No asset bundles exist yet: every load logs
    // "assetBundle bundle is null!  {bundle path}" and answers null.
    virtual Host::Object* SyncLoadModel(std::type_index assetClass, const std::string& name);
    // One more pending unload of `bundleName`.
    void ClearModel(const std::string& bundleName);
    int PendingUnloads() const;
    int CleanupCount() const { return cleanups_; }

private:
    std::map<std::string, int> pendingUnloads_;
    int cleanups_ = 0;
};

}  // namespace Engine
