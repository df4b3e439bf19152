// A full screen of the UI: 200 widgets (100 images of one atlas, 100 texts of 20 glyphs each,
// 2,000 glyphs) collected, batched and submitted per frame. On the null device: the CPU cost of
// this code and its draws per frame. With a new glyph every frame: the cost of growing the glyph
// atlas, on the null device and on the offscreen GL device (the upload included).
#include "gui/Font.h"
#include "gui/GRoot.h"
#include "host/NullDevice.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/DeviceScenes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6)), s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12)), s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

struct Screen {
    Screen() {
        Gui::GRoot& root = Gui::GRoot::inst();
        root.Reset();
        root.SetWindowSize(kWidth, kHeight);
        atlas = std::make_shared<Host::Texture2D>(64, 64);
        const std::string line = "能量购买天赋生命战斗英雄 Boss 12:30";  // 20 glyphs with their blanks
        for (int i = 0; i < 100; ++i) {
            const float x = static_cast<float>((i % 5) * 216), y = static_cast<float>((i / 5) * 96);
            auto image = std::make_unique<Gui::GImage>();
            image->sprite.texture = atlas, image->sprite.uv = {0, 0, 1, 1};
            image->SetXY(x, y), image->SetSize(210, 90);
            root.AddChild(Gui::Objects::Adopt(std::move(image)));
            auto text = std::make_unique<Gui::GTextField>();
            text->SetXY(x + 4, y + 30), text->SetSize(206, 40), text->SetFontSize(20);
            text->SetText(line);
            texts.push_back(text.get());
            root.AddChild(Gui::Objects::Adopt(std::move(text)));
        }
    }
    ~Screen() { Gui::GRoot::inst().Reset(); }
    int Draws(const Host::Device& device) const {
        int draws = 0;
        for (const auto& c : device.calls()) draws += c.kind == Host::DeviceCall::Kind::Draw;
        return draws;
    }
    std::shared_ptr<Host::Texture2D> atlas;
    std::vector<Gui::GTextField*> texts;
};

void BM_UiFullScreenFrame(benchmark::State& state) {
    Host::NullDevice device(kWidth, kHeight);
    Screen screen;
    for (int n = 0; n < 3; ++n) Gui::GRoot::inst().Render(device);
    device.SetRecording(true);
    device.ClearCalls();
    Gui::GRoot::inst().Render(device);
    const int draws = screen.Draws(device);
    std::size_t glyphs = 0;
    for (const auto* t : screen.texts) glyphs += t->glyphs().size();
    device.SetRecording(false);
    const long before = Testing::Allocations();
    for (auto _ : state) Gui::GRoot::inst().Render(device);
    state.counters["draws"] = draws;
    state.counters["textures"] = 2;  // the image atlas and the glyph atlas
    state.counters["glyphs"] = static_cast<double>(glyphs);
    state.counters["allocs_per_frame"] =
        static_cast<double>(Testing::Allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UiFullScreenFrame)->Unit(benchmark::kMicrosecond);

// The same screen on the offscreen GL device, whole frames: the floor of the glyph frames below.
void BM_UiFullScreenFrameGl(benchmark::State& state) {
    std::string why;
    const auto device = DeviceScenes::MakeGl(540, 960, why);
    if (!device) {
        state.SkipWithError(("no EGL context: " + why).c_str());
        return;
    }
    Screen screen;
    for (int n = 0; n < 3; ++n) Gui::GRoot::inst().Render(*device), device->Present();
    for (auto _ : state) {
        Gui::GRoot::inst().Render(*device);
        device->Present();
    }
}
BENCHMARK(BM_UiFullScreenFrameGl)->Unit(benchmark::kMillisecond)->UseRealTime();

// One text shows a glyph the atlas has not seen yet, every frame.
void RunNewGlyphFrames(benchmark::State& state, Host::Device& device) {
    Screen screen;
    Gui::GRoot::inst().Render(device);
    char32_t next = 0x4E00;
    for (auto _ : state) {
        screen.texts[static_cast<std::size_t>(next % 100)]->SetText(Utf8(next));
        if (++next > 0x9F00) next = 0x4E00;
        Gui::GRoot::inst().Render(device);
        device.Present();
    }
}

void BM_UiNewGlyphFrameNull(benchmark::State& state) {
    Host::NullDevice device(kWidth, kHeight);
    RunNewGlyphFrames(state, device);
}
BENCHMARK(BM_UiNewGlyphFrameNull)->Unit(benchmark::kMicrosecond);

void BM_UiNewGlyphFrameGl(benchmark::State& state) {
    std::string why;
    const auto device = DeviceScenes::MakeGl(540, 960, why);
    if (!device) {
        state.SkipWithError(("no EGL context: " + why).c_str());
        return;
    }
    RunNewGlyphFrames(state, *device);
}
BENCHMARK(BM_UiNewGlyphFrameGl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
