// Two full boards of heroes (15 cells each) with their states, one logic frame at a time: (a) the frame
// alone, per hero; (b) the frame with one state line per hero through the command handler, per hero.
// Every heap allocation of the program is counted.
#include "app/SDKManager.h"
#include "battle/LogicCmdHandler.h"
#include "battle/actors/Hero.h"
#include "battle/actors/HeroCollection.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/map/GameMap.h"
#include "battle/map/MapData.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigFxProperty.pb.h"
#include "config/ConfigGlobal.pb.h"
#include "config/ConfigHero.pb.h"
#include "config/ConfigState.pb.h"
#include "engine/battleworld/BattleEntity.h"
#include "host/Application.h"
#include "host/Debug.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/TableFiles.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCamps = 2;
constexpr int kCells = 15;
constexpr int kHeroes = kCamps * kCells;
constexpr int kStates = 4;  // rows 11..14, four state types

// Table files in a folder of their own, loaded by the first lookup.
struct Tables {
    Tables() {
        Host::Debug::SetVerbose(false);
        root = std::filesystem::temp_directory_path() / ("quor-bench-actors-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "Configs");
        Config::ConfigHero heroes;
        for (int id : {1001, 1002, 1003}) {
            auto* entry = heroes.add_data();
            entry->set_key(id);
            entry->mutable_value()->set_id(id);
            entry->mutable_value()->set_high(2.0f);
            entry->mutable_value()->set_scale(1.0f);
        }
        Testing::WriteTableFile(root, heroes);
        Config::ConfigState states;
        const int types[kStates] = {1001, 2001, 2002, 3007};
        for (int i = 0; i < kStates; ++i) {
            auto* entry = states.add_data();
            entry->set_key(11 + i);
            auto* row = entry->mutable_value();
            row->set_id(11 + i);
            row->set_statetype(types[i]);
            row->set_stateeffect(i % 2 ? "" : "fx/state");
            for (int c : {1, 40, 50, 60}) row->add_discolor(c);
        }
        Testing::WriteTableFile(root, states);
        Testing::WriteTableFile(root, Config::ConfigFxProperty());
        Testing::WriteTableFile(root, Config::ConfigGlobal());
        Host::Application::SetStreamingAssetsPath(root.string());
        sdk.Init();
        Engine::ConfigDataGroupBase::DisposeAll();
    }
    ~Tables() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
    Engine::SDKManager sdk;
};

struct Boards {
    Boards() : world(kCamps) {
        static Tables tables;
        Quor::MapData map;
        map.row = 3;
        map.column = 5;
        for (int i = 0; i < kCells; ++i) {
            map.campA.cells.push_back({(i % 5) * 1000, (i / 5) * 1000});
            map.campB.cells.push_back({(i % 5) * 1000, 10000 + (i / 5) * 1000});
        }
        world.CreateMap(map, nullptr);
        world.SetCorrectFrameRate(0);
        lines.reserve(kHeroes * 4);
        for (int camp = 0; camp < kCamps; ++camp) {
            for (int cell = 0; cell < kCells; ++cell) {
                const int instance = 1 + camp * kCells + cell;
                handler.ProcessCmd("1,0," + std::to_string(camp) + "," + std::to_string(1001 + cell % 3) + "," +
                                   std::to_string(instance) + ",1," + std::to_string(cell) + ",0");
                for (int s = 0; s < kStates; ++s) {
                    handler.ProcessCmd("7,0," + std::to_string(camp) + "," + std::to_string(instance) + "," +
                                       std::to_string(11 + s) + ",1");
                }
                // Per frame: the hero's state value toggles between two non-zero values.
                for (int v = 0; v < 2; ++v) {
                    lines.push_back("7,0," + std::to_string(camp) + "," + std::to_string(instance) + "," +
                                    std::to_string(11 + cell % kStates) + "," + std::to_string(2 + v));
                }
            }
        }
    }
    Engine::BattleEntity world;
    Quor::LogicCmdHandler handler;
    std::vector<std::string> lines;  // two per hero: the two values it alternates between
};

void Report(benchmark::State& state, long frames, long allocations) {
    state.counters["heroes"] = kHeroes;
    state.counters["ns_per_hero_frame"] = benchmark::Counter(static_cast<double>(frames) * kHeroes,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}

// (a) The logic frame of two full boards whose heroes carry four states each.
void BM_HeroFrame(benchmark::State& state) {
    Boards boards;
    long frames = 0, allocations = 0;
    for (auto _ : state) {
        const long before = Testing::Allocations();
        boards.world.SetCorrectFrameRate(boards.world.FrameRate() + 1);
        allocations += Testing::Allocations() - before;
        ++frames;
    }
    if (boards.world.Heroes().GetCampActiveCount() != kHeroes) state.SkipWithError("boards not full");
    Report(state, frames, allocations);
}
BENCHMARK(BM_HeroFrame);

// (b) The same frame with one state line per hero, each changing its value. The value histories grow by
// one entry per change (they are cut only by rollbacks), so their growth shows as rare allocations.
void BM_HeroFrameWithStateLines(benchmark::State& state) {
    Boards boards;
    long frames = 0, allocations = 0;
    for (auto _ : state) {
        const long before = Testing::Allocations();
        boards.world.SetCorrectFrameRate(boards.world.FrameRate() + 1);
        const std::size_t parity = static_cast<std::size_t>(frames & 1);
        for (std::size_t h = 0; h < static_cast<std::size_t>(kHeroes); ++h) {
            boards.handler.ProcessCmd(boards.lines[h * 2 + parity]);
        }
        allocations += Testing::Allocations() - before;
        ++frames;
    }
    Report(state, frames, allocations);
}
BENCHMARK(BM_HeroFrameWithStateLines);

}  // namespace

BENCHMARK_MAIN();
