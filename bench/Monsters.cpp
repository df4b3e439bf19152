// Two lanes of walking monsters, driven by the command lines a battle brings: per logic frame the
// frame-number line, then for every monster a move (24) and a hit (23); a monster at the lane's end leaves
// (22) and a new one enters (21). (a) one frame with 60, 240 and 960 monsters per lane, per monster: the
// cost per monster stays flat when finding a line's monster does not grow with the lane; (b) a catch-up of
// 3,000 frames of such lines at 60 per lane in one go with rendering off. Every heap allocation is counted.
#include "app/SDKManager.h"
#include "battle/LogicCmdHandler.h"
#include "battle/actors/MonsterCollection.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/map/GameMap.h"
#include "battle/map/MapData.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigFxProperty.pb.h"
#include "config/ConfigGlobal.pb.h"
#include "config/ConfigModeBase.pb.h"
#include "config/ConfigMonster.pb.h"
#include "config/ConfigState.pb.h"
#include "engine/battleworld/BattleEntity.h"
#include "host/Application.h"
#include "host/Debug.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/TableFiles.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kCamps = 2;
constexpr int kPerLane = 60;  // the catch-up's lanes
constexpr int kStep = 200;    // walked per frame
constexpr int kLane = 11000;  // lane length
constexpr int kHp = 100000;
constexpr int kCatchUp = 3000;

struct Tables {
    Tables() {
        Host::Debug::SetVerbose(false);
        root = std::filesystem::temp_directory_path() / ("quor-bench-monsters-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "Configs");
        Config::ConfigMonster monsters;
        for (int id : {1, 2, 3}) {
            auto* entry = monsters.add_data();
            entry->set_key(id);
            entry->mutable_value()->set_id(id);
            entry->mutable_value()->set_speed(3);
            entry->mutable_value()->set_scale(1.0f);
        }
        Testing::WriteTableFile(root, monsters);
        Config::ConfigModeBase modes;
        auto* mode = modes.add_data();
        mode->set_key(1);
        mode->mutable_value()->set_id(1);
        Testing::WriteTableFile(root, modes);
        Testing::WriteTableFile(root, Config::ConfigState());
        Testing::WriteTableFile(root, Config::ConfigFxProperty());
        Testing::WriteTableFile(root, Config::ConfigGlobal());
        Host::Application::SetStreamingAssetsPath(root.string());
        sdk.Init();
        Engine::ConfigDataGroupBase::DisposeAll();
        BattleDataMgr::Instance()->SetBattleType(1);
    }
    ~Tables() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
    Engine::SDKManager sdk;
};

// The lines of some frames, written ahead: the battle library hands the client text, so formatting the
// numbers is the bench's own work and stays out of the timed calls.
class Script {
public:
    struct Entry {
        std::size_t begin, end;
        bool turnover;  // a monster leaving or a new one entering
    };
    void Clear() {
        text.clear();
        entries.clear();
    }
    Script& Line(bool turnover = false) {
        entries.push_back({text.size(), text.size(), turnover});
        return *this;
    }
    Script& Add(int v) {
        Entry& entry = entries.back();
        if (entry.end != entry.begin) text.push_back(',');
        std::array<char, 16> digits{};
        char* end = std::to_chars(digits.data(), digits.data() + digits.size(), v).ptr;
        text.append(digits.data(), end);
        entry.end = text.size();
        return *this;
    }
    std::string_view View(const Entry& entry) const { return {text.data() + entry.begin, entry.end - entry.begin}; }
    bool Empty() const { return entries.empty(); }

    std::string text;
    std::vector<Entry> entries;
};

struct Lanes {
    struct Slot {
        int instance = 0;
        int dist = 0;
        int hp = 0;
    };
    explicit Lanes(int perLane_) : perLane(perLane_), world(kCamps) {
        static Tables tables;
        Quor::MapData map;
        for (Quor::CampData* camp : {&map.campA, &map.campB}) camp->points = {{0, 0}, {3000, 4000}, {3000, 10000}};
        world.CreateMap(map, nullptr);
        world.SetCorrectFrameRate(0);
        script.Clear();
        for (int camp = 0; camp < kCamps; ++camp) {
            slots[camp].resize(static_cast<std::size_t>(perLane));
            for (int i = 0; i < perLane; ++i) {
                Slot& slot = slots[camp][static_cast<std::size_t>(i)];
                slot.dist = kLane * i / perLane;
                Enter(0, camp, slot, false);
            }
        }
        Play();
        script.Clear();
    }
    void Enter(int frame, int camp, Slot& slot, bool turnover) {
        slot.instance = ++nextInstance;
        slot.hp = kHp;
        script.Line(turnover)
            .Add(21)
            .Add(frame)
            .Add(camp)
            .Add(1 + slot.instance % 3)
            .Add(slot.instance)
            .Add(kHp)
            .Add(slot.dist);
    }
    // Writes the lines of the next logic frame.
    void WriteFrame() {
        const int frame = ++writtenFrame;
        script.Line().Add(63).Add(frame).Add(0);
        for (int camp = 0; camp < kCamps; ++camp) {
            for (Slot& slot : slots[camp]) {
                slot.dist += kStep;
                if (slot.dist > kLane) {
                    script.Line(true).Add(22).Add(frame).Add(camp).Add(slot.instance);
                    slot.dist = 0;
                    Enter(frame, camp, slot, true);
                    ++turnovers;
                    continue;
                }
                script.Line().Add(24).Add(frame).Add(camp).Add(slot.instance).Add(slot.dist);
                slot.hp -= 1;
                script.Line()
                    .Add(23)
                    .Add(frame)
                    .Add(camp)
                    .Add(slot.instance)
                    .Add(slot.hp)
                    .Add(frame % 7 == 0)
                    .Add(0)
                    .Add(0)
                    .Add(1);
            }
        }
    }
    // Hands every written line to the handler, as the battle library delivers them.
    void Play() {
        for (const Script::Entry& entry : script.entries) {
            if (!entry.turnover) {
                handler.ProcessCmd(script.View(entry));
                continue;
            }
            const long before = Testing::Allocations();
            handler.ProcessCmd(script.View(entry));
            turnoverAllocations += Testing::Allocations() - before;
        }
        script.Clear();
    }
    int perLane;
    Engine::BattleEntity world;
    Quor::LogicCmdHandler handler;
    Script script;
    std::vector<Slot> slots[kCamps];
    int nextInstance = 0;
    int writtenFrame = 0;
    long turnovers = 0, turnoverAllocations = 0;
};

// (a) One logic frame with its lines, after a warm-up that has every lane turned over once. Each frame's
// lines are written before its clock starts. The clock is the monotonic one, read around the frame's
// lines alone: pausing the benchmark's own timer reads the process's CPU time, a system call here of about
// half a microsecond, and two of those would be counted in every frame.
void BM_MonsterFrame(benchmark::State& state) {
    const int perLane = static_cast<int>(state.range(0));
    const int monsters = kCamps * perLane;
    Lanes lanes(perLane);
    for (int i = 0; i < 2 * kLane / kStep; ++i) {
        lanes.WriteFrame();
        lanes.Play();
    }
    lanes.turnovers = lanes.turnoverAllocations = 0;
    long frames = 0, allocations = 0;
    for (auto _ : state) {
        lanes.WriteFrame();
        const long before = Testing::Allocations();
        const auto start = std::chrono::steady_clock::now();
        lanes.Play();
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        allocations += Testing::Allocations() - before;
        ++frames;
    }
    if (lanes.world.Monsters().GetCampActiveCount() != monsters) state.SkipWithError("lanes not full");
    state.counters["monsters"] = monsters;
    state.counters["ns_per_monster_frame"] = benchmark::Counter(
        static_cast<double>(frames) * monsters, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    // The moves and hits allocate nothing; what a frame allocates comes with the monsters that turn over.
    state.counters["allocs_moves_hits_per_frame"] =
        static_cast<double>(allocations - lanes.turnoverAllocations) / static_cast<double>(frames);
    state.counters["allocs_per_turnover"] =
        lanes.turnovers ? static_cast<double>(lanes.turnoverAllocations) / static_cast<double>(lanes.turnovers) : 0.0;
}
BENCHMARK(BM_MonsterFrame)->Arg(60)->Arg(240)->Arg(960)->UseManualTime();

// (b) 3,000 frames of lines at once with rendering off, as a reconnect replays them; the lines are
// written before the clock starts.
void BM_MonsterCatchUp3000(benchmark::State& state) {
    long allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto lanes = std::make_unique<Lanes>(kPerLane);
        lanes->world.SetPlayRender(false);
        for (int i = 0; i < kCatchUp; ++i) lanes->WriteFrame();
        const long before = Testing::Allocations();
        state.ResumeTiming();
        lanes->Play();
        state.PauseTiming();
        allocations += Testing::Allocations() - before;
        lanes.reset();
        state.ResumeTiming();
    }
    state.counters["time_per_frame"] = benchmark::Counter(
        static_cast<double>(kCatchUp), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_catchup"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MonsterCatchUp3000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
