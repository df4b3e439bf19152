// A command from the program to the Lua UI's handler and back through the client's held function:
// calls per second and heap allocations per call, with no arguments, with two scalars, with an
// integer array, and with a boolean read back.
#include "app/LuaManager.h"
#include "app/UIGameClient.h"
#include "lua/LuaState.h"
#include "tests/common/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Command looks the handler up by name and returns what it returns, which is how the boolean gets
// back to the program. A name not in H raises a Lua error. The handlers do next to nothing, so the
// time measured is mostly that of the call itself.
constexpr const char* kScripts = R"lua(
Main = { Start = function() end }
local H = {}
H.CmdDisplayBossCd = function() Shown = (Shown or 0) + 1 end
H.CmdShowBattleLife = function(life, own) if own then Life = life end end
H.CmdRefreshHeroCount = function(counts) Count = #counts end
H.CmdInSecondBattle = function() return false end
UIManager = { Command = function(name, ...) return H[name](...) end }
)lua";

struct Client {
    Client() {
        // The scripts run before StartUp, so UIManager.Command is already defined when the client
        // starts.
        UI::LuaManager::Instance()->lua()->DoString(kScripts, "Bench.lua");
        client.StartUp();
    }
    ~Client() {
        // The client goes first, while the Lua state it calls into still exists; the manager is
        // shared through Instance(), so each benchmark run clears it for the next.
        client.Dispose();
        UI::LuaManager::Instance()->Dispose();
        UI::LuaManager::ReleaseDisposed();
    }
    UI::UIGameClient client;
};

// Allocations per call on both heaps: the program's (operator new) and the Lua state's own allocator.
template <class Send>
void Measure(benchmark::State& state, Send send) {
    const LuaBind::LuaState& lua = *UI::LuaManager::Instance()->lua();
    const std::uint64_t before = static_cast<std::uint64_t>(Testing::Allocations());
    const std::uint64_t luaBefore = lua.heapAllocations();
    bool reached = true;
    // send() stands left of the && so that it still runs after a failure; the other way round, one
    // failed call would turn the remaining iterations into empty ones.
    for (auto _ : state) reached = send() && reached;
    // Both totals are taken right after the loop, before the counters below can allocate for
    // themselves.
    const std::uint64_t allocations = static_cast<std::uint64_t>(Testing::Allocations()) - before;
    const std::uint64_t luaAllocations = lua.heapAllocations() - luaBefore;
    if (!reached) state.SkipWithError("a command did not reach its handler");
    state.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["lua_allocs_per_call"] =
        benchmark::Counter(static_cast<double>(luaAllocations), benchmark::Counter::kAvgIterations);
    // A value of 1 per iteration over the elapsed time: 1,000,000 iterations in half a second show
    // as 2,000,000.
    state.counters["calls_per_second"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CommandNoArguments(benchmark::State& state) {
    Client c;
    Measure(state, [&] { return c.client.SendCommand("CmdDisplayBossCd"); });
}
BENCHMARK(BM_CommandNoArguments);

void BM_CommandTwoScalars(benchmark::State& state) {
    Client c;
    // Built once outside the loop, so making the values isn't counted. The true makes the handler
    // take the branch that stores life.
    const LuaBind::LuaValue args[] = {LuaBind::LuaValue(12), LuaBind::LuaValue(true)};
    Measure(state, [&] { return c.client.SendCommand("CmdShowBattleLife", args); });
}
BENCHMARK(BM_CommandTwoScalars);

void BM_CommandIntArray(benchmark::State& state) {
    Client c;
    const LuaBind::LuaValue args[] = {LuaBind::LuaValue(std::vector<int>{1, 0, 2, 3, 1})};
    Measure(state, [&] { return c.client.SendCommand("CmdRefreshHeroCount", args); });
}
BENCHMARK(BM_CommandIntArray);

void BM_CommandWithResult(benchmark::State& state) {
    Client c;
    // Starts as true and the script returns false, so the first call passes the check only if the
    // reader has run.
    bool answer = true;
    const LuaBind::ResultReader read = [&answer](std::span<const LuaBind::LuaValue> r) {
        answer = !r.empty() && r[0].AsBoolean();
    };
    Measure(state, [&] { return c.client.SendCommand("CmdInSecondBattle", {}, read) && !answer; });
}
BENCHMARK(BM_CommandWithResult);

}  // namespace

BENCHMARK_MAIN();
