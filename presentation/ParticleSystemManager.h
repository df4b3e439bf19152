#pragma once
// The puffs projectile trails leave behind: one-shot sprite clips on RL_Effect, pooled per atlas. A
// pooled puff keeps its sprite registration, so steady play allocates nothing. The program's form of
// the battle's trail port: one per program, emptied at each battle's end. Main thread only.
#include "battle/ports/BattleScenePorts.h"
#include "host/Math.h"
#include "presentation/FrameSeqRender.h"
#include "util/FName.h"

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Engine {

class ClusterRenderManager;
class FrameAnimComponent;

class ParticleSystemManager final : public Quor::IScenePool {
public:
    using ModelSource = std::function<const FrameAnimComponent*(std::string_view atlas)>;
    using RendererSource = std::function<ClusterRenderManager*()>;

    ParticleSystemManager(ModelSource models, RendererSource renderer);
    ~ParticleSystemManager() override;

    // A puff of the atlas playing the clip once; none without a model (nothing logged).
    FrameSeqRender* Create(Util::FName atlas, Util::FName clip, const Host::Vector3& position,
                           const Host::Quaternion& rotation);
    // Each puff advances; an ended one goes back to its pool.
    void Update(float delta) override;
    void Dispose() override;

    std::size_t LiveCount() const { return lstParticles.size(); }
    std::size_t PooledCount(Util::FName atlas) const;

private:
    struct Puff {
        Util::FName atlas;
        std::unique_ptr<FrameSeqRender> render;
    };

    ModelSource models_;
    RendererSource renderer_;
    std::unordered_map<Util::FName, const FrameAnimComponent*> dicAnimComp;
    // Idle puffs per atlas, taken from the back: a vector, so steady play allocates nothing.
    std::unordered_map<Util::FName, std::vector<Puff>> dicRenderPool;
    std::vector<Puff> lstParticles;
};

}  // namespace Engine
