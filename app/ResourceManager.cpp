/*
 * Loads model and UI bundles, shares one bundle load among the requests that name it, and releases
 * bundles by count. An asynchronous request joins a queue entry for its bundle;
 * LoadAssetBundleByTick starts entries, and the loader's callbacks then fetch the assets and
 * complete the requests. ClearModel merely notes a release, which UnLoadAssetBundleByTick carries
 * out once the bundle has left the active queue. Init comes first, then InitManifest, and the two
 * tick methods must be called regularly on the main thread for loads and releases to move on.
 */
#include "app/ResourceManager.h"

#include "engine/ConstDefine.h"
#include "engine/EngineLogger.h"
#include "engine/ShaderMgr.h"
#include "host/GameObject.h"
#include "util/MainThread.h"

#include <algorithm>

namespace Engine {
namespace {

// Changes ASCII letters alone, whatever the locale; other bytes, such as those of UTF-8 names,
// pass through.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The pattern must contain "{0}", as all templates of GetResPath do. "character/{0}.bin" with
// "Hero01" gives "character/hero01.bin".
std::string Fill(std::string_view pattern, std::string_view name) {
    std::string out;
    const std::size_t at = pattern.find("{0}");
    out += pattern.substr(0, at);
    out += Lower(name);
    out += pattern.substr(at + 3);
    return out;
}

}  // namespace

ResourceManager::~ResourceManager() {
    // A manager initialised later may have taken over Instance; destroying the older one must not
    // clear it.
    if (Instance == this) Instance = nullptr;
}

void ResourceManager::Init() {
    QUOR_ASSERT_MAIN_THREAD("ResourceManager::Init");
    Instance = this;
    // A repeated Init registers this manager again but keeps the loader object it already has.
    if (!host_) {
        Host::GameObject* object = Host::GameObject::Create("ModelManager");
        Host::GameObject::DontDestroyOnLoad(object);
        host_ = object->AddComponent<LoaderBehaviour>();
    }
}

void ResourceManager::InitManifest() {
    const std::string os(ConstDefine::osDir);
    // The asset managers are handed the loader behaviour made in Init, so Init has to run before
    // this.
    modelManager_ = std::make_unique<AssetManager>(host_.Get(), os + "/model/", "model");
    modelManager_->Init();
    uiManager_ = std::make_unique<AssetManager>(host_.Get(), os + "/ui/", "ui");
    uiManager_->Init();
}

std::string ResourceManager::GetAssetBundleName(std::uint8_t nType, std::string_view name) {
    return Fill(ResDefine::GetResPath(nType), name);
}

std::string ResourceManager::GetUIAssetBundleName(std::uint8_t nType, std::string_view name) {
    return Fill(ResDefine::GetResPath(nType), name);
}

std::string ResourceManager::GetRealAssetName(std::string_view name) {
    // "ui/icons/Sword" gives "Sword"; a name without a slash is returned whole. The case is kept,
    // unlike in bundle names.
    const std::size_t slash = name.rfind('/');
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

std::shared_ptr<AssetLoader> ResourceManager::AsyncLoadModel(std::uint8_t nType, const std::string& strAssetBundle,
                                                             std::any param, LoadDelegate onComplete,
                                                             const std::string& strAssetName, int nLoadIndex,
                                                             bool priority, bool commonres, Host::Object* target) {
    auto request = std::make_shared<AssetLoader>();
    request->nType = nType;
    // Without an asset name, the model's own name serves, taken before it is turned into a
    // lower-case path.
    request->strAssetName = strAssetName.empty() ? strAssetBundle : strAssetName;
    request->strAssetBundle = GetAssetBundleName(nType, strAssetBundle);
    request->onComplete = std::move(onComplete);
    // Remembers that a target was given, so that Complete can tell a request without a target from
    // one whose target has gone.
    request->bHaveTargetByOnComplete = target != nullptr;
    request->target = target;
    request->param = std::move(param);
    request->nLoadIndex = nLoadIndex;
    AddAsyncModelLoad(request, priority, commonres);
    return request;
}

std::shared_ptr<AssetLoader> ResourceManager::AsyncLoadBundle(const std::string& strAssetBundle, std::any param,
                                                              LoadDelegate onComplete, int nLoadIndex, bool priority,
                                                              bool commonres, Host::Object* target) {
    auto request = std::make_shared<AssetLoader>();
    // The name is used as it stands, with no template or lower-casing. strAssetName stays empty,
    // which marks a request for the bundle itself.
    request->strAssetBundle = strAssetBundle;
    request->onComplete = std::move(onComplete);
    request->bHaveTargetByOnComplete = target != nullptr;
    request->target = target;
    request->param = std::move(param);
    request->nLoadIndex = nLoadIndex;
    AddAsyncModelLoad(request, priority, commonres);
    return request;
}

void ResourceManager::AddAsyncModelLoad(std::shared_ptr<AssetLoader> request, bool priority, bool commonres) {
    // While common resources load, other requests are held in waiting_ and no tick starts them;
    // OnCommonResLoaded lets them through.
    auto& list = state_ == STATE_LOADCOMMON && !commonres ? waiting_ : active_;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const auto& entry) { return entry->strAssetBundle == request->strAssetBundle; });
    // Three requests for one bundle make one entry and one bundle load. A request may also join an
    // entry that is already loading and is served in a later round.
    if (it == list.end()) {
        auto entry = std::make_shared<AsyncModelLoad>();
        entry->strAssetBundle = request->strAssetBundle;
        it = list.insert(list.end(), std::move(entry));
    }
    (*it)->lstLoad.push_back(std::move(request));
    // Moves the whole entry to the front, including requests that joined it earlier without
    // priority.
    if (priority) list.splice(list.begin(), list, it);
}

void ResourceManager::LoadAssetBundleByTick() {
    QUOR_ASSERT_MAIN_THREAD("ResourceManager::LoadAssetBundleByTick");
    if (!modelManager_) return;
    // Picked first: a cached bundle completes inside the start and changes the queue.
    std::vector<std::shared_ptr<AsyncModelLoad>> starts;
    for (const auto& entry : active_) {
        if (entry->nState != STATE_INIT) continue;
        starts.push_back(entry);
        // Limits the starts of one tick, not the loads in flight: entries begun in earlier ticks
        // are not counted.
        if (static_cast<int>(starts.size()) == MAX_LOAD_AMOUNT) break;
    }
    for (const auto& entry : starts) {
        // Set before the call, because the load may complete inside it and the callback then sets
        // a later state.
        entry->nState = STATE_LOADING;
        modelManager_->LoadAssetBundleAsyn(
            entry->strAssetBundle,
            [this](const std::shared_ptr<AssetBundleInfo>& info, const std::any& param) {
                OnAsyncLoadBundleByLoaderDone(info, std::any_cast<std::shared_ptr<AsyncModelLoad>>(param));
            },
            entry);
    }
}

void ResourceManager::OnAsyncLoadBundleByLoaderDone(const std::shared_ptr<AssetBundleInfo>& info,
                                                    const std::shared_ptr<AsyncModelLoad>& entry) {
    entry->nState = STATE_LOADBUNDLEDONE;
    if (info) {
        // Counts one per bundle load, however many requests share it; the release side gives back
        // references by this number.
        ++Counts()[entry->strAssetBundle];
        AsyncLoadBundleNameByLoader(entry, info);
        return;
    }
    std::vector<std::shared_ptr<AssetLoader>> failed = std::move(entry->lstLoad);
    entry->lstLoad.clear();
    // The entry leaves the queue before the callbacks run, so a callback that asks for the same
    // bundle again gets a new entry and not this finished one.
    Leave(entry);
    for (const auto& request : failed) Complete(*request, nullptr, nullptr);
}

// Works in rounds, one asset name at a time, until no request is left. Requests for "a", "b" and
// "a" take one round for both "a", one for "b", and a last one that finds the list empty and takes
// the entry off the queue.
void ResourceManager::AsyncLoadBundleNameByLoader(const std::shared_ptr<AsyncModelLoad>& entry,
                                                  const std::shared_ptr<AssetBundleInfo>& info) {
    if (entry->lstLoad.empty()) {
        entry->nState = STATE_LOADED;
        Leave(entry);
        return;
    }
    if (!modelManager_) return;
    modelManager_->LoadAssetBundleNameAsyn(
        info, GetRealAssetName(entry->lstLoad.front()->strAssetName),
        [this, entry](const std::shared_ptr<AssetBundleInfo>& loadedFrom, const std::string& assetName,
                      const std::shared_ptr<Host::Asset>& asset, const std::any&) {
            std::vector<std::shared_ptr<AssetLoader>> done;
            for (auto it = entry->lstLoad.rbegin(); it != entry->lstLoad.rend(); ++it)
                if (GetRealAssetName((*it)->strAssetName) == assetName) done.push_back(*it);
            // Served requests are removed before their callbacks run, since a callback may add a
            // request to this same list. They complete newest first.
            std::erase_if(entry->lstLoad,
                          [&](const auto& r) { return GetRealAssetName(r->strAssetName) == assetName; });
            for (const auto& request : done) {
                // A null asset is an error just when a name was asked for; a request for the
                // bundle itself completes normally without one.
                if (!assetName.empty() && !asset) {
                    EngineLogger::LogErrorFormat("assetBundle assetname is null! {0}", request->strAssetName);
                    Complete(*request, nullptr, nullptr);
                } else {
                    Complete(*request, loadedFrom.get(), asset);
                }
            }
            AsyncLoadBundleNameByLoader(entry, loadedFrom);
        });
}

void ResourceManager::Complete(AssetLoader& request, AssetBundleInfo* info, const std::shared_ptr<Host::Asset>& asset) {
    if (!request.onComplete) return;
    // The request is dropped silently when its target has gone, so the callback does not work on a
    // dead object.
    if (request.bHaveTargetByOnComplete && !request.target) return;
    request.onComplete(request, info, asset);
}

void ResourceManager::Leave(const std::shared_ptr<AsyncModelLoad>& entry) { active_.remove(entry); }

void ResourceManager::LoadCommonRes() {
    // Set before the precache, so that requests made from here on are already sorted into common
    // and waiting ones.
    state_ = STATE_LOADCOMMON;
    // The UI package "Public" joins with the UI client's packages.
    ShaderMgr::Instance()->Precache();
}

void ResourceManager::OnCommonResLoaded() {
    // Acts once per loading phase; Cleanup resets the flag. Held requests join behind those
    // already queued and keep their order.
    if (commonLoaded_) return;
    state_ = STATE_LOADNORMAL;
    active_.splice(active_.end(), waiting_);
    commonLoaded_ = true;
}

void ResourceManager::UnLoadAssetBundleByTick() {
    QUOR_ASSERT_MAIN_THREAD("ResourceManager::UnLoadAssetBundleByTick");
    if (pendingUnloads_.empty()) return;
    scratch_.clear();
    for (const auto& pending : pendingUnloads_) {
        const bool loading = std::any_of(active_.begin(), active_.end(),
                                         [&](const auto& entry) { return entry->strAssetBundle == pending.first; });
        // Bundles with an active entry stay pending for a later tick. The rest are copied, because
        // the loop below erases from pendingUnloads_.
        if (!loading) scratch_.emplace(pending);
    }
    for (const auto& [bundle, c] : scratch_) {
        pendingUnloads_.erase(bundle);
        for (auto* counts : {&normalCounts_, &commonCounts_}) {
            auto it = counts->find(bundle);
            if (it == counts->end()) continue;
            const int d = it->second;
            // One reference was taken per counted load: give back one per load released.
            const int giveBack = std::min(c, d);
            if (c < d)
                it->second = d - c;
            else
                counts->erase(it);
            if (modelManager_)
                for (int i = 0; i < giveBack; ++i) modelManager_->UnloadAssetBundle(bundle);
        }
    }
}

// Running loads are abandoned in the normal state alone, and their requests get no callback.
// Pending releases can be forgotten because every normal count is given back in full just below.
// Common bundles stay loaded unless bReleaseCommonRes is set.
void ResourceManager::Cleanup(bool bReleaseCommonRes) {
    ++cleanups_;
    if (state_ == STATE_LOADNORMAL) {
        if (Host::Behaviour* h = host_.Get()) h->StopAllRoutines();
        active_.clear();
        if (modelManager_) modelManager_->Clear();
    }
    pendingUnloads_.clear();
    for (const auto& [bundle, n] : normalCounts_)
        if (modelManager_)
            for (int i = 0; i < n; ++i) modelManager_->UnloadAssetBundle(bundle);
    normalCounts_.clear();
    if (bReleaseCommonRes) {
        // The shader manager lets go of its shaders before the common bundles are unloaded.
        if (ShaderMgr::HasInstance()) ShaderMgr::Instance()->Forget();
        for (const auto& [bundle, n] : commonCounts_)
            if (modelManager_)
                for (int i = 0; i < n; ++i) modelManager_->UnloadAssetBundle(bundle);
        commonCounts_.clear();
    }
    commonLoaded_ = false;
}

void ResourceManager::Dispose() {
    Cleanup(true);
    // Cleanup leaves this cache alone, so assets from GetModelSync outlive it until here.
    objectCache_.clear();
}

std::shared_ptr<Host::Asset> ResourceManager::SyncLoadModel(std::uint8_t nType, const std::string& name) {
    const std::string bundle = GetAssetBundleName(nType, name);
    std::shared_ptr<AssetBundleInfo> info = modelManager_ ? modelManager_->LoadAssetBundle(bundle) : nullptr;
    if (!info || !info->assetBundle) {
        EngineLogger::LogErrorFormat("assetBundle bundle is null!  {0}", bundle);
        return nullptr;
    }
    // Counted as soon as the bundle is there, so a bundle that lacks the asset still has a
    // reference for ClearModel to give back.
    ++Counts()[bundle];
    const std::string assetName = GetRealAssetName(name);
    std::shared_ptr<Host::Asset> asset = info->assetBundle->LoadAsset(assetName);
    if (!asset) EngineLogger::LogErrorFormat("assetBundle assetname is null!  {0}", assetName);
    return asset;
}

Host::Object* ResourceManager::SyncLoadModel(std::type_index assetClass, const std::string& name) {
    return SyncLoadModel(ResDefine::GetActorResType(assetClass), name).get();
}

std::shared_ptr<Host::Asset> ResourceManager::GetModelSync(std::uint8_t nType, const std::string& name) {
    if (auto it = objectCache_.find(name); it != objectCache_.end()) return it->second;
    std::shared_ptr<Host::Asset> asset = SyncLoadModel(nType, name);
    // The key is the name as given, without the type. A null result is kept too, so a failed name
    // is not tried again before Dispose.
    objectCache_.emplace(name, asset);
    // Books the release of the bundle reference just taken; the cache keeps holding the asset
    // itself.
    ClearModel(GetAssetBundleName(nType, name));
    return asset;
}

std::shared_ptr<AssetBundleInfo> ResourceManager::SyncLoadBundleUI(std::uint8_t nType, const std::string& name) {
    if (!uiManager_) return nullptr;
    const std::string bundle = GetUIAssetBundleName(nType, name);
    // UI bundles enter neither count map, so the tick release and Cleanup do not touch them.
    std::shared_ptr<AssetBundleInfo> info = uiManager_->LoadAssetBundle(bundle);
    if (!info) {
        EngineLogger::LogErrorFormat("ui assetBundle bundle is null!: {0}", name);
        return nullptr;
    }
    AssetBundleCache::FreeAssetBundle(bundle);
    return info;
}

// Calls add up: two calls for a bundle release two counted loads at the next tick that finds it
// idle.
void ResourceManager::ClearModel(const std::string& strAssetBundle) { ++pendingUnloads_[strAssetBundle]; }

void ResourceManager::UnloadUnused(std::function<void(float)> callback) {
    if (!modelManager_) {
        // With nothing to unload, the callback gets 1 at once, so a caller waiting for it can go
        // on.
        if (callback) callback(1.0f);
        return;
    }
    modelManager_->UnloadUnused(std::move(callback));
}

int ResourceManager::PendingUnloads() const {
    int n = 0;
    // Sums releases, not bundles: two for one bundle and one for another give 3.
    for (const auto& [name, count] : pendingUnloads_) n += count;
    return n;
}

int ResourceManager::LoadCount(const std::string& bundle, bool common) const {
    const auto& counts = common ? commonCounts_ : normalCounts_;
    // Uses find, so asking about an unknown bundle adds no zero entry.
    auto it = counts.find(bundle);
    return it == counts.end() ? 0 : it->second;
}

}  // namespace Engine
