/*
 * Routes effect requests to whichever ports are running at the moment of the call, and implements
 * a null pool that plays nothing but remembers what was asked. CreatePlay appends an entry that
 * stays in the list after Recycle, which only flags it, so Plays and Paths still show recycled
 * effects while LiveCount leaves them out. Pointers handed out stay valid until Reset or the
 * pool's end.
 */
#include "battle/ports/ActorViews.h"

#include "engine/EngineLogger.h"
#include "engine/battleworld/BattleEntity.h"
#include "util/MainThread.h"

namespace Quor {

namespace {

struct NoEffects final : IFxManager {
    IFxEffect* CreatePlay(std::string_view, const Host::Vector3&, bool, bool, Engine::RenderLayer) override {
        return nullptr;
    }
    void Recycle(IFxEffect*) override {}
};

}  // namespace

IFxManager& FxManager::Instance() {
    QUOR_ASSERT_MAIN_THREAD("FxManager::Instance");
    static NoEffects none;
    // Read anew on each call, so a change of ports takes effect with the next one.
    IFxManager* pool = RunningPorts().fx;
    return pool ? *pool : none;
}

IUiEffect* UiEffects::CreateFX(std::string_view path, const Host::Vector3& world) {
    QUOR_ASSERT_MAIN_THREAD("UiEffects::CreateFX");
    if (IUiEffects* effects = RunningPorts().uiFx) return effects->CreateFX(path, world);
    static bool logged = false;
    if (!logged) Engine::EngineLogger::LogWarning("uiFx.CreateFX: not built in this program, dropped");
    logged = true;
    return nullptr;
}

IFxEffect* NullFxManager::CreatePlay(std::string_view path, const Host::Vector3& position, bool loop, bool focus,
                                     Engine::RenderLayer layer) {
    const Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    if (path.empty()) return nullptr;
    // Without a battle world rendering counts as on; focus skips this check but not the empty-path
    // one above.
    if (!focus && world && !world->IsPlayRender()) return nullptr;
    auto effect = std::make_unique<NullFxEffect>();
    effect->path = std::string(path);
    effect->position = position;
    effect->loop = loop;
    effect->focus = focus;
    effect->layer = layer;
    // Growing the vector moves the owning pointers, not the effects, so earlier results stay
    // usable.
    effects.push_back(std::move(effect));
    return effects.back().get();
}

void NullFxManager::Recycle(IFxEffect* effect) {
    for (auto& e : effects) {
        if (e.get() == effect) {
            e->recycled = true;
            e->enable = false;
        }
    }
}

std::vector<NullFxEffect*> NullFxManager::Plays() const {
    std::vector<NullFxEffect*> out;
    for (const auto& e : effects) out.push_back(e.get());
    return out;
}

std::vector<std::string> NullFxManager::Paths() const {
    std::vector<std::string> out;
    for (const auto& e : effects) out.push_back(e->path);
    return out;
}

int NullFxManager::LiveCount() const {
    int count = 0;
    for (const auto& e : effects) count += e->recycled ? 0 : 1;
    return count;
}

}  // namespace Quor
