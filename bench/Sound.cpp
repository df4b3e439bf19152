// The sound manager's frame with 32 looping voices on the null output: eight names, each limited
// to four voices, in one group limited to 32, so every new voice fades an older one of its name
// out. Reports CPU per frame and allocations per frame, in steady play and with a new voice every
// ten frames, and the frame loop's own share for comparison.
#include "app/DesktopSDK.h"
#include "app/SDKManager.h"
#include "app/SoundManager.h"
#include "config/ConfigDataGroupBase.h"
#include "config/ConfigSound.pb.h"
#include "host/Application.h"
#include "host/AudioData.h"
#include "host/AudioDevice.h"
#include "host/BundleFormat.h"
#include "host/FrameLoop.h"
#include "host/Scene.h"
#include "host/Time.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/TableFiles.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kNames = 8;
constexpr int kFirstId = 100;

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string LoopClip() {
    Host::AudioPcm pcm;
    pcm.channels = 1;
    pcm.sampleRate = 8000;
    pcm.samples.assign(8000, 1000);
    return Host::EncodeWav(pcm);
}

// The packaged folder: the table, one bundle per name and the folder's manifest.
void WriteContent(const std::filesystem::path& packaged) {
    Config::ConfigSound table;
    std::string manifest = R"({"bundles":{)";
    for (int i = 0; i < kNames; ++i) {
        const std::string file = "sfx/Loop" + std::to_string(i);
        auto* entry = table.add_data();
        entry->set_key(kFirstId + i);
        Config::ConfigSoundUnit& u = *entry->mutable_value();
        u.set_id(kFirstId + i);
        u.set_filename(file);
        u.set_loop(1);
        u.set_volume(80);
        u.set_priority(10 * i);
        u.set_pitch(100);
        u.set_killgroup(1);
        u.set_killgrouplimit(32);
        u.set_killsinglelimit(4);
        const std::string bundle = Engine::SoundManager::BundleName(file);
        Host::BundleWriter w;
        w.Add(Engine::SoundManager::AssetName(file), Host::AssetType::Audio, LoopClip());
        WriteFile(packaged / "android/sound" / bundle, w.Finish());
        manifest += (i ? ",\"" : "\"") + bundle + "\":[]";
    }
    manifest += "}}";
    Host::BundleWriter w;
    w.Add("AssetBundleManifest", Host::AssetType::Manifest, manifest);
    WriteFile(packaged / "android/sound/sound", w.Finish());
    Testing::WriteTableFile(packaged, table);
}

struct SoundBench {
    SoundBench() {
        root = std::filesystem::temp_directory_path() / ("quor-bench-sound-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        WriteContent(root / "packaged");
        Host::Application::SetPersistentDataPath((root / "data").string());
        Host::Application::SetStreamingAssetsPath((root / "packaged").string());
        Host::Audio::SetDevice(std::make_unique<Host::NullAudioDevice>());
        sdk.Init(Engine::SDKSettings{});
        Engine::ConfigDataGroupBase::DisposeAll();
        loop = std::make_unique<Host::FrameLoop>(std::make_unique<Host::SteppedClock>(1.0 / 60.0));
        sound.Init();
        sound.InitManifest();
        // Every name once, then until 32 voices are up, each load finished before the next.
        for (int i = 0; i < 32; ++i) Start(kFirstId + i % kNames);
    }
    ~SoundBench() {
        sound.Clear();
        loop.reset();
        Engine::ConfigDataGroupBase::DisposeAll();
        Host::Audio::SetDevice(nullptr);
        Host::Scene::Current().Clear();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void Start(int id) {
        sound.PlayEffect(id);
        for (int f = 0; f < 600 && sound.loadingCount() > 0; ++f) Frame();
    }
    void Frame() {
        loop->Step();
        sound.Tick();
    }

    std::filesystem::path root;
    Engine::SDKManager sdk;
    std::unique_ptr<Host::FrameLoop> loop;
    Engine::SoundManager sound;
};

void Report(benchmark::State& state, long allocations, const SoundBench& b) {
    state.counters["allocs_per_iter"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["running"] = static_cast<double>(b.sound.runningCount());
    state.counters["fading"] = static_cast<double>(b.sound.fadingCount());
}

// Playing voices only: Tick alone walks them, their fades and their end times; no requests.
void BM_TickSteady(benchmark::State& state) {
    SoundBench b;
    for (int i = 0; i < 60; ++i) b.Frame();  // let the first fades finish
    const long before = Testing::Allocations();
    for (auto _ : state) b.sound.Tick();
    Report(state, Testing::Allocations() - before, b);
}
BENCHMARK(BM_TickSteady);

// A new voice of a name already at its limit every ten frames: the oldest fades out and the
// newcomer takes a finished voice again.
void BM_FrameWithLimitsAndFades(benchmark::State& state) {
    SoundBench b;
    for (int i = 0; i < 60; ++i) b.Frame();
    int frame = 0;
    const long before = Testing::Allocations();
    for (auto _ : state) {
        if (++frame % 10 == 0) b.sound.PlayEffect(kFirstId + (frame / 10) % kNames);
        b.Frame();
    }
    Report(state, Testing::Allocations() - before, b);
}
BENCHMARK(BM_FrameWithLimitsAndFades);

// The same scene's frame loop without the sound manager's Tick: subtract it from the above.
void BM_FrameLoopOnly(benchmark::State& state) {
    SoundBench b;
    for (int i = 0; i < 60; ++i) b.Frame();
    for (auto _ : state) b.loop->Step();
}
BENCHMARK(BM_FrameLoopOnly);

}  // namespace

BENCHMARK_MAIN();
