// A busy battle's effects: 2,000 live particles in 40 systems, and 100 projectiles in flight, each a
// pooled sprite with its ground shadow leaving trail puffs 10 times a second. Per render frame: the
// flights, trails, puff and effect pools, the particle simulation and mesh fill, the sprite
// renderer's draws, executed by the null device. Counters: draws and allocations per frame.
#include "config/ConfigSkillUnit.pb.h"
#include "host/GameObject.h"
#include "host/NullDevice.h"
#include "host/ParticleSystem.h"
#include "host/RenderCamera.h"
#include "host/Renderer.h"
#include "host/Scene.h"
#include "host/Transform.h"
#include "presentation/ClusterRenderManager.h"
#include "presentation/FxManager.h"
#include "presentation/ParticleSystemManager.h"
#include "presentation/TrajectoryViews.h"
#include "presentation/UIWrapEffect.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/SpriteAtlases.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kSystems = 40;
constexpr int kProjectiles = 100;

// Finds no template for any name; the UI effect manager is here only to fill its port.
std::shared_ptr<const Host::Prefab> NoTemplates(std::string_view) { return nullptr; }

// Member order matters: members are destroyed in reverse, so the pools go before the renderer and
// models they reach through the lambdas, and the renderer goes before the camera it was given.
struct Effects {
    Testing::ShadowResources resources;
    Host::RenderCamera camera;
    std::unique_ptr<Engine::ClusterRenderManager> renderer;
    std::unique_ptr<Engine::FrameAnimComponent> shotModel, puffModel;
    std::unique_ptr<Engine::FxManager> fx;
    std::unique_ptr<Engine::ParticleSystemManager> puffs;
    Engine::UIWrapEffectManager ui{&NoTemplates, nullptr, nullptr};
    Quor::BattleScenePorts ports;
    Config::ConfigSkillUnit row;
    std::vector<std::unique_ptr<Quor::Trajectory>> shots;
    std::vector<Host::ParticleSystem*> systems;
    std::vector<Host::Drawable> drawables;
    int frame = 0;

    Effects() {
        camera.orthographicSize = 9.6f;
        renderer = std::make_unique<Engine::ClusterRenderManager>(&camera);
        renderer->SetEnable(true);
        shotModel = Testing::QuadModel(Testing::MakeAtlas(64, 64), {"fly"}, 4, true);
        puffModel = Testing::QuadModel(Testing::MakeAtlas(32, 32), {"puff"}, 4, false);
        // The two atlas names match the first parts of "shot/fly" and "trail/puff" used below; any
        // other name gets null.
        const auto models = [this](std::string_view atlas) -> const Engine::FrameAnimComponent* {
            return atlas == "shot" ? shotModel.get() : atlas == "trail" ? puffModel.get() : nullptr;
        };
        fx = std::make_unique<Engine::FxManager>(models, [this] { return renderer.get(); });
        puffs = std::make_unique<Engine::ParticleSystemManager>(models, [this] { return renderer.get(); });
        ports.fx = fx.get();
        ports.particles = puffs.get();
        ports.uiEffects = &ui;
        ports.trajectoryViews = &Engine::MakeTrajectoryView;
        // Installed before the first projectile is made, because actors reach their view factory
        // and effect pool through the running ports. The struct is not copied or owned, so the
        // destructor has to uninstall it.
        Quor::SetRunningPorts(&ports);
        row.set_skin("shot/fly");
        for (int i = 0; i < kProjectiles; ++i) {
            auto shot = std::make_unique<Quor::Trajectory>();
            shot->Initial();
            // All projectiles share one row, which is declared before `shots` and so outlives
            // them.
            shot->Config_ = &row;
            // Cycles through the values 0 to 3, giving each orbit 25 of the 100 projectiles.
            shot->Orbit = static_cast<Quor::OrbitType>(i % 4);
            shot->StartPos = {static_cast<float>(i % 10) - 5.0f, -8.0f, 0};
            shot->TargetPos = {static_cast<float>(i % 7) - 3.0f, 8.0f, 0};
            shot->View->InitTrail("trail/puff", 10, 0, {-0.1f, -0.1f, 0}, {0.1f, 0.1f, 0});
            auto& view = *static_cast<Engine::TrajectoryView*>(shot->View);
            // No scene loop runs here, so the bench starts the view's parts by hand and steps them
            // itself in Update.
            view.render->Start();
            view.move->Start();
            // At 1/60 s a step, a 2 s flight takes about 120 updates, as many as the warm-up runs.
            view.SetMoveDuration(2.0f);
            shots.push_back(std::move(shot));
        }
        // 50 a second for 1 s each: 50 live per system.
        Host::ParticleTemplate t;
        t.rate = 50;
        t.lifetime = 1;
        // Above the 50 expected alive, so the cap does not cut the steady count.
        t.maxParticles = 60;
        t.startSpeed = 1;
        t.gravity = {0, -0.5f, 0};
        for (int s = 0; s < kSystems; ++s) {
            Host::GameObject* object = Host::GameObject::Create("fx");
            // Spreads the systems on a grid of 8 columns and 5 rows: number 39 lands at x = 7 - 4
            // = 3, y = 4 - 2 = 2.
            object->transform()->SetPosition({static_cast<float>(s % 8) - 4.0f, static_cast<float>(s / 8) - 2.0f, 0});
            systems.push_back(object->AddComponent<Host::ParticleSystem>(t));
        }
        drawables.reserve(64);
    }
    // Projectiles go before the pools their sprites come from, and the scene is cleared last,
    // after everything that may still refer to its objects.
    ~Effects() {
        Quor::SetRunningPorts(nullptr);
        shots.clear();
        fx->Dispose();
        puffs->Dispose();
        Host::Scene::Current().Clear();
    }

    void Update() {
        ++frame;
        // A fixed step rather than measured time, so each frame simulates the same span on a fast
        // or a slow machine.
        const float delta = 1.0f / 60.0f;
        for (auto& shot : shots) {
            auto& view = *static_cast<Engine::TrajectoryView*>(shot->View);
            // Flights start over at their target: the battle's steady stream of projectiles.
            if (view.move->elapseDelta >= view.move->duration) view.move->Start();
            view.move->Update(delta);
            view.trail->Update(delta);
            view.render->Update(delta);
        }
        fx->Update(delta);
        puffs->Update(delta);
        for (Host::ParticleSystem* system : systems) system->Simulate(delta);
        renderer->LateUpdate(delta);
        // Clearing keeps the capacity, so once the list has reached its largest size, refilling it
        // allocates nothing.
        drawables.clear();
        Host::Renderer::CollectScene(drawables);
    }

    int LiveParticles() const {
        int n = 0;
        for (const Host::ParticleSystem* system : systems) n += system->particleCount();
        return n;
    }
};

void BM_EffectsFrameNull(benchmark::State& state) {
    Effects effects;
    Host::NullDevice device(540, 960);
    device.SetRecording(false);
    const Host::RenderCamera* cameras[] = {&effects.camera};
    // Two seconds of warm-up: every pool and buffer at its steady size.
    for (int n = 0; n < 120; ++n) {
        effects.Update();
        device.RenderFrame(cameras, effects.drawables);
    }
    // Read after set-up and warm-up, so building the fixture and growing the pools stay out of the
    // count. Divided by the iterations, 30 allocations over 120 frames would show as 0.25.
    const long before = Testing::Allocations();
    for (auto _ : state) {
        effects.Update();
        device.RenderFrame(cameras, effects.drawables);
        device.Present();
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(Testing::Allocations() - before) / frames;
    // Taken from the state the last frame left, not averaged over the run: the sprite renderer's
    // commands plus the drawables collected from the scene. The particle and puff counts below are
    // last-frame values too.
    state.counters["draws_per_frame"] =
        static_cast<double>(effects.renderer->CommandBuffer().size() + effects.drawables.size());
    state.counters["particles"] = effects.LiveParticles();
    state.counters["puffs"] = static_cast<double>(effects.puffs->LiveCount());
    state.counters["projectiles"] = kProjectiles;
}
BENCHMARK(BM_EffectsFrameNull)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
