// 10,000 sprites in one instanced draw per frame, as the battle renderer submits them: the CPU
// cost of filling the per-instance arrays and submitting the draw, whole frames per second on
// the offscreen GL device (llvmpipe here), and the heap allocations a steady frame makes.
#include "bench/AllocationCounter.h"
#include "host/CommandBuffer.h"
#include "host/EglContext.h"
#include "host/GlDevice.h"
#include "host/Material.h"
#include "host/NullDevice.h"
#include "host/RenderCamera.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int kInstances = 10000;
constexpr int kWidth = 540;
constexpr int kHeight = 960;

struct Scene {
    std::unique_ptr<Host::GlDevice> device;
    Host::Mesh quad;
    std::unique_ptr<Host::Material> material;
    Host::MaterialPropertyBlock block;
    Host::CommandBuffer buffer;
    Host::RenderCamera camera;
    std::vector<Host::Matrix4x4> matrices = std::vector<Host::Matrix4x4>(kInstances);
    std::vector<Host::Vector4> colours = std::vector<Host::Vector4>(kInstances);
    int frame = 0;

    bool Make(std::string& why, bool gl = true) {
        if (gl) {
            auto surface = Host::EglContext::Create(kWidth, kHeight, &why);
            if (!surface) return false;
            device = std::make_unique<Host::GlDevice>(std::move(surface));
        }
        const Host::Color32 white{255, 255, 255, 255};
        const std::vector<Host::Vertex> v{{{-0.5f, -0.5f, 0}, white, {0, 0}},
                                          {{-0.5f, 0.5f, 0}, white, {0, 1}},
                                          {{0.5f, 0.5f, 0}, white, {1, 1}},
                                          {{0.5f, -0.5f, 0}, white, {1, 0}}};
        const std::vector<std::uint16_t> i{0, 1, 2, 0, 2, 3};
        quad.SetVertices(v);
        quad.SetIndices(i);
        material = std::make_unique<Host::Material>("Host/Unlit");
        material->SetColor("_Color", {1, 1, 1, 1});
        material->blendMode = Host::BlendMode::Alpha;
        material->enableInstancing = true;
        camera.orthographicSize = kHeight / 2.0f;
        camera.position = {kWidth / 2.0f, kHeight / 2.0f, -10};
        camera.AddCommandBuffer(Host::CameraEvent::BeforeForwardAlpha, &buffer);
        return true;
    }

    // Our code allocates only in the first frame; llvmpipe JIT-compiles a shader variant (LLVM,
    // through operator new) a few frames in, so measuring starts after ten.
    void WarmUp(std::span<const Host::RenderCamera* const> cameras) {
        for (int n = 0; n < 10; ++n) {
            Fill();
            device->RenderFrame(cameras, {});
            device->Present();
        }
    }

    // What the sprite renderer does each frame: new transforms and colours, one recorded draw.
    void Fill() {
        ++frame;
        for (int n = 0; n < kInstances; ++n) {
            const float x = static_cast<float>((n * 37 + frame) % kWidth);
            const float y = static_cast<float>((n * 91) % kHeight);
            matrices[static_cast<std::size_t>(n)] =
                Host::Matrix4x4::TRS({x, y, 0}, Host::Quaternion::identity(), {6, 6, 1});
            colours[static_cast<std::size_t>(n)] = {static_cast<float>(n % 7) / 7, 0.5f, 1, 0.8f};
        }
        block.SetVectorArray("_color", colours);
        buffer.Clear();
        buffer.DrawMeshInstanced(quad, 0, *material, 0, matrices, kInstances, &block);
    }
};

// Frames on the GL device. With `timePresent` off only filling and submitting are timed (the
// driver queues the work); with it on, whole frames including the wait for llvmpipe to draw.
void RunGlFrames(benchmark::State& state, bool timePresent) {
    Bench::CountOnlyThisThread();
    Scene scene;
    std::string why;
    if (!scene.Make(why)) {
        state.SkipWithError(("no EGL context: " + why).c_str());
        return;
    }
    const Host::RenderCamera* cameras[] = {&scene.camera};
    scene.WarmUp(cameras);
    const long before = Bench::Allocations();
    for (auto _ : state) {
        scene.Fill();
        scene.device->RenderFrame(cameras, {});
        if (!timePresent) state.PauseTiming();
        scene.device->Present();  // also keeps the driver's queue from growing without bound
        if (!timePresent) state.ResumeTiming();
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(Bench::Allocations() - before) / static_cast<double>(state.iterations());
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
    Bench::CountOnlyThisThread();
    Scene scene;
    scene.device.reset();
    Host::NullDevice null(kWidth, kHeight);
    null.SetRecording(false);
    std::string why;
    scene.Make(why, false);
    const Host::RenderCamera* cameras[] = {&scene.camera};
    scene.Fill();
    null.RenderFrame(cameras, {});
    const long before = Bench::Allocations();
    for (auto _ : state) {
        scene.Fill();
        null.RenderFrame(cameras, {});
        null.Present();
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(Bench::Allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FillAndSubmit10kNull)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
