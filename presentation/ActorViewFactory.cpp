/*
 * Attaches the view components of heroes and monsters, and holds the replaceable sources of sprite
 * models and jitter. Each source is a function's static, shared by its setter and its reader.
 * While a source is empty, models come back null and jitter comes from a local random engine.
 */
#include "presentation/ActorViewFactory.h"

#include "presentation/ActorRenderComponent.h"
#include "presentation/HeroDragComponent.h"
#include "presentation/HeroViews.h"
#include "presentation/MonsterHUDComponent.h"
#include "presentation/MonsterViews.h"

#include <random>

namespace Quor {

namespace {

// Built on first use, so a setter called during another file's static initialization still finds
// it ready.
ViewModels::Source& ModelSource() {
    static ViewModels::Source source;
    return source;
}

ViewRandom::Source& RandomSource() {
    static ViewRandom::Source source;
    return source;
}

}  // namespace

void ViewModels::SetSource(Source source) { ModelSource() = std::move(source); }

const Engine::FrameAnimComponent* ViewModels::GetModelSync(std::uint8_t kind, std::string_view name) {
    const Source& source = ModelSource();
    return source ? source(kind, name) : nullptr;
}

void ViewRandom::SetSource(Source source) { RandomSource() = std::move(source); }

float ViewRandom::Range(float min, float max) {
    if (const Source& source = RandomSource()) return source(min, max);
    // Seeded once and kept, so later calls continue one sequence; the distribution needs min <=
    // max.
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_real_distribution<float>(min, max)(engine);
}

void MakeHeroViews(Hero& hero) {
    auto* render = hero.AddComponent<HeroRenderComponent>();
    auto* animation = hero.AddComponent<HeroAnimationComponent>();
    hero.AddComponent<HeroDragComponent>();
    hero.AddComponent<HeroLevelRenderComponent>();
    hero.SetViews(render, animation);
}

void MakeMonsterViews(Monster& monster) {
    auto* render = monster.AddComponent<MonsterRenderComponent>();
    auto* animation = monster.AddComponent<MonsterAnimationComponent>();
    monster.AddComponent<MonsterSmoothComponent>();
    auto* hud = monster.AddComponent<MonsterHUDComponent>();
    // The one animation component fills two of the view slots.
    monster.SetViews(render, animation, animation, hud);
}

}  // namespace Quor
