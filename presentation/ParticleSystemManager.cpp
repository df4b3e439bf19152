/*
 * Hands out one-shot effect sprites and takes them back for reuse. Create takes an idle sprite of
 * the atlas from dicRenderPool, or builds and registers a new one, and puts it in lstParticles.
 * Update advances that list and moves a finished sprite to the pool of its own atlas, so a puff is
 * owned by one of the two containers at a time.
 */
#include "presentation/ParticleSystemManager.h"

#include "presentation/ClusterRenderManager.h"
#include "util/MainThread.h"

namespace Engine {

ParticleSystemManager::ParticleSystemManager(ModelSource models, RendererSource renderer)
    : models_(std::move(models)), renderer_(std::move(renderer)) {
    lstParticles.reserve(256);
}

ParticleSystemManager::~ParticleSystemManager() { Dispose(); }

FrameSeqRender* ParticleSystemManager::Create(Util::FName atlas, Util::FName clip, const Host::Vector3& position,
                                              const Host::Quaternion& rotation) {
    QUOR_ASSERT_MAIN_THREAD("ParticleSystemManager::Create");
    Puff puff;
    auto pool = dicRenderPool.find(atlas);
    // The clip is no part of the pool key: a reused puff gets its position, rotation and clip
    // below, just as a new one does.
    if (pool != dicRenderPool.end() && !pool->second.empty()) {
        puff = std::move(pool->second.back());
        pool->second.pop_back();
        puff.render->SetEnable(true);
    } else {
        const FrameAnimComponent* model = nullptr;
        auto cached = dicAnimComp.find(atlas);
        if (cached != dicAnimComp.end()) {
            model = cached->second;
        } else if (models_) {
            model = models_(atlas.ToString());
            // Only a found model is cached, so an atlas whose lookup fails is asked for again at
            // the next Create.
            if (model) dicAnimComp.emplace(atlas, model);
        }
        ClusterRenderManager* renderer = renderer_ ? renderer_() : nullptr;
        if (!model || !renderer) return nullptr;
        puff.atlas = atlas;
        puff.render = std::make_unique<FrameSeqRender>();
        puff.render->SetLayer(RenderLayer::RL_Effect);
        renderer->AddRenderComp(puff.render.get(), model);
        // The sprite got no unit, so it is not listed; returning destroys it with the local puff.
        if (puff.render->UnitIndex() == BaseRender::kNone) return nullptr;
    }
    FrameSeqRender* render = puff.render.get();
    render->SetPosition(position);
    render->SetRotation(rotation);
    render->SetSequence(clip);
    // A puff plays once even when its clip is authored as looping: a looping puff would never be pooled.
    render->SetLoop(false);
    lstParticles.push_back(std::move(puff));
    return render;
}

void ParticleSystemManager::Update(float delta) {
    QUOR_ASSERT_MAIN_THREAD("ParticleSystemManager::Update");
    // After an erase i stays put, because the next puff slides into the slot: when the second of
    // three ends, i is 1 for the third as well.
    for (std::size_t i = 0; i < lstParticles.size();) {
        FrameSeqRender& render = *lstParticles[i].render;
        render.Update(delta);
        if (!render.HasReachEnd()) {
            ++i;
            continue;
        }
        render.Remove();
        dicRenderPool[lstParticles[i].atlas].push_back(std::move(lstParticles[i]));
        lstParticles.erase(lstParticles.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void ParticleSystemManager::Dispose() {
    lstParticles.clear();
    dicAnimComp.clear();
    for (auto& [atlas, queue] : dicRenderPool) queue.clear();
    dicRenderPool.clear();
}

std::size_t ParticleSystemManager::PooledCount(Util::FName atlas) const {
    auto it = dicRenderPool.find(atlas);
    return it == dicRenderPool.end() ? 0 : it->second.size();
}

}  // namespace Engine
