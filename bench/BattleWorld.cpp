// The battle world under load: two camps, each with 200 monsters and 30 heroes carrying 4
// recorded values. (a) steady play, per entity and logic frame; (b) a catch-up of 3,000 frames in
// one call; (c) a rollback of 60 frames with re-simulation against 60 forward frames. Every heap
// allocation of the program is counted, so steady play can show that it allocates nothing.
#include "host/Debug.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/BattleWorldBuilder.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using Battle = Testing::LoadedBattle;
constexpr int kEntities = Battle::kCamps * (Battle::kMonstersPerCamp + Battle::kHeroesPerCamp);
constexpr int kBattleFrames = 3000;
constexpr int kWarmUpFrames = 300;

// Rollback log lines would flood the output and the timings.
struct QuietLog {
    QuietLog() { Host::Debug::SetVerbose(false); }
} g_quiet;

// (a) One logic frame per frame-number command, as a battle runs; a new battle every 3,000 frames.
void BM_SteadyPlay(benchmark::State& state) {
    auto battle = std::make_unique<Battle>();
    battle->world.SetCorrectFrameRate(kWarmUpFrames);
    long allocations = 0;
    long frames = 0;
    long activeEntities = 0;
    for (auto _ : state) {
        if (battle->world.FrameRate() >= kBattleFrames) {
            state.PauseTiming();
            battle.reset();
            battle = std::make_unique<Battle>();
            battle->world.SetCorrectFrameRate(kWarmUpFrames);
            state.ResumeTiming();
        }
        const long before = Testing::Allocations();
        battle->world.SetCorrectFrameRate(battle->world.FrameRate() + 1);
        allocations += Testing::Allocations() - before;
        ++frames;
        activeEntities += battle->world.Monsters().GetCampActiveCount() + battle->world.Heroes().GetCampActiveCount();
    }
    state.counters["entities"] = static_cast<double>(activeEntities) / static_cast<double>(frames);
    state.counters["ns_per_entity_frame"] = benchmark::Counter(
        static_cast<double>(kEntities), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_SteadyPlay);

// (b) A battle that stalled at frame 0 catches up five minutes in one call.
void BM_CatchUp3000(benchmark::State& state) {
    long allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto battle = std::make_unique<Battle>();
        battle->world.SetCorrectFrameRate(0);
        const long before = Testing::Allocations();
        state.ResumeTiming();
        battle->world.SetCorrectFrameRate(kBattleFrames);
        state.PauseTiming();
        allocations += Testing::Allocations() - before;
        battle.reset();
        state.ResumeTiming();
    }
    state.counters["allocs_per_catchup"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CatchUp3000)->Unit(benchmark::kMillisecond);

// (c) The world swings between frames F-60 and F: forward through the local clock (the server
// frame stays behind, so the deletions stay restorable), back through the frame-number command.
void RunSwing(benchmark::State& state, bool timeRollback) {
    Battle battle;
    battle.world.SetCorrectFrameRate(kWarmUpFrames);
    const int low = battle.world.FrameRate();
    const int high = low + 60;
    for (auto _ : state) {
        if (timeRollback) state.PauseTiming();
        battle.world.SetTargetFrameRate(high);
        battle.world.TickFrameRate();
        if (timeRollback) {
            state.ResumeTiming();
        } else {
            state.PauseTiming();
        }
        battle.world.SetCorrectFrameRate(low);
        if (!timeRollback) state.ResumeTiming();
    }
    if (battle.world.FrameRate() != low) state.SkipWithError("the world did not swing back");
}
void BM_Forward60(benchmark::State& state) { RunSwing(state, false); }
void BM_Rollback60(benchmark::State& state) { RunSwing(state, true); }
BENCHMARK(BM_Forward60)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rollback60)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
