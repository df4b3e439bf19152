/*
 * Turns a UI image's name into a texture and hands it to the loader within the same call, from the
 * cache or else from a bundle read into memory. Requests are counted by path, and those counts
 * decide which textures stay once the cache is full. Init publishes the instance and sets the
 * cache limit; before it the limit is zero and nothing is kept.
 */
#include "app/UIGLoaderManager.h"

#include "app/AssetManager.h"
#include "app/VersionManager.h"
#include "engine/Utils.h"
#include "host/AssetBundle.h"
#include "host/GameObject.h"
#include "util/MainThread.h"

#include <algorithm>

namespace Engine {

UIGLoaderManager::~UIGLoaderManager() {
    // Clears the pointer only if it is still this object, so destroying an older manager leaves a
    // newer one registered.
    if (Instance == this) Instance = nullptr;
}

void UIGLoaderManager::Init() {
    QUOR_ASSERT_MAIN_THREAD("UIGLoaderManager::Init");
    Instance = this;
    nResCacheLimit = MAX_UIRESIFNO_CACHE_AMOUNT_NORMAL;
    if (!host_) {
        Host::GameObject* object = Host::GameObject::Create("UIGLoaderManager");
        Host::GameObject::DontDestroyOnLoad(object);
        host_ = object->AddComponent<LoaderBehaviour>();
    }
}

void UIGLoaderManager::SyncLoadUIRes(UIGLoaderTarget* loader, const std::string& name, bool bAdjustPixel, bool bFixMode,
                                     bool bSave) {
    if (!loader || loader->isDisposed()) return;
    std::string resName;
    std::string resPath;
    Utils::GetResName(name, resName, resPath);
    // Counted before the cache lookup, so cached images keep gaining rank and a newcomer's own
    // request already counts when it is offered to the cache.
    ++hits_[resPath];
    for (const auto& [path, texture] : cache_)
        if (path == resPath) {
            loader->OnTextureLoaded(texture);
            return;
        }
    std::optional<std::string> bytes = VersionManager::Instance()->ReadFileAllBytes(resPath);
    if (!bytes) {
        loader->OnTextureLoaded(nullptr);
        return;
    }
    std::unique_ptr<Host::AssetBundle> bundle = Host::AssetBundle::LoadFromMemory(std::move(*bytes), resPath);
    std::shared_ptr<Host::TextureAsset> asset = bundle ? bundle->LoadAsset<Host::TextureAsset>(resName) : nullptr;
    std::shared_ptr<Host::Texture2D> texture = asset ? asset->texture() : nullptr;
    if (bAdjustPixel) loader->SetAutoSize(true);
    if (bFixMode && texture) texture->filterMode = Host::FilterMode::Point;  // textures always clamp here
    loader->OnTextureLoaded(texture);
    if (bSave && texture) CheckAndSaveResTexture(resPath, texture);
    if (bundle) bundle->Unload(false);
}

void UIGLoaderManager::CheckAndSaveResTexture(const std::string& path, std::shared_ptr<Host::Texture2D> texture) {
    if (IsCached(path)) return;
    if (static_cast<int>(cache_.size()) < nResCacheLimit) {
        cache_.emplace_back(path, std::move(texture));
        return;
    }
    const int newcomer = HitCount(path);
    // Takes the first entry in insertion order with strictly fewer hits, not the lowest: with
    // counts 5, 2, 1 and a newcomer at 3, the entry with 2 goes. Equal counts keep the old entry.
    auto it = std::find_if(cache_.begin(), cache_.end(), [&](const auto& e) { return HitCount(e.first) < newcomer; });
    if (it == cache_.end()) return;
    cache_.erase(it);
    cache_.emplace_back(path, std::move(texture));
}

void UIGLoaderManager::Dispose() {
    cache_.clear();
    hits_.clear();
}

bool UIGLoaderManager::IsCached(const std::string& path) const {
    return std::any_of(cache_.begin(), cache_.end(), [&](const auto& e) { return e.first == path; });
}

int UIGLoaderManager::HitCount(const std::string& path) const {
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

}  // namespace Engine
