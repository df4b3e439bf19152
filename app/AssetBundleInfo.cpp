/*
 * Counts the references on loaded bundles and keeps the process-wide tables that find them by
 * name. A new info starts with one reference; Retain adds one and Release gives one back, and the
 * Release that reaches zero unloads the host bundle and erases the table entry. Dependency lists
 * sit in a second table, which releasing or freeing a bundle does not touch.
 */
#include "app/AssetBundleInfo.h"

#include "engine/EngineLogger.h"
#include "util/MainThread.h"

namespace Engine {
namespace {

struct Cache {
    // The std::less<> comparator lets find take a string_view without building a std::string for
    // the lookup.
    std::map<std::string, std::shared_ptr<AssetBundleInfo>, std::less<>> bundles;
    std::map<std::string, std::vector<std::string>, std::less<>> dependencies;
};
Cache& TheCache() {
    static Cache cache;
    return cache;
}

}  // namespace

void AssetBundleInfo::Retain() {
    QUOR_ASSERT_MAIN_THREAD("AssetBundleInfo::Retain");
    ++m_referencedCount;
    if (bLog) EngineLogger::LogError("LoadBundle " + assetBundleName);
}

void AssetBundleInfo::Release() {
    QUOR_ASSERT_MAIN_THREAD("AssetBundleInfo::Release");
    --m_referencedCount;
    if (bLog) EngineLogger::Log("UnLoadBundle " + assetBundleName);
    // A do-not-release bundle that reaches 0 stays loaded and cached, so a later Retain simply
    // takes it from 0 to 1.
    if (m_referencedCount != 0 || bDoNotRelease) return;
    if (bLog)
        EngineLogger::Log("ReleaseBundle " + assetBundleName + " " + (bUnloadAllLoadedObjects ? "True" : "False"));
    if (assetBundle) assetBundle->Unload(bUnloadAllLoadedObjects);
    assetBundle.reset();
    // Only when the cache still holds this info: a freed bundle with the same name may have replaced it.
    auto& bundles = TheCache().bundles;
    // The erase may drop the last shared_ptr and destroy this object, so it comes last and no
    // member is used after it.
    if (auto it = bundles.find(assetBundleName); it != bundles.end() && it->second.get() == this) bundles.erase(it);
}

std::shared_ptr<AssetBundleInfo> AssetBundleCache::GetBundleCache(std::string_view name) {
    auto& bundles = TheCache().bundles;
    auto it = bundles.find(name);
    return it == bundles.end() ? nullptr : it->second;
}

void AssetBundleCache::SetBundleCache(const std::string& name, std::shared_ptr<AssetBundleInfo> info) {
    TheCache().bundles.insert_or_assign(name, std::move(info));
}

void AssetBundleCache::SetDependCache(const std::string& name, std::vector<std::string> names) {
    TheCache().dependencies.insert_or_assign(name, std::move(names));
}

const std::vector<std::string>* AssetBundleCache::GetDependCache(std::string_view name) {
    auto& deps = TheCache().dependencies;
    auto it = deps.find(name);
    // The pointer leads into the table itself. Adding other names leaves it valid, but setting
    // this name again changes the list behind it and Reset ends it.
    return it == deps.end() ? nullptr : &it->second;
}

void AssetBundleCache::UnloadAssetBundleInternal(std::string_view name) {
    // A local reference: Release may take the info out of the cache.
    if (std::shared_ptr<AssetBundleInfo> info = GetBundleCache(name)) info->Release();
}

void AssetBundleCache::UnloadDependencies(std::string_view name) {
    if (const std::vector<std::string>* deps = GetDependCache(name)) {
        const std::vector<std::string> copy = *deps;
        for (const std::string& dep : copy) UnloadAssetBundleInternal(dep);
    }
}

void AssetBundleCache::FreeAssetBundle(std::string_view name) {
    if (const std::vector<std::string>* deps = GetDependCache(name))
        for (const std::string& dep : *deps) FreeBundle(dep);
    FreeBundle(name);
}

void AssetBundleCache::FreeBundle(std::string_view name) {
    auto& bundles = TheCache().bundles;
    // Only the table's shared_ptr goes. Someone who still holds the info keeps it and its bundle,
    // with the count unchanged.
    if (auto it = bundles.find(name); it != bundles.end()) bundles.erase(it);
}

std::size_t AssetBundleCache::BundleCount() { return TheCache().bundles.size(); }

void AssetBundleCache::Reset() {
    TheCache().bundles.clear();
    TheCache().dependencies.clear();
}

}  // namespace Engine
