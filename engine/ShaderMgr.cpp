/*
 * Fills a cache of shaders by name from two sources. Precache loads the bundle and its callback
 * registers each shader with the engine's library, caching those accepted. GetShader looks in the
 * cache first, then in that library, and keeps what it finds. Precache and its callback report to
 * the resource manager whether or not the bundle loads, so that common loading can end.
 */
#include "engine/ShaderMgr.h"

#include "app/ResourceManager.h"
#include "engine/EngineLogger.h"
#include "util/MainThread.h"

namespace Engine {

std::optional<Host::ShaderSource> ShaderMgr::Find(std::string_view name) { return Instance()->GetShader(name); }

void ShaderMgr::Precache() {
    ResourceManager* resources = ResourceManager::Instance;
    if (!resources) return;
    if (loaded_) {
        resources->OnCommonResLoaded();
        return;
    }
    resources->AsyncLoadBundle(
        std::string(abPath), {},
        [this](AssetLoader&, AssetBundleInfo* info, const std::shared_ptr<Host::Asset>&) {
            // Fetched again, since the manager may have changed between the request and this
            // callback.
            ResourceManager* rm = ResourceManager::Instance;
            if (info && info->assetBundle) {
                for (const auto& asset : info->assetBundle->LoadAllAssets(Host::AssetType::Shader)) {
                    const auto& source = static_cast<const Host::ShaderAsset&>(*asset).source();
                    // Materials find their shaders by name through the engine's library. A program
                    // the device cannot build is refused there (logged) and the working one stays.
                    if (Host::ShaderLibrary::Register(source)) shaders_.insert_or_assign(source.name, source);
                }
                bundle_ = AssetBundleCache::GetBundleCache(info->assetBundleName);
                // Marks the cached bundle to be kept until Forget takes the mark off.
                if (bundle_) bundle_->bDoNotRelease = true;
                loaded_ = true;
            } else {
                // Without shaders the game still starts: common loading must not wait forever.
                EngineLogger::LogErrorFormat("Shader bundle not loaded: {0}", abPath);
            }
            if (rm) rm->OnCommonResLoaded();
        },
        0, true, true);
}

// Leaves shaders_ as it is, so names already cached still resolve. The next Precache loads the
// bundle again.
void ShaderMgr::Forget() {
    // Has to precede the reset, which gives up the pointer.
    if (bundle_) bundle_->bDoNotRelease = false;
    bundle_.reset();
    loaded_ = false;
}

std::optional<Host::ShaderSource> ShaderMgr::GetShader(std::string_view name) {
    QUOR_ASSERT_MAIN_THREAD("ShaderMgr::GetShader");
    if (auto it = shaders_.find(name); it != shaders_.end()) return it->second;
    std::optional<Host::ShaderSource> found = Host::ShaderLibrary::Find(name);
    if (!found) {
        EngineLogger::LogErrorFormat("Shader Not Find,Name:{0}", name);
        return std::nullopt;
    }
    // Stored under the shader's own name; a request by a different name goes to the library again.
    shaders_.insert_or_assign(found->name, *found);
    return found;
}

}  // namespace Engine
