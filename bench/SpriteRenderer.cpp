// A battle's sprites as the instanced renderer draws them: 10,000 animated instances in the six
// render layers across 12 atlases (two sizes per layer, so two units in each sprite layer), moving
// and re-sorting every frame. Per render frame: the instances' updates, the sort and the filling of
// the per-instance buffers and command buffer, executed by the null device; and the whole frame on
// the offscreen GL device (llvmpipe here). Counters: draws and allocations per frame.
#include "host/GlDevice.h"
#include "host/NullDevice.h"
#include "host/RenderCamera.h"
#include "presentation/ClusterRenderManager.h"
#include "presentation/FrameSeqRender.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/DeviceScenes.h"
#include "tests/common/SpriteAtlases.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Engine::RenderLayer;

constexpr int kWidth = 540;
constexpr int kHeight = 960;

struct LayerPlan {
    RenderLayer layer;
    int atlases;
    int instances;
};
// 12 atlases, 10,000 instances; a ground shadow under every hero and monster.
constexpr LayerPlan kPlan[] = {{RenderLayer::RL_EffectShadow, 0, 2500}, {RenderLayer::RL_BkgEffect, 2, 1000},
                               {RenderLayer::RL_Hero, 3, 1000},         {RenderLayer::RL_Monster, 3, 1500},
                               {RenderLayer::RL_Effect, 2, 2500},       {RenderLayer::RL_Common, 2, 1500}};

struct Battle {
    Testing::ShadowResources resources;
    Host::RenderCamera camera;
    std::unique_ptr<Engine::ClusterRenderManager> renderer;
    std::vector<std::unique_ptr<Engine::FrameAnimComponent>> models;
    std::vector<std::unique_ptr<Engine::FrameSeqRender>> sprites;
    int frame = 0;

    Battle() {
        camera.orthographicSize = kHeight / 2.0f;
        camera.position = {kWidth / 2.0f, kHeight / 2.0f, -10};
        renderer = std::make_unique<Engine::ClusterRenderManager>(&camera);
        renderer->SetEnable(true);
        int atlasNumber = 0;
        for (const LayerPlan& plan : kPlan) {
            std::vector<const Engine::FrameAnimComponent*> layerModels;
            for (int a = 0; a < plan.atlases; ++a, ++atlasNumber) {
                // Two pixel sizes per layer: two units.
                auto atlas = Testing::MakeAtlas(a % 2 ? 128 : 256, 256,
                                                {static_cast<std::uint8_t>(40 + 18 * atlasNumber), 128, 200, 255});
                const std::string prefix = "m" + std::to_string(atlasNumber) + "_";
                models.push_back(Testing::QuadModel(atlas, {prefix + "idle", prefix + "run", prefix + "atk"}, 8));
                layerModels.push_back(models.back().get());
            }
            if (!layerModels.empty()) renderer->AddFrameAnimComponents(plan.layer, layerModels);
            const int firstModel = static_cast<int>(models.size()) - plan.atlases;
            for (int i = 0; i < plan.instances; ++i) {
                auto sprite = std::make_unique<Engine::FrameSeqRender>();
                sprite->SetLayer(plan.layer);
                sprite->SetPosition({static_cast<float>((i * 37) % kWidth), static_cast<float>((i * 91) % kHeight), 0});
                sprite->SetScale({24, 24, 1});
                const Engine::FrameAnimComponent* model =
                    plan.atlases ? models[static_cast<std::size_t>(firstModel + i % plan.atlases)].get() : nullptr;
                renderer->AddRenderComp(sprite.get(), model);
                if (model) {
                    sprite->SetSequence(Util::FName(model->anims[static_cast<std::size_t>(i % 3)].name));
                    sprite->SetLoop(true);
                    sprite->SetSpeed(0.5f + static_cast<float>(i % 4) * 0.25f);
                }
                sprites.push_back(std::move(sprite));
            }
        }
    }

    // One render frame of play: every instance updates (a frame step every few frames), a quarter of
    // them walk and re-sort by height, then the renderer records its draws.
    void Update() {
        ++frame;
        const float delta = 1.0f / 60.0f;
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            Engine::FrameSeqRender& s = *sprites[i];
            if (i % 4 == static_cast<std::size_t>(frame % 4)) {
                const Host::Vector3& p = s.Position();
                const float y = p.y > kHeight ? 0.0f : p.y + 1.5f;
                s.SetPosition({p.x, y, 0});
                s.SetSortingOrder(-static_cast<int>(y));
            }
            s.Update(delta);
        }
        renderer->LateUpdate(delta);
    }

    int Units() const {
        int units = 0;
        for (const LayerPlan& plan : kPlan) units += renderer->GetLayer(plan.layer)->Count();
        return units;
    }
};

void Report(benchmark::State& state, const Battle& battle, long allocationsBefore) {
    const auto frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(Testing::Allocations() - allocationsBefore) / frames;
    state.counters["draws_per_frame"] = static_cast<double>(battle.renderer->CommandBuffer().size());
    state.counters["units"] = battle.Units();
    state.counters["instances"] = static_cast<double>(battle.sprites.size());
    state.SetItemsProcessed(state.iterations() * static_cast<long>(battle.sprites.size()));
}

// Update, sort and fill, executed by the null device: this code's own cost per frame.
void BM_SpriteFrameNull(benchmark::State& state) {
    Battle battle;
    Host::NullDevice device(kWidth, kHeight);
    device.SetRecording(false);
    const Host::RenderCamera* cameras[] = {&battle.camera};
    for (int n = 0; n < 10; ++n) {
        battle.Update();
        device.RenderFrame(cameras, {});
    }
    const long before = Testing::Allocations();
    for (auto _ : state) {
        battle.Update();
        device.RenderFrame(cameras, {});
        device.Present();
    }
    Report(state, battle, before);
}
BENCHMARK(BM_SpriteFrameNull)->Unit(benchmark::kMillisecond);

// The whole frame on GL: update, sort, fill, the draws and the wait for llvmpipe to finish them.
void BM_SpriteFrameGl(benchmark::State& state) {
    std::string why;
    const auto gl = DeviceScenes::MakeGl(kWidth, kHeight, why);
    if (!gl) {
        state.SkipWithError(("no EGL context: " + why).c_str());
        return;
    }
    Host::GlDevice& device = *gl;
    Battle battle;
    const Host::RenderCamera* cameras[] = {&battle.camera};
    // llvmpipe compiles shader variants through operator new a few frames in.
    for (int n = 0; n < 10; ++n) {
        battle.Update();
        device.RenderFrame(cameras, {});
        device.Present();
    }
    const long before = Testing::Allocations();
    for (auto _ : state) {
        battle.Update();
        device.RenderFrame(cameras, {});
        device.Present();
    }
    Report(state, battle, before);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpriteFrameGl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
