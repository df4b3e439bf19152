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

// A command line written into a reused buffer.
class Line {
public:
    Line& Add(int v) {
        if (size) buf[size++] = ',';
        size = static_cast<std::size_t>(std::to_chars(buf.data() + size, buf.data() + buf.size(), v).ptr - buf.data());
        return *this;
    }
    Line& Start() {
        size = 0;
        return *this;
    }
    std::string_view View() const { return {buf.data(), size}; }

private:
    std::array<char, 128> buf{};
    std::size_t size = 0;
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
        for (int camp = 0; camp < kCamps; ++camp) {
            slots[camp].resize(static_cast<std::size_t>(perLane));
            for (int i = 0; i < perLane; ++i) {
                Slot& slot = slots[camp][static_cast<std::size_t>(i)];
                slot.dist = kLane * i / perLane;
                Enter(camp, slot);
            }
        }
    }
    void Enter(int camp, Slot& slot) {
        slot.instance = ++nextInstance;
        slot.hp = kHp;
        handler.ProcessCmd(line.Start()
                               .Add(21)
                               .Add(world.FrameRate())
                               .Add(camp)
                               .Add(1 + slot.instance % 3)
                               .Add(slot.instance)
                               .Add(kHp)
                               .Add(slot.dist)
                               .View());
    }
    // One logic frame of lines.
    void Frame() {
        const int frame = world.FrameRate() + 1;
        handler.ProcessCmd(line.Start().Add(63).Add(frame).Add(0).View());
        for (int camp = 0; camp < kCamps; ++camp) {
            for (Slot& slot : slots[camp]) {
                slot.dist += kStep;
                if (slot.dist > kLane) {
                    const long before = Testing::Allocations();
                    handler.ProcessCmd(line.Start().Add(22).Add(frame).Add(camp).Add(slot.instance).View());
                    slot.dist = 0;
                    Enter(camp, slot);
                    turnoverAllocations += Testing::Allocations() - before;
                    ++turnovers;
                    continue;
                }
                handler.ProcessCmd(line.Start().Add(24).Add(frame).Add(camp).Add(slot.instance).Add(slot.dist).View());
                slot.hp -= 1;
                handler.ProcessCmd(line.Start()
                                       .Add(23)
                                       .Add(frame)
                                       .Add(camp)
                                       .Add(slot.instance)
                                       .Add(slot.hp)
                                       .Add(frame % 7 == 0)
                                       .Add(0)
                                       .Add(0)
                                       .Add(1)
                                       .View());
            }
        }
    }
    int perLane;
    Engine::BattleEntity world;
    Quor::LogicCmdHandler handler;
    Line line;
    std::vector<Slot> slots[kCamps];
    int nextInstance = 0;
    long turnovers = 0, turnoverAllocations = 0;  // a monster leaving and a new one entering
};

// (a) One logic frame with its lines, after a warm-up that has every lane turned over once.
void BM_MonsterFrame(benchmark::State& state) {
    const int perLane = static_cast<int>(state.range(0));
    const int monsters = kCamps * perLane;
    Lanes lanes(perLane);
    for (int i = 0; i < 2 * kLane / kStep; ++i) lanes.Frame();
    lanes.turnovers = lanes.turnoverAllocations = 0;
    long frames = 0, allocations = 0;
    for (auto _ : state) {
        const long before = Testing::Allocations();
        lanes.Frame();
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
BENCHMARK(BM_MonsterFrame)->Arg(60)->Arg(240)->Arg(960);

// (b) 3,000 frames of lines at once with rendering off, as a reconnect replays them.
void BM_MonsterCatchUp3000(benchmark::State& state) {
    long allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto lanes = std::make_unique<Lanes>(kPerLane);
        lanes->world.SetPlayRender(false);
        const long before = Testing::Allocations();
        state.ResumeTiming();
        for (int i = 0; i < kCatchUp; ++i) lanes->Frame();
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
