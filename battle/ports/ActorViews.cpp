#include "battle/ports/ActorViews.h"

#include "engine/battleworld/BattleEntity.h"
#include "util/MainThread.h"

namespace Quor {

namespace {

NullFxManager& NullPool() {
    static NullFxManager pool;
    return pool;
}

IFxManager* current = nullptr;

}  // namespace

IFxManager& FxManager::Instance() {
    QUOR_ASSERT_MAIN_THREAD("FxManager::Instance");
    return current ? *current : NullPool();
}

void FxManager::Set(IFxManager* manager) {
    QUOR_ASSERT_MAIN_THREAD("FxManager::Set");
    current = manager;
}

IFxEffect* NullFxManager::CreatePlay(std::string_view path, const Host::Vector3& position, bool loop, bool focus,
                                     Engine::RenderLayer layer) {
    const Engine::BattleEntity* world = Engine::BattleEntity::Instance();
    if (path.empty()) return nullptr;
    if (!focus && world && !world->IsPlayRender()) return nullptr;
    auto effect = std::make_unique<NullFxEffect>();
    effect->path = std::string(path);
    effect->position = position;
    effect->loop = loop;
    effect->focus = focus;
    effect->layer = layer;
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
