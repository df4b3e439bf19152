#pragma once
// UI images that are no part of a UI package: one small bundle per image under "android/res",
// read whole (installed copy first), its texture taken out and the bundle unloaded again, with a
// cache of up to 60 textures ranked by how often each was asked for. Owned by the game instance.
// Main thread only.
#include "host/Behaviour.h"
#include "host/Object.h"
#include "host/Texture.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

// What the manager needs of a UI image loader.
class UIGLoaderTarget {
public:
    virtual ~UIGLoaderTarget() = default;
    virtual bool isDisposed() const = 0;
    virtual void SetAutoSize(bool value) = 0;
    // The image, or null for a failure (the loader logs "LoadTexture Fail: " with its url).
    virtual void OnTextureLoaded(std::shared_ptr<Host::Texture2D> texture) = 0;
};

class UIGLoaderManager {
public:
    static constexpr int MAX_UIRESIFNO_CACHE_AMOUNT_NORMAL = 60;
    static inline UIGLoaderManager* Instance = nullptr;

    UIGLoaderManager() = default;
    ~UIGLoaderManager();
    UIGLoaderManager(const UIGLoaderManager&) = delete;
    UIGLoaderManager& operator=(const UIGLoaderManager&) = delete;

    void Init();
    void SyncLoadUIRes(UIGLoaderTarget* loader, const std::string& name, bool bAdjustPixel, bool bFixMode, bool bSave);
    void OnCheckUIResLoad() {}
    void ClearUIResLoad() {}
    void Dispose();
    // Offers a texture to the cache: below the limit it joins; at the limit it takes the place of
    // the first entry asked for less often, or stays out.
    void CheckAndSaveResTexture(const std::string& path, std::shared_ptr<Host::Texture2D> texture);

    int nResCacheLimit = 0;
    bool IsCached(const std::string& path) const;
    std::size_t CacheSize() const { return cache_.size(); }
    int HitCount(const std::string& path) const;
    void AddHit(const std::string& path) { ++hits_[path]; }

private:
    Host::Ref<Host::Behaviour> host_;
    std::vector<std::pair<std::string, std::shared_ptr<Host::Texture2D>>> cache_;  // in insertion order
    std::map<std::string, int> hits_;
};

}  // namespace Engine
