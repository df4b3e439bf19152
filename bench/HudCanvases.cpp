// The battle HUD in heavy play: 300 damage texts alive at once (each floats and fades along the
// package's curves for 0.7 s and is replaced by a new one when it ends) and 120 HP bars whose
// progress changes every frame. Per render frame: the canvases' updates and the draw on the null
// device. Counters: canvas draws and allocations per frame, texts started per frame.
#include "host/NullDevice.h"
#include "host/Renderer.h"
#include "host/Scene.h"
#include "presentation/HUDElements.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/SpriteAtlases.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace Engine;

constexpr int kTexts = 300;
constexpr int kBars = 120;

struct Hud {
    std::shared_ptr<Host::Texture2D> texture = Testing::MakeAtlas(512, 64);
    std::vector<std::string> numbers;
    std::vector<HUDText*> texts;
    std::vector<HUDProgress*> bars;
    Host::RenderCamera camera;
    int frame = 0;
    int started = 0;

    std::shared_ptr<const Host::Sprite> Cut(const std::string& name, int x, int w, int h) {
        auto s = std::make_shared<Host::Sprite>();
        s->name = name;
        s->texture = texture;
        s->rect = {x, 0, w, h};
        return s;
    }

    Hud() {
        std::vector<HUDTextInfo> glyphs;
        for (int d = 0; d < 10; ++d) {
            HUDTextInfo g;
            g.key = std::to_string(d);
            g.sprite = Cut(g.key, d * 24, 24, 24);
            glyphs.push_back(g);
        }
        HUDProgressInfo bar;
        bar.key = "normal";
        bar.background = Cut("bg", 240, 96, 12);
        bar.progress = Cut("fill", 336, 96, 12);
        HUDProgressCanvas::Instance()->SortingOrder = 2;
        HUDProgressCanvas::Instance()->Initial({bar});
        HUDTextCanvas& canvas = *HUDTextCanvas::Instance();
        canvas.SortingOrder = 3;
        canvas.Initial(glyphs);
        canvas.RegisterCurve("move", Host::AnimationCurve({{0, 0, 0, 2}, {0.5f, 0.8f, 0.4f, 0}}));
        canvas.RegisterCurve("scale", Host::AnimationCurve({{0, 1.4f, 0, 0}, {0.15f, 1, 0, 0}, {0.6f, 1, 0, 0}}));
        canvas.RegisterCurve("alpha", Host::AnimationCurve({{0, 1, 0, 0}, {0.4f, 1, 0, 0}, {0.7f, 0, 0, 0}}));
        for (int n = 0; n < 1000; ++n) numbers.push_back(std::to_string(1 + (n * 7919) % 9999));
        texts.assign(kTexts, nullptr);
        for (int i = 0; i < kBars; ++i) {
            HUDProgress* b = HUDProgressCanvas::Instance()->CreateHUD();
            b->SetSkin("normal");
            b->SetPosition({static_cast<float>(i % 12) - 6, static_cast<float>(i / 12) - 5, 0});
            b->SetProgress(100);
            bars.push_back(b);
        }
        camera.orthographicSize = 10;
    }
    ~Hud() {
        HUDTextCanvas::Instance()->Dispose();
        HUDProgressCanvas::Instance()->Dispose();
        Host::Scene::Current().Clear();
    }

    HUDText* Start() {
        HUDText* t = HUDTextCanvas::Instance()->CreateHUD();
        t->SetColor({1, 0.3f, 0.3f, 1});
        t->SetPosition({static_cast<float>(started % 20) * 0.5f - 5, static_cast<float>(started % 15) * 0.6f - 4, 0});
        t->SetText(numbers[static_cast<std::size_t>(started++ % 1000)]);
        t->PlayMove("move").PlayScale("scale").PlayAlpha("alpha");
        return t;
    }

    // One render frame: the canvases step (texts that end go back to the pool and as many start),
    // every bar moves its progress.
    void Update() {
        ++frame;
        const float delta = 1.0f / 60.0f;
        HUDTextCanvas::Instance()->Update(delta);
        // At most 8 starts a frame: the texts' ends spread out, 300 alive once the first have ended.
        int starts = 0;
        for (HUDText*& t : texts)
            if ((!t || t->IsDestroy()) && starts++ < 8) t = Start();
        for (std::size_t i = 0; i < bars.size(); ++i)
            bars[i]->SetProgress(static_cast<int>((static_cast<std::size_t>(frame) + i * 3) % 101));
        HUDProgressCanvas::Instance()->Update(delta);
        HUDImageCanvas::Instance()->Update(delta);
    }
};

void BM_HudFrameNull(benchmark::State& state) {
    Hud hud;
    Host::NullDevice device(540, 960);
    device.SetRecording(false);
    const Host::RenderCamera* cameras[] = {&hud.camera};
    std::vector<Host::Drawable> drawables;
    auto frame = [&] {
        hud.Update();
        drawables.clear();
        Host::Renderer::CollectScene(drawables);
        device.RenderFrame(cameras, drawables);
        device.Present();
    };
    // Two seconds of play first: every text has been recycled, the pools and arrays have their size.
    for (int n = 0; n < 120; ++n) frame();
    const int startedBefore = hud.started;
    int live = 0;
    for (const auto& t : HUDTextCanvas::Instance()->Huds()) live += !t->IsDestroy();
    const long before = Testing::Allocations();
    for (auto _ : state) frame();
    const auto frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(Testing::Allocations() - before) / frames;
    state.counters["draws_per_frame"] = static_cast<double>(drawables.size());
    state.counters["texts_started_per_frame"] = static_cast<double>(hud.started - startedBefore) / frames;
    state.counters["live_texts"] = live;
    state.counters["draw_errors"] = static_cast<double>(device.drawErrors());
}
BENCHMARK(BM_HudFrameNull)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
