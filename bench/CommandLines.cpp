// Command lines parsed and dispatched: a battle's mix per logic frame (one 63, a 24 per walking monster,
// some 23 hits, a 61), through the handler into a battle world; and the bridge's queue round trip.
#include "battle/LogicCmdHandler.h"
#include "battle/MainLogic.h"
#include "engine/battleworld/BattleEntity.h"
#include "host/Debug.h"
#include "tests/common/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// With 20 monsters and 5 hits a frame has 1 + 20 + 5 + 1 = 27 lines, so one pass handles 27,000.
constexpr int kFrames = 1000;
constexpr int kMonsters = 20;
constexpr int kHits = 5;

// Stands in for the actor processors: reads its payload as they do.
long g_sink = 0;
// Adds up the values from the third on. The sum goes into a global that is marked as used after
// the loop, so the compiler cannot drop the reading.
class PayloadReader : public Quor::BaseCmdProcesser {
protected:
    void OnProcess(std::span<const int> args) override {
        for (std::size_t i = 2; i < args.size(); ++i) g_sink += args[i];
    }
};
// A plain function, because the table rows hold a factory pointer.
std::unique_ptr<Quor::BaseCmdProcesser> MakeReader() { return std::make_unique<PayloadReader>(); }

// Frame 1 starts with "63,1,0", then has lines such as "24,1,1,1001,150" and
// "23,1,1,1001,4999,0,0,0,121", and ends with "61,1,0,11". The value 5000 - f falls to 4000 in the
// last frame, so it stays positive.
std::vector<std::string> BattleLines() {
    std::vector<std::string> lines;
    for (int f = 1; f <= kFrames; ++f) {
        const std::string frame = std::to_string(f);
        lines.push_back("63," + frame + ",0");
        for (int m = 1; m <= kMonsters; ++m)
            lines.push_back("24," + frame + "," + std::to_string(m & 1) + "," + std::to_string(1000 + m) + "," +
                            std::to_string(f * 150));
        for (int h = 1; h <= kHits; ++h)
            lines.push_back("23," + frame + ",1," + std::to_string(1000 + h) + "," + std::to_string(5000 - f) +
                            ",0,0,0," + std::to_string(120 + h));
        lines.push_back("61," + frame + ",0," + std::to_string(10 + f % 7));
    }
    return lines;
}

void BM_ParseAndDispatch(benchmark::State& state) {
    Host::Debug::SetSink([](Host::LogType, std::string_view) {});
    // A copy, so swapping factories leaves the program's own table as it is.
    std::vector<Quor::LogicCmdInfo> table(Quor::LogicCmdHandler::Table().begin(), Quor::LogicCmdHandler::Table().end());
    // Command 63 keeps its real processor: it has to advance the world, which the frame check
    // after each pass relies on.
    for (auto& row : table)
        if (row.cmd == 23 || row.cmd == 24 || row.cmd == 61) row.make = &MakeReader;
    Quor::LogicCmdHandler handler(table);
    const auto lines = BattleLines();
    {  // one pass first: the processors' line buffers reach their size
        Engine::BattleEntity warm(2);
        warm.SetCorrectFrameRate(0);
        for (const auto& line : lines) handler.ProcessCmd(line);
        warm.Dispose();
    }
    long processed = 0, allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The lines count up from frame 1, so every pass needs a new world at frame 0. The handler
        // is not given the world, so it must exist before the lines are dispatched. Building and
        // disposing it is kept out of the timing.
        auto world = std::make_unique<Engine::BattleEntity>(2);
        world->SetCorrectFrameRate(0);
        state.ResumeTiming();
        const long before = Testing::Allocations();
        for (const auto& line : lines) handler.ProcessCmd(line);
        allocations += Testing::Allocations() - before;
        processed += static_cast<long>(lines.size());
        state.PauseTiming();
        if (world->FrameRate() != kFrames) state.SkipWithError("the world did not follow the frame lines");
        world->Dispose();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(g_sink);
    // kIsRate divides the total by the measured time, which excludes the paused parts.
    state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(processed), benchmark::Counter::kIsRate);
    state.counters["allocs_per_line"] = static_cast<double>(allocations) / static_cast<double>(processed);
}
BENCHMARK(BM_ParseAndDispatch)->Unit(benchmark::kMillisecond);

// Fake entry points: the bench only needs the battle open.
int Version() { return HALVEX_API_VERSION; }
void Nothing() {}
void InitModule(ConfigJsonCallBack) {}
int32_t BattleInit(int32_t, RecvMainLogicCallBack) { return 0; }
void OnRcvMsg(int32_t, const uint8_t*, uint16_t) {}
void SendCmd(const char*, uint32_t) {}
void BattleStart(int32_t) {}

// Measures the bridge: lines enter through the receive callback and take effect when OnFrame()
// drains them. One frame is a 63 line and ten 65 lines, 11,000 lines per pass.
void BM_QueueAndDrain(benchmark::State& state) {
    Host::Debug::SetSink([](Host::LogType, std::string_view) {});
    // The fakes must be installed before Init(), so that the bridge opens on them.
    MainLogic::SetEntries(MainLogicEntries{&Version, &Nothing, &InitModule, &BattleInit, &OnRcvMsg, &SendCmd,
                                           &BattleStart, &Nothing, &Nothing});
    std::vector<std::string> lines;
    for (int f = 1; f <= kFrames; ++f) {
        lines.push_back("63," + std::to_string(f) + ",0");
        for (int i = 0; i < 10; ++i) lines.push_back("65," + std::to_string(f) + ",0");
    }
    long processed = 0, allocations = 0;
    MainLogic::Init(1);
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<Engine::BattleEntity>(2);
        world->SetCorrectFrameRate(0);
        state.ResumeTiming();
        const long before = Testing::Allocations();
        // One drain per frame, as the scene ticks.
        for (std::size_t i = 0; i < lines.size();) {
            do {
                MainLogic::OnRecvMainLogic(lines[i].data(), static_cast<std::uint32_t>(lines[i].size()));
                ++i;
            } while (i < lines.size() && lines[i].rfind("63,", 0) != 0);
            MainLogic::OnFrame();
        }
        allocations += Testing::Allocations() - before;
        processed += static_cast<long>(lines.size());
        state.PauseTiming();
        // The world reaches frame 1000 only if the drains delivered the 63 lines.
        if (world->FrameRate() != kFrames) state.SkipWithError("the world did not follow the frame lines");
        world->Dispose();
        state.ResumeTiming();
    }
    // The bridge is closed while the fakes are still in place, and only then are they removed.
    MainLogic::Dispose();
    MainLogic::SetEntries(std::nullopt);
    state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(processed), benchmark::Counter::kIsRate);
    state.counters["allocs_per_line"] = static_cast<double>(allocations) / static_cast<double>(processed);
}
BENCHMARK(BM_QueueAndDrain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
