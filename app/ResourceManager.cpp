#include "app/ResourceManager.h"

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

void ResourceManager::ClearModel(const std::string& bundleName) { ++pendingUnloads_[bundleName]; }

int ResourceManager::PendingUnloads() const {
    int n = 0;
    for (const auto& [name, count] : pendingUnloads_) n += count;
    return n;
}

}  // namespace Engine
