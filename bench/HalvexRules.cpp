// The battle library's rules: time per logic frame of a full battle (two camps, a hero on every cell,
// 60 live monsters), and a reconnect catch-up of 3000 frames in one call.
#include "halvex/rules/Battle.h"
#include "tools/HalvexData.h"
#include "tools/HalvexPlay.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives a battle purely through encoded messages, as a server would, and counts the text lines it
// emits. One benchmark feeds the same frame message to a filled battle again and again. The other
// first plays a live battle with two automatic players to record their operations, then replays
// that record into fresh battles opened in reconnect mode. Both need the game data, which is
// loaded once and looked up by name when a battle is created.
const HalvexTools::GameData& Data() {
    static const HalvexTools::GameData data = [] {
        HalvexTools::GameData d;
        std::string error;
        // The folder is found from the running executable, so the working directory does not
        // matter. A failed load is only printed here; the frame benchmark then checks whether a
        // battle was created.
        if (!d.Load(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Configs", &error))
            std::fprintf(stderr, "%s\n", error.c_str());
        return d;
    }();
    return data;
}

struct Counted {
    std::unique_ptr<HalvexRules::Battle> battle;
    std::size_t lines = 0;
};

Counted Make(std::vector<std::string>* keep = nullptr) {
    Counted c;
    auto* count = &c.lines;
    c.battle = HalvexRules::Battle::Create(
        1, [](const char* name) { return Data().Get(name); },
        [count, keep](const char* line, std::uint32_t len) {
            ++*count;
            if (keep) keep->emplace_back(line, len);
        },
        [](const std::string&) {});
    return c;
}

void Feed(HalvexRules::Battle& b, const std::vector<std::uint8_t>& frame) {
    b.OnRcvMsg(101, frame.data(), frame.size());
}

// The heroes and the login rate message go in before BattleStart; both benchmarks and the
// recording open their battles in this order.
void Open(HalvexRules::Battle& b, bool reconnect) {
    Feed(b, HalvexRules::EncodeHero(HalvexTools::DefaultRoster(5)));
    HalvexRules::LoginRateMsg all;
    all.action = 1;
    Feed(b, HalvexRules::EncodeLoginRate(all));
    b.BattleStart(reconnect);
}

void BM_FullBattleFrame(benchmark::State& state) {
    Counted c = Make();
    if (!c.battle) {
        state.SkipWithError("no game data");
        return;
    }
    Open(*c.battle, false);
    c.battle->FillForBench(30);
    // Encoded once outside the loop, so the timing covers handling the message and not building
    // it.
    const auto tick = HalvexRules::EncodeFrameNum(2000);
    Feed(*c.battle, tick);
    // Lines from the opening and the untimed first tick are dropped, leaving only those of the
    // measured frames.
    c.lines = 0;
    for (auto _ : state) Feed(*c.battle, tick);
    if (c.battle->Ended()) state.SkipWithError("the battle ended during the measurement");
    state.counters["heroes"] = static_cast<double>(c.battle->HeroCount());
    state.counters["monsters"] = static_cast<double>(c.battle->MonsterCount());
    state.counters["lines/frame"] = static_cast<double>(c.lines) / static_cast<double>(state.iterations());
}
// A fixed count makes each run cover the same stretch of battle, since the state moves on from
// pass to pass.
BENCHMARK(BM_FullBattleFrame)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// The operations of two automatic players over 3000 frames, stamped as the server replays them.
std::vector<HalvexRules::OptMsg> LiveOperations() {
    Counted c = Make();
    HalvexTools::AutoPlayer p1(101, 0, 10, 1), p2(102, 1, 12, 3);
    std::vector<HalvexRules::OptMsg> ops;
    std::vector<std::string> lines;
    // Replaces the battle from Make with one whose callback stores the text, because the players
    // have to read the lines and not just count them.
    c.battle = HalvexRules::Battle::Create(
        1, [](const char* name) { return Data().Get(name); },
        [&](const char* line, std::uint32_t len) { lines.emplace_back(line, len); }, [](const std::string&) {});
    Open(*c.battle, false);
    for (int f = 1; f <= 3000; ++f) {
        std::vector<HalvexTools::TimedOp> planned;
        p1.Plan(f, planned);
        p2.Plan(f, planned);
        for (auto& op : planned) {
            op.frame = f;
            // The operations are fed before the frame number that advances the battle, so they are
            // in place when frame f runs.
            Feed(*c.battle, HalvexTools::OptFrame(op));
            // The recorded stamp is one below the tick sent for the same frame: f = 1 gives the
            // offset itself, while its tick is offset + 1.
            ops.push_back({op.action, static_cast<std::uint32_t>(f - 1) + HalvexTools::kServerFrameOffset, op.user,
                           op.data1, op.data2, op.data3});
        }
        lines.clear();
        Feed(*c.battle, HalvexRules::EncodeFrameNum(static_cast<std::uint32_t>(f) + HalvexTools::kServerFrameOffset));
        for (const auto& l : lines) {
            p1.Observe(l);
            p2.Observe(l);
        }
    }
    return ops;
}

void BM_CatchUp3000Frames(benchmark::State& state) {
    const auto ops = LiveOperations();
    using namespace HalvexRules;
    const auto start = EncodeAction({kActionSendBattleDataStart, 0, 1 + HalvexTools::kServerFrameOffset,
                                     3000 + HalvexTools::kServerFrameOffset, 0});
    std::vector<std::vector<std::uint8_t>> lists;
    // Batches of at most 20: 45 operations give lists of 20, 20 and 5.
    for (std::size_t i = 0; i < ops.size(); i += 20)
        lists.push_back(EncodeOptList(
            {ops.begin() + static_cast<long>(i), ops.begin() + static_cast<long>(std::min(ops.size(), i + 20))}));
    const auto over = EncodeAction({kActionSendBattleDataOver, 0, 0, 0, 0});
    std::size_t lines = 0;
    for (auto _ : state) {
        // A battle can catch up only once, so each pass builds a new one and queues its operations
        // off the clock.
        state.PauseTiming();
        Counted c = Make();
        Open(*c.battle, true);
        Feed(*c.battle, start);
        for (const auto& l : lists) Feed(*c.battle, l);
        state.ResumeTiming();
        Feed(*c.battle, over);  // the whole catch-up runs in this one call
        state.PauseTiming();
        if (c.battle->Frame() != 3000) state.SkipWithError("the catch-up did not reach frame 3000");
        lines = c.lines;
        // Destroyed while the clock is stopped, so teardown does not count as catch-up time.
        c.battle.reset();
        state.ResumeTiming();
    }
    state.counters["operations"] = static_cast<double>(ops.size());
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_CatchUp3000Frames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
