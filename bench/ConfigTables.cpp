// Table loading through the holders against a bare parse of the same bytes, and lookups by id
// and by value key on a table of 10,000 rows.
#include "app/SDKManager.h"
#include "app/VersionManager.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigTableList.h"
#include "config/ConfigTableRegistry.h"
#include "config/StaticConfigUtil.h"
#include "host/Application.h"
#include "host/CommandLine.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Pairs a holder load with a bare parse for each listed table, then times lookups on a generated
// effect table. Both setups work through the process-wide streaming assets path and the shared
// groups, so they run before any timed loop and drop groups that may hold rows from another
// folder. The load loop throws the groups away with the clock stopped, which makes each pass load
// again. The lookup loops keep them, so one load serves the whole run.
Engine::SDKManager& Sdk() {
    static Engine::SDKManager* sdk = [] {
        auto* s = new Engine::SDKManager();
        s->Init();
        return s;
    }();
    return *sdk;
}

// The built data set sits in the packaged folder beside the program.
void UseBuiltData() {
    Sdk();
    const std::string folder = Host::CommandLine::DefaultPackagedPath();
    // The path is set only when it differs, but the groups are dropped either way, so rows loaded
    // by an earlier benchmark never shorten the first load here.
    if (Host::Application::streamingAssetsPath() != folder) Host::Application::SetStreamingAssetsPath(folder);
    Engine::ConfigDataGroupBase::DisposeAll();
    Engine::ConfigDataGroupBase::ReleaseRetired();
}

// A file that cannot be opened gives an empty string: no characters reach the stream and nothing
// is thrown.
std::string ReadBytes(const std::string& table) {
    std::ifstream in(fs::path(Host::Application::streamingAssetsPath()) / "Configs" / (table + ".bin"),
                     std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

template <class TTable>
void BM_HolderLoad(benchmark::State& state) {
    using Row = typename Engine::ConfigTableOf<TTable>::Row;
    UseBuiltData();
    for (auto _ : state) {
        auto* group = Engine::ConfigDataGroup<Row>::Instance();
        benchmark::DoNotOptimize(group->Count());
        // Disposal is kept off the clock; without it the second pass would find the table already
        // loaded and time only the access.
        state.PauseTiming();
        Engine::ConfigDataGroupBase::DisposeAll();
        Engine::ConfigDataGroupBase::ReleaseRetired();
        state.ResumeTiming();
    }
}

template <class TTable>
void BM_BareParse(benchmark::State& state) {
    UseBuiltData();
    // The unqualified message name doubles as the file name: Config::ConfigHero reads
    // Configs/ConfigHero.bin.
    const std::string bytes = ReadBytes(TTable::descriptor()->name());
    for (auto _ : state) {
        // A fresh message per pass makes the parse allocate its rows again; its destruction at the
        // end of the pass is timed too.
        TTable table;
        benchmark::DoNotOptimize(table.ParseFromString(bytes));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// clang-format off
#define QUOR_USED_TABLES(X)                                                                  \
    X(ConfigBase) X(ConfigFxProperty) X(ConfigGlobal) X(ConfigHero) X(ConfigHeroProduce)      \
    X(ConfigIntensify) X(ConfigModeBase) X(ConfigMonster) X(ConfigMonsterGroup)               \
    X(ConfigMonsterWave) X(ConfigPveMonsterHpSp) X(ConfigPvpBoss) X(ConfigPvpMonsterHpSp)     \
    X(ConfigSkill) X(ConfigSound) X(ConfigState) X(ConfigSurvivalModeHpSp)                    \
    X(ConfigSurvivalModePhases) X(ConfigTrajectoryOffset)
// clang-format on
#define QUOR_BENCH_TABLE(Table)                                                       \
    BENCHMARK_TEMPLATE(BM_HolderLoad, Config::Table)->Name("Load/" #Table "/holder"); \
    BENCHMARK_TEMPLATE(BM_BareParse, Config::Table)->Name("Load/" #Table "/bare");
// Expands to two registrations per table, for example "Load/ConfigHero/holder" and
// "Load/ConfigHero/bare".
QUOR_USED_TABLES(QUOR_BENCH_TABLE)

constexpr int kRows = 10000;

// A packaged folder whose effect table has 10,000 rows, paths "fx_bench/effect_<i>".
void UseLargeTable() {
    Sdk();
    // Written once per process; the process id in the folder name keeps concurrent runs apart.
    static const std::string folder = [] {
        const fs::path dir = fs::temp_directory_path() / ("quor-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir / "Configs");
        Config::ConfigFxProperty table;
        for (int i = 1; i <= kRows; ++i) {
            auto* entry = table.add_data();
            entry->set_key(i);
            entry->mutable_value()->set_id(i);
            entry->mutable_value()->set_path("fx_bench/effect_" + std::to_string(i));
            entry->mutable_value()->set_scale(1.0f);
        }
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before the path is handed out.
        std::ofstream(dir / "Configs" / "ConfigFxProperty.bin", std::ios::binary) << table.SerializeAsString();
        return dir.string();
    }();
    // True on the first call or after UseBuiltData. Groups from the other folder must go then, or
    // lookups would search the packaged table.
    if (Host::Application::streamingAssetsPath() != folder) {
        Host::Application::SetStreamingAssetsPath(folder);
        Engine::ConfigDataGroupBase::DisposeAll();
        Engine::ConfigDataGroupBase::ReleaseRetired();
    }
}

void BM_LookupById(benchmark::State& state) {
    UseLargeTable();
    int id = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Engine::ConfigDataGroup<Config::ConfigFxPropertyUnit>::Instance()->Get(id));
        // Cycles through the keys 1 to 10000: 9999 gives 10000, and 10000 gives 0 + 1 = 1, so no
        // lookup misses.
        id = id % kRows + 1;
    }
}
BENCHMARK(BM_LookupById)->Name("Lookup/10000rows/by_id");

// A scan by Path: the row at the given position in file order.
void BM_LookupByPath(benchmark::State& state) {
    UseLargeTable();
    const std::string path = "fx_bench/effect_" + std::to_string(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(StaticConfigUtil::GetFXProperty(path));
}
// Rows 1, 5000 and 10000 show how the cost of the scan grows with position.
BENCHMARK(BM_LookupByPath)->Name("Lookup/10000rows/by_path")->Arg(1)->Arg(kRows / 2)->Arg(kRows);

}  // namespace

BENCHMARK_MAIN();
