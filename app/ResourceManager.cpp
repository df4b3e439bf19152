#include "app/ResourceManager.h"

#include "engine/EngineLogger.h"

namespace Engine {

ResourceManager::~ResourceManager() {
    if (Instance == this) Instance = nullptr;
}

void ResourceManager::Init() { Instance = this; }

void ResourceManager::Cleanup(bool /*bReleaseCommonRes*/) {
    ++cleanups_;
    pendingUnloads_.clear();
}

void ResourceManager::Dispose() { Cleanup(true); }

void ResourceManager::LoadAssetBundleByTick() {}

void ResourceManager::UnLoadAssetBundleByTick() { pendingUnloads_.clear(); }

Host::Object* ResourceManager::SyncLoadModel(std::type_index /*assetClass*/, const std::string& name) {
    // Every asset class maps to resource type 0 until the actor classes with types of their own
    // exist, and type 0 keeps its bundles at "{name}.bin".
    std::string bundle;
    bundle.reserve(name.size() + 4);
    for (char c : name) bundle += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    bundle += ".bin";
    EngineLogger::LogErrorFormat("assetBundle bundle is null!  {0}", bundle);
    return nullptr;
}

void ResourceManager::ClearModel(const std::string& bundleName) { ++pendingUnloads_[bundleName]; }

int ResourceManager::PendingUnloads() const {
    int n = 0;
    for (const auto& [name, count] : pendingUnloads_) n += count;
    return n;
}

}  // namespace Engine
