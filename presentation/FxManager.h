#pragma once
// The battle's sprite effects: made by path ("atlas/clip"), pooled per atlas and kind, recycled at the
// next update (so an effect may recycle itself inside the update loop). Also the cache of effect tuning
// rows. The program's form of the battle's effect port: one per program, emptied at each battle's end.
// Main thread only.
#include "battle/ports/ActorViews.h"
#include "battle/ports/BattleScenePorts.h"
#include "presentation/FxEffect.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Config {
class ConfigFxPropertyUnit;
}

namespace Engine {

class ClusterRenderManager;
class FrameAnimComponent;

class FxManager final : public Quor::IFxManager, public Quor::IScenePool {
public:
    // Where the sprite models and the renderer come from (loaded on demand by atlas name).
    using ModelSource = std::function<const FrameAnimComponent*(std::string_view atlas)>;
    using RendererSource = std::function<ClusterRenderManager*()>;

    FxManager(ModelSource models, RendererSource renderer);
    ~FxManager() override;

    // Splits "atlas/clip"; an empty path is false without a log, any other count of parts logs
    // "FX path format is error,path:{0}". Both outputs are empty on false.
    static bool ParsePath(std::string_view path, std::string& atlas, std::string& clip);

    // None when rendering is off and not forced, or for a bad path. RL_Effect makes a front effect,
    // any other layer a ground one.
    FxEffect* CreatePlay(std::string_view path, const Host::Vector3& position, bool isLoop, bool focusPlay,
                         RenderLayer layer) override;
    // Hidden now, pooled at the next update; a second recycle before then does nothing.
    void Recycle(Quor::IFxEffect* effect) override;
    void Update(float delta) override;
    // Every effect goes; the next battle starts with empty pools.
    void Dispose() override;

    // The tuning row of the path (cached, misses included); null when none.
    const Config::ConfigFxPropertyUnit* GetFxProperty(std::string_view path);
    // The row's otherPath for an effect of the other camp when there is one; path otherwise.
    std::string GetCampFxPath(std::string_view path, int camp);
    int Count() const { return static_cast<int>(effects.size()); }
    // A line break then "path:{1},count:{2}" per atlas and clip of the live effects, first met first.
    std::string GetTestInfo() const;
    std::size_t PooledCount(std::string_view atlas, bool ground) const;
    // The debug console's figures: the effects this manager holds, and GetTestInfo.
    int PooledCount() const override { return Count(); }
    std::string InfoText() const override { return GetTestInfo(); }

private:
    FxEffect* Create(const std::string& atlas, const Host::Vector3& position, std::string_view path, bool ground);

    ModelSource models_;
    RendererSource renderer_;
    std::vector<std::unique_ptr<FxEffect>> owned_;  // every effect made this battle
    std::map<std::string, std::deque<FxEffect*>, std::less<>> pools;
    std::map<std::string, std::deque<FxEffect*>, std::less<>> bkgpools;
    std::vector<FxEffect*> effects;
    std::vector<FxEffect*> recycleQueue;
    std::map<std::string, const Config::ConfigFxPropertyUnit*, std::less<>> propertyMap;
};

}  // namespace Engine
