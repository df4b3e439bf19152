#pragma once
// One loaded bundle and its reference count, shared process-wide through AssetBundleCache.
// Main thread only.
#include "host/AssetBundle.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class AssetBundleInfo {
public:
    AssetBundleInfo(std::string name, std::unique_ptr<Host::AssetBundle> bundle)
        : assetBundle(std::move(bundle)), assetBundleName(std::move(name)) {}

    // Null once the bundle has been unloaded (a holder may keep the info longer).
    std::unique_ptr<Host::AssetBundle> assetBundle;
    std::string assetBundleName;
    int m_referencedCount = 1;
    bool bDoNotRelease = false;
    bool bUnloadAllLoadedObjects = false;
    bool bLog = false;

    int ReferencedCount() const { return m_referencedCount; }
    void Retain();
    // At 0, unless do-not-release, unloads the bundle and takes it out of the cache.
    void Release();
};

// The bundles loaded by every asset manager, by name, and the dependencies recorded per bundle.
class AssetBundleCache {
public:
    static std::shared_ptr<AssetBundleInfo> GetBundleCache(std::string_view name);
    static void SetBundleCache(const std::string& name, std::shared_ptr<AssetBundleInfo> info);
    static void SetDependCache(const std::string& name, std::vector<std::string> names);
    static const std::vector<std::string>* GetDependCache(std::string_view name);
    // Releases the bundle once when cached.
    static void UnloadAssetBundleInternal(std::string_view name);
    // Releases each recorded dependency of the bundle once.
    static void UnloadDependencies(std::string_view name);
    // The bundle and its recorded dependencies leave the cache unreleased; the record stays.
    static void FreeAssetBundle(std::string_view name);
    static void FreeBundle(std::string_view name);
    static std::size_t BundleCount();
    // Forgets everything without unloading (the end of a test or of the process).
    static void Reset();
};

}  // namespace Engine
