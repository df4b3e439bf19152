/*
 * Hands out sprite effects and reuses them through pools keyed by atlas, one map for front effects
 * and one for ground effects. The objects belong to owned_; the pools, the active list and the
 * recycle queue hold plain pointers to them. Recycle hides an effect and queues it, and the next
 * Update moves the queue into the pools before it advances the active effects.
 */
#include "presentation/FxManager.h"

#include "battle/data/BattleDataMgr.h"
#include "config/ConfigFxPropertyUnit.pb.h"
#include "config/StaticConfigUtil.h"
#include "engine/EngineLogger.h"
#include "engine/battleworld/BattleEntity.h"
#include "util/MainThread.h"
#include "util/StringFormat.h"

#include <algorithm>

namespace Engine {

FxManager::FxManager(ModelSource models, RendererSource renderer)
    : models_(std::move(models)), renderer_(std::move(renderer)) {}

FxManager::~FxManager() { Dispose(); }

// "hit/boom" gives atlas "hit" and clip "boom"; "hit" and "a/b/c" are logged and refused. An empty
// path is refused without a log entry. Both outputs are cleared first, so they are empty after a
// refusal.
bool FxManager::ParsePath(std::string_view path, std::string& atlas, std::string& clip) {
    atlas.clear();
    clip.clear();
    if (path.empty()) return false;
    const std::size_t slash = path.find('/');
    if (slash == std::string_view::npos || path.find('/', slash + 1) != std::string_view::npos) {
        EngineLogger::LogErrorFormat("FX path format is error,path:{0}", path);
        return false;
    }
    atlas = std::string(path.substr(0, slash));
    clip = std::string(path.substr(slash + 1));
    return true;
}

FxEffect* FxManager::CreatePlay(std::string_view path, const Host::Vector3& position, bool isLoop, bool focusPlay,
                                RenderLayer layer) {
    QUOR_ASSERT_MAIN_THREAD("FxManager::CreatePlay");
    const BattleEntity* world = BattleEntity::Instance();
    if (!focusPlay && world && !world->IsPlayRender()) return nullptr;
    std::string atlas, clip;
    if (!ParsePath(path, atlas, clip)) return nullptr;
    // Any layer other than RL_Effect makes a ground effect, which is drawn on RL_BkgEffect
    // whatever layer was passed.
    FxEffect* effect = Create(atlas, position, path, layer != RenderLayer::RL_Effect);
    effect->Play(clip, isLoop);
    return effect;
}

FxEffect* FxManager::Create(const std::string& atlas, const Host::Vector3& position, std::string_view path,
                            bool ground) {
    auto& pool = (ground ? bkgpools : pools)[atlas];
    FxEffect* effect = nullptr;
    if (!pool.empty()) {
        effect = pool.front();
        pool.pop_front();
    } else {
        owned_.push_back(std::make_unique<FxEffect>(*this, atlas, ground));
        effect = owned_.back().get();
    }
    effects.push_back(effect);
    effect->SetEnable(true);
    effect->SetPosition(position);
    // A ground effect keeps no rotation of its last use either: the caller sets its own when it needs one.
    effect->SetRotation(Host::Quaternion::identity());
    // The scale is set on each use because a pooled effect still carries its last one; a path
    // without a row gets 1.
    const Config::ConfigFxPropertyUnit* row = GetFxProperty(path);
    effect->SetScale(row ? row->scale() : 1.0f);
    effect->Start(renderer_ ? renderer_() : nullptr, models_ ? models_(atlas) : nullptr);
    return effect;
}

void FxManager::Recycle(Quor::IFxEffect* base) {
    auto* effect = dynamic_cast<FxEffect*>(base);
    if (!effect || effect->recycling) return;
    // The flag stays up until Update pools the effect, so two calls in one frame queue it once;
    // queued twice, it would enter the pool twice and could be handed to two callers.
    effect->recycling = true;
    recycleQueue.push_back(effect);
    effect->SetEnable(false);
}

void FxManager::Update(float delta) {
    QUOR_ASSERT_MAIN_THREAD("FxManager::Update");
    for (FxEffect* effect : recycleQueue) {
        auto it = std::find(effects.begin(), effects.end(), effect);
        if (it != effects.end()) effects.erase(it);
        effect->ClearForPool();
        (effect->Layer() == RenderLayer::RL_Effect ? pools : bkgpools)[effect->Atlas()].push_back(effect);
    }
    recycleQueue.clear();
    // An effect recycling itself only touches the queue, so the list stays as it is during the walk.
    for (std::size_t i = 0; i < effects.size(); ++i) effects[i]->Update(delta);
}

// The pointer lists are emptied before owned_ frees the effects. A second call, such as the
// destructor's after an explicit one, finds everything empty.
void FxManager::Dispose() {
    for (auto& [atlas, queue] : pools) queue.clear();
    for (auto& [atlas, queue] : bkgpools) queue.clear();
    pools.clear();
    bkgpools.clear();
    recycleQueue.clear();
    effects.clear();
    for (auto& effect : owned_) effect->Dispose();
    owned_.clear();
    propertyMap.clear();
}

const Config::ConfigFxPropertyUnit* FxManager::GetFxProperty(std::string_view path) {
    auto it = propertyMap.find(path);
    if (it != propertyMap.end()) return it->second;
    const Config::ConfigFxPropertyUnit* row = StaticConfigUtil::GetFXProperty(path);
    // A null row is stored too, so a path without configuration is looked up only once until
    // Dispose.
    propertyMap.emplace(std::string(path), row);
    return row;
}

std::string FxManager::GetCampFxPath(std::string_view path, int camp) {
    const Config::ConfigFxPropertyUnit* row = GetFxProperty(path);
    const int ownCamp = ::BattleDataMgr::HasInstance() ? ::BattleDataMgr::Instance()->OwnCamp() : 0;
    // With own camp 1, camp 2 gets the row's otherpath if that is not empty, and camp 1 gets the
    // path unchanged; without battle data the own camp counts as 0.
    if (row && camp != ownCamp && !row->otherpath().empty()) return row->otherpath();
    return std::string(path);
}

std::string FxManager::GetTestInfo() const {
    std::vector<std::pair<std::string, int>> counts;
    for (const FxEffect* effect : effects) {
        const std::string key = effect->Atlas() + "/" + effect->AnimName();
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == key; });
        if (it == counts.end()) {
            counts.emplace_back(key, 1);
        } else {
            ++it->second;
        }
    }
    std::string text;
    for (const auto& [key, count] : counts) text += Util::Format("{0}path:{1},count:{2}", "\n", key, count);
    return text;
}

std::size_t FxManager::PooledCount(std::string_view atlas, bool ground) const {
    const auto& map = ground ? bkgpools : pools;
    // Unlike the operator[] in Create, find adds no empty pool for an unknown atlas.
    auto it = map.find(atlas);
    return it == map.end() ? 0 : it->second.size();
}

}  // namespace Engine
