// 10,000 sprites in one instanced draw per frame, as the battle renderer submits them: the CPU
// cost of filling the per-instance arrays and submitting the draw, whole frames per second on
// the offscreen GL device (llvmpipe here), and the heap allocations a steady frame makes.
#include "host/GlDevice.h"
#include "host/NullDevice.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/DeviceScenes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kInstances = 10000;
constexpr int kWidth = 540;
constexpr int kHeight = 960;

// Frames on the GL device. With `timePresent` off only filling and submitting are timed (the
// driver queues the work); with it on, whole frames including the wait for llvmpipe to draw.
void RunGlFrames(benchmark::State& state, bool timePresent) {
    std::string why;
    const auto device = DeviceScenes::MakeGl(kWidth, kHeight, why);
    if (!device) {
        state.SkipWithError(("no EGL context: " + why).c_str());
        return;
    }
    DeviceScenes::SpriteBatch scene(kInstances, kWidth, kHeight);
    // Our code allocates only in the first frame; llvmpipe JIT-compiles a shader variant (LLVM,
    // through operator new) a few frames in, so measuring starts after ten.
    for (int n = 0; n < 10; ++n) scene.Frame(*device);
    const Host::RenderCamera* cameras[] = {&scene.camera};
    const long before = Testing::Allocations();
    for (auto _ : state) {
        scene.Fill();
        device->RenderFrame(cameras, {});
        if (!timePresent) state.PauseTiming();
        device->Present();  // also keeps the driver's queue from growing without bound
        if (!timePresent) state.ResumeTiming();
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(Testing::Allocations() - before) / static_cast<double>(state.iterations());
}

void BM_FillAndSubmit10k(benchmark::State& state) {
    RunGlFrames(state, false);
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_FillAndSubmit10k)->Unit(benchmark::kMillisecond);

void BM_Frame10k(benchmark::State& state) {
    RunGlFrames(state, true);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame10k)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frames through the null device: the cost and allocations of this code alone.
void BM_FillAndSubmit10kNull(benchmark::State& state) {
    Host::NullDevice null(kWidth, kHeight);
    null.SetRecording(false);
    DeviceScenes::SpriteBatch scene(kInstances, kWidth, kHeight);
    scene.Frame(null);
    const long before = Testing::Allocations();
    for (auto _ : state) scene.Frame(null);
    state.counters["allocs_per_frame"] =
        static_cast<double>(Testing::Allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FillAndSubmit10kNull)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
