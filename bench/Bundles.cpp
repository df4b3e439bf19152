// Loading every bundle a battle needs from the installed folders beside the program: cold (file,
// container checks, every asset decoded, then unloaded), cached (already loaded: a reference
// more and back), against reading the same bytes from disk.
#include "app/AssetManager.h"
#include "app/VersionManager.h"
#include "host/Application.h"
#include "host/CommandLine.h"
#include "host/Debug.h"
#include "host/Files.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The list is built once, on first use. It has 25 entries: six heroes, nine other characters,
// seven effects and three single bundles. Its size is also the item count per iteration, so a new
// name adjusts the rates by itself.
const std::vector<std::string>& BattleBundles() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const char* hero :
             {"hero_archer", "hero_mage", "hero_monk", "hero_storm", "hero_trickster", "hero_warden"})
            n.push_back(std::string("character/") + hero + ".bin");
        for (const char* m : {"boss_golem", "boss_lich", "boss_whelp", "monster_bat", "monster_goblin", "monster_orc",
                              "monster_slime", "herobed", "herotemp"})
            n.push_back(std::string("character/") + m + ".bin");
        for (const char* fx : {"fx_common", "fx_hero", "fx_melee", "fx_state", "fx_talent", "fx_yujing", "hudpackage"})
            n.push_back(std::string("effect/") + fx + ".bin");
        n.push_back("terrain/map_pvp1.bin");
        n.push_back("common/commonshadow.bin");
        n.push_back("shader/shader.bin");
        return n;
    }();
    return names;
}

// Created on first use and kept until the process ends, so all benchmarks share one manager and
// its loaded bundles. The asset path has to be set before Init().
Engine::AssetManager& Model() {
    static Engine::AssetManager* model = [] {
        Host::Debug::SetVerbose(false);
        Host::Application::SetStreamingAssetsPath(Host::CommandLine::DefaultPackagedPath());
        auto* m = new Engine::AssetManager(nullptr, "android/model/", "model");
        m->Init();
        return m;
    }();
    return *model;
}

// Takes one reference on each bundle, which a matching UnloadAll() gives back. With decode it also
// loads every asset by name; without it, only the bundle lookup is measured.
void LoadAll(benchmark::State& state, bool decode) {
    Engine::AssetManager& model = Model();
    for (const std::string& name : BattleBundles()) {
        auto info = model.LoadAssetBundle(name);
        if (!info) {
            state.SkipWithError(("missing bundle " + name).c_str());
            return;
        }
        if (decode)
            for (const std::string& asset : info->assetBundle->GetAllAssetNames())
                benchmark::DoNotOptimize(info->assetBundle->LoadAsset(asset));
    }
}

void UnloadAll() {
    for (const std::string& name : BattleBundles()) Model().UnloadAssetBundle(name);
}

void BM_BattleBundlesCold(benchmark::State& state) {
    for (auto _ : state) {
        LoadAll(state, true);
        // Gives back the only references, so the next iteration starts from unloaded bundles. The
        // operating system may still have the files in memory: cold refers to the manager, not to
        // the disk.
        UnloadAll();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(BattleBundles().size()));
}
BENCHMARK(BM_BattleBundlesCold)->Unit(benchmark::kMillisecond);

void BM_BattleBundlesCached(benchmark::State& state) {
    // This outer set of references keeps the bundles loaded throughout the loop. Inside it the
    // count goes from one to two and back; without this line every pass would be a cold load.
    LoadAll(state, true);
    for (auto _ : state) {
        LoadAll(state, false);
        UnloadAll();
    }
    // Returns the outer references, so a benchmark that follows does not find the bundles already
    // loaded.
    UnloadAll();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(BattleBundles().size()));
}
BENCHMARK(BM_BattleBundlesCached)->Unit(benchmark::kMicrosecond);

void BM_BattleBundleBytesFromDisk(benchmark::State& state) {
    Model();
    std::vector<std::string> paths;
    // Paths are resolved before timing, which leaves just the file reads in the loop.
    for (const std::string& name : BattleBundles()) paths.push_back(Model().ResolvePath(name));
    std::int64_t bytes = 0;
    for (auto _ : state)
        for (const std::string& p : paths) {
            auto data = Host::ReadAllBytes(p);
            if (!data) {
                state.SkipWithError(("missing file " + p).c_str());
                return;
            }
            // Summed over all iterations, because SetBytesProcessed expects the total of the run.
            bytes += static_cast<std::int64_t>(data->size());
            benchmark::DoNotOptimize(data);
        }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_BattleBundleBytesFromDisk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
