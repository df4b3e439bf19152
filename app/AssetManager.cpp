/*
 * Loads the asset bundles of one folder, at once or over several frames, and counts each load in
 * the shared bundle cache. For a bundle not yet cached, both ways take the dependency list from
 * the manifest read by Init, record it, load the dependencies and then the bundle itself.
 * Asynchronous loads pass through a list of loaders, where a second request for a name joins the
 * running one. The manager may be destroyed while a routine waits, so routines test a shared alive
 * flag before they use its members again.
 */
#include "app/AssetManager.h"

#include "app/VersionManager.h"
#include "engine/EngineLogger.h"
#include "util/MainThread.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace Engine {
namespace {

// The release of idle assets running now (0: none), and its callback.
std::uint64_t g_runningRelease = 0;
// Ids are counted up before use and so start at 1, which leaves 0 free to mean that no release is
// running.
std::uint64_t g_lastRelease = 0;
// Holds the callback from UnloadUnused until the routine's end. UnloadUnused does not store a new
// one while a release is marked as running.
std::function<void(float)> g_unloadUnusedCallback;

// Clears the running mark when the release routine ends, however it ends (stopped included),
// unless a later release holds it by then.
class UnloadingMark {
public:
    UnloadingMark() : id_(++g_lastRelease) { g_runningRelease = id_; }
    ~UnloadingMark() {
        // If the callback of release 1 has already started release 2, the mark here is 2. Since 2
        // != 1, the end of release 1 leaves it standing.
        if (g_runningRelease == id_) g_runningRelease = 0;
    }
    UnloadingMark(const UnloadingMark&) = delete;
    UnloadingMark& operator=(const UnloadingMark&) = delete;

private:
    std::uint64_t id_;
};

std::string NowText() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Every later load of a cached bundle: one more reference on it and on each recorded dependency,
// so that each unload can give one back.
void RetainWithDependencies(const std::string& name, AssetBundleInfo& info) {
    info.Retain();
    // A recorded dependency that is no longer cached is passed over; nothing is loaded here.
    if (const std::vector<std::string>* deps = AssetBundleCache::GetDependCache(name))
        for (const std::string& dep : *deps)
            if (auto d = AssetBundleCache::GetBundleCache(dep)) d->Retain();
}

}  // namespace

AssetAsynLoader::AssetAsynLoader(AssetManager* manager, std::string name)
    : manager_(manager), managerAlive_(manager ? manager->alive() : nullptr), m_assertName(std::move(name)) {}

void AssetAsynLoader::LoadAsyn() {
    // The alive flag is tested before manager_ is used, because manager_ is a raw pointer that
    // dangles once the manager is gone. The state test lets a loader start only once.
    if (!manager_ || !managerAlive_ || !*managerAlive_ || !manager_->MonoHost() || state_ != State::None) return;
    if (auto cached = AssetBundleCache::GetBundleCache(m_assertName)) {
        cached->Retain();
        state_ = State::Loaded;
        return;
    }
    state_ = State::Loading;
    // The routine owns a shared_ptr to the loader, so the loader survives even when Clear empties
    // the manager's list during the wait.
    manager_->MonoHost()->StartRoutine(Load(shared_from_this()));
}

Host::Routine AssetAsynLoader::Load(std::shared_ptr<AssetAsynLoader> self) {
    // A refused name gives an empty path and no request. The wait below is then skipped and the
    // load ends in the error branch.
    const std::string path = self->manager_->ResolvePath(self->m_assertName);
    std::shared_ptr<Host::AssetBundleCreateRequest> request =
        path.empty() ? nullptr : Host::AssetBundle::LoadFromFileAsync(path);
    while (request && !request->isDone()) co_await Host::NextFrame{};
    if (!*self->managerAlive_) co_return;
    std::unique_ptr<Host::AssetBundle> bundle = request ? request->TakeAssetBundle() : nullptr;
    if (!bundle) {
        EngineLogger::LogError("AssetBundleName file not exist:" + path);
    } else if (auto cached = AssetBundleCache::GetBundleCache(self->m_assertName)) {
        // Loaded now meanwhile: keep that one, drop the second copy.
        for (int i = 0; i <= self->m_nRetain; ++i) cached->Retain();
    } else {
        // Register already counts one reference for the request that started the load, so only the
        // joined ones are added: with two joiners the count becomes 3. The branch above has no
        // such first reference, which is why its loop runs once more.
        auto info = self->manager_->Register(self->m_assertName, std::move(bundle));
        for (int i = 0; i < self->m_nRetain; ++i) info->Retain();
    }
    // Set last, because waiting routines poll this state and then look the bundle up in the cache.
    // It is set after a failure too, or they would never go on.
    self->state_ = State::Loaded;
}

AssetManager::AssetManager(Host::Behaviour* host, std::string folderPath, std::string manifestName)
    : host_(host), folderPath_(std::move(folderPath)), manifestName_(std::move(manifestName)) {}

AssetManager::~AssetManager() { *alive_ = false; }

bool AssetManager::IsUnloadingUnused() { return g_runningRelease != 0; }

std::string AssetManager::ResolvePath(const std::string& name) const {
    std::string full;
    if (!VersionManager::Instance()->IsResFileExist(folderPath_ + name, full, true)) return {};
    return full;
}

std::shared_ptr<AssetBundleInfo> AssetManager::Register(const std::string& name,
                                                        std::unique_ptr<Host::AssetBundle> bundle) {
    auto info = std::make_shared<AssetBundleInfo>(name, std::move(bundle));
    // Searching for an empty string succeeds at position 0, so without the empty test every bundle
    // would be marked do-not-release.
    if (!DoNotReleaseTitle.empty() && name.find(DoNotReleaseTitle) != std::string::npos) info->bDoNotRelease = true;
    info->bLog = Log;
    // A new info starts at one reference without a call to Retain, so the line Retain would log is
    // written here.
    if (Log) EngineLogger::LogError("LoadBundle " + name);
    AssetBundleCache::SetBundleCache(name, info);
    return info;
}

void AssetManager::Init() {
    QUOR_ASSERT_MAIN_THREAD("AssetManager::Init");
    lstAsyncLoaderLoading.clear();
    bundleLoads_ = 0;
    assetLoads_ = 0;
    const std::string path = ResolvePath(manifestName_);
    std::unique_ptr<Host::AssetBundle> bundle = path.empty() ? nullptr : Host::AssetBundle::LoadFromFile(path);
    if (!bundle) {
        EngineLogger::LogError("Manifest file is null: " + manifestName_ + " " + path);
        return;
    }
    manifest_ = bundle->LoadAsset<Host::AssetBundleManifest>("AssetBundleManifest");
    // Passing false keeps the objects loaded from the bundle, and manifest_ is needed for every
    // later dependency lookup.
    bundle->Unload(false);
    if (!manifest_) {
        EngineLogger::LogError("Load manifest error: can not get manifest from assetBundle");
        return;
    }
    if (Log) {
        std::string line = "bundle info: ";
        for (const std::string& b : manifest_->GetAllAssetBundles()) line += b + " ";
        EngineLogger::Log(line);
    }
}

std::vector<std::string> AssetManager::Dependencies(const std::string& name) const {
    if (!manifest_) {
        EngineLogger::LogError("Manifest is null!");
        return {};
    }
    std::vector<std::string> deps = manifest_->GetAllDependencies(name);
    // Empty lists are not recorded. RetainWithDependencies and UnloadDependencies treat a missing
    // record as no dependencies.
    if (!deps.empty()) AssetBundleCache::SetDependCache(name, deps);
    return deps;
}

// Each call takes one reference on the bundle and one on each dependency, to match one
// UnloadAssetBundle. If A needs B, two loads give A and B a count of 2 each, and two unloads bring
// both back to 0.
std::shared_ptr<AssetBundleInfo> AssetManager::LoadAssetBundle(const std::string& name, bool bUnloadAllLoadedObjects) {
    if (auto cached = AssetBundleCache::GetBundleCache(name)) {
        RetainWithDependencies(name, *cached);
        return cached;
    }
    auto loadOne = [&](const std::string& bundleName) -> std::shared_ptr<AssetBundleInfo> {
        if (auto cached = AssetBundleCache::GetBundleCache(bundleName)) {
            cached->Retain();
            return cached;
        }
        const std::string path = ResolvePath(bundleName);
        std::unique_ptr<Host::AssetBundle> bundle = path.empty() ? nullptr : Host::AssetBundle::LoadFromFile(path);
        if (!bundle) {
            EngineLogger::LogErrorFormat("doLoadAssetBundle asset is null: {0}  {1}", bundleName, path);
            return nullptr;
        }
        auto info = Register(bundleName, std::move(bundle));
        // Only a bundle opened by this call gets the flag; one that was already cached keeps its
        // own setting.
        if (bUnloadAllLoadedObjects) info->bUnloadAllLoadedObjects = true;
        return info;
    };
    // Dependencies come before the bundle that needs them. One that fails is logged and the rest
    // go on, so a null result speaks only of the bundle itself.
    for (const std::string& dep : Dependencies(name)) loadOne(dep);
    return loadOne(name);
}

std::shared_ptr<AssetAsynLoader> AssetManager::JoinOrStart(const std::string& name) {
    for (const auto& loader : lstAsyncLoaderLoading)
        if (loader->name() == name && loader->state() == AssetAsynLoader::State::Loading) {
            // The joiner's reference is only noted here; Load turns the number into Retain calls
            // once the bundle is there.
            ++loader->m_nRetain;
            return loader;
        }
    auto loader = std::make_shared<AssetAsynLoader>(this, name);
    lstAsyncLoaderLoading.push_back(loader);
    // If the name is already cached, this call takes the reference and ends in Loaded at once, so
    // the caller's wait loop does not suspend.
    loader->LoadAsyn();
    return loader;
}

void AssetManager::LoadAssetBundleAsyn(const std::string& name, BundleCallback callback, std::any param) {
    Host::Behaviour* host = MonoHost();
    if (!host) return;
    if (auto cached = AssetBundleCache::GetBundleCache(name)) {
        RetainWithDependencies(name, *cached);
        // For a cached bundle the callback runs inside this call; otherwise it runs later from the
        // routine. Callers must cope with both orders.
        if (callback) callback(cached, param);
        return;
    }
    host->StartRoutine(LoadBundleRoutine(name, std::move(callback), std::move(param)));
}

Host::Routine AssetManager::LoadBundleRoutine(std::string name, BundleCallback callback, std::any param) {
    // This copy of the pointer lives in the routine, so the flag can still be read after the
    // manager is destroyed.
    const std::shared_ptr<bool> alive = alive_;
    const std::vector<std::string> deps = Dependencies(name);
    // All dependencies are counted up front and FinishLoad takes them off one by one: three
    // dependencies run 3, 2, 1, 0, then the bundle itself adds its own 1.
    bundleLoads_ += static_cast<int>(deps.size());
    // The bundle itself goes through the loads in flight too, so that concurrent loads of one
    // bundle open its file once.
    for (const std::string& dep : deps) {
        auto loader = JoinOrStart(dep);
        while (loader->state() != AssetAsynLoader::State::Loaded) co_await Host::NextFrame{};
        if (!*alive) co_return;
        FinishLoad(loader);
    }
    co_await Host::NextFrame{};
    if (!*alive) co_return;
    ++bundleLoads_;
    auto self = JoinOrStart(name);
    while (self->state() != AssetAsynLoader::State::Loaded) co_await Host::NextFrame{};
    if (!*alive) co_return;
    FinishLoad(self);
    // Looked up afresh, so a failed load hands the callback a null info.
    if (callback) callback(AssetBundleCache::GetBundleCache(name), param);
}

void AssetManager::FinishLoad(const std::shared_ptr<AssetAsynLoader>& loader) {
    // Routines that joined one loader each come here. The first removes it and the later erases
    // find nothing, but each still takes off the load it had counted itself.
    std::erase(lstAsyncLoaderLoading, loader);
    --bundleLoads_;
}

void AssetManager::LoadAssetBundleNameAsyn(std::shared_ptr<AssetBundleInfo> info, const std::string& assetName,
                                           AssetCallback callback, std::any param) {
    if (Host::Behaviour* host = MonoHost())
        host->StartRoutine(LoadAssetRoutine(std::move(info), assetName, std::move(callback), std::move(param)));
}

Host::Routine AssetManager::LoadAssetRoutine(std::shared_ptr<AssetBundleInfo> info, std::string assetName,
                                             AssetCallback callback, std::any param) {
    const std::shared_ptr<bool> alive = alive_;
    if (!info || !info->assetBundle) {
        EngineLogger::LogError("doLoadAssetBundleNameAsyn asset is null: " + assetName);
        co_return;
    }
    // An empty asset name asks for the bundle alone: the callback gets the info and a null asset
    // one frame later.
    if (assetName.empty()) {
        co_await Host::NextFrame{};
        if (*alive && callback) callback(info, assetName, nullptr, param);
        co_return;
    }
    ++assetLoads_;
    auto request = info->assetBundle->LoadAssetAsync(assetName);
    // The wait comes before the test, so the callback runs at least one frame later even if the
    // request is done at once.
    do {
        co_await Host::NextFrame{};
    } while (!request->isDone());
    if (!*alive) co_return;
    --assetLoads_;
    if (callback) callback(info, assetName, request->asset(), param);
}

void AssetManager::LoadAssetBundleInNameAsyn(const std::string& name, const std::string& assetName,
                                             AssetCallback callback, std::any param) {
    // The lambda may use this: it runs either inside this call or from LoadBundleRoutine, which
    // tests the alive flag before calling back.
    LoadAssetBundleAsyn(
        name,
        [this, assetName, callback](const std::shared_ptr<AssetBundleInfo>& info, const std::any& p) {
            if (!info) {
                if (callback) callback(nullptr, assetName, nullptr, p);
                return;
            }
            LoadAssetBundleNameAsyn(info, assetName, callback, p);
        },
        std::move(param));
}

void AssetManager::UnloadAssetBundle(const std::string& name) {
    QUOR_ASSERT_MAIN_THREAD("AssetManager::UnloadAssetBundle");
    AssetBundleCache::UnloadAssetBundleInternal(name);
    // This works from the dependency record and not from the info, so it still finds the names
    // when the line above has removed the bundle from the cache.
    AssetBundleCache::UnloadDependencies(name);
    // The record goes with the bundle's last reference, not with its first unload.
    if (!AssetBundleCache::GetBundleCache(name)) AssetBundleCache::SetDependCache(name, {});
}

void AssetManager::UnloadUnused(std::function<void(float)> callback) {
    if (callback) callback(0.0f);
    if (g_runningRelease != 0 || !MonoHost()) {
        // While another release runs, or without a host, the caller is told 0 and then 1 at once,
        // and the stored callback of the running release stays untouched.
        if (callback) callback(1.0f);
        return;
    }
    g_unloadUnusedCallback = std::move(callback);
    MonoHost()->StartRoutine(UnloadUnusedRoutine());
}

Host::Routine AssetManager::UnloadUnusedRoutine() {
    // The mark lives in the routine's frame, so its destructor also runs when the routine is
    // destroyed in the middle of a wait.
    UnloadingMark mark;
    co_await Host::NextFrame{};
    for (int i = 0; i < 5; ++i) co_await Host::NextFrame{};
    EngineLogger::Log("UnloadUnusedAssets start " + NowText());
    EngineLogger::Log("UnloadUnusedAssets end " + NowText());
    for (int i = 0; i < 5; ++i) co_await Host::NextFrame{};
    // Moved into a local first, so a callback that starts another release can store its own
    // without replacing the one being run.
    std::function<void(float)> callback = std::move(g_unloadUnusedCallback);
    g_unloadUnusedCallback = nullptr;
    g_runningRelease = 0;  // before the callback, which may start another release
    if (callback) callback(1.0f);
}

void AssetManager::Clear() {
    // Loads already running go on, but later requests can no longer join them. If such a request
    // opens the same file again, Load keeps the cached bundle and drops the second copy.
    lstAsyncLoaderLoading.clear();
    bundleLoads_ = 0;
    assetLoads_ = 0;
}

}  // namespace Engine
