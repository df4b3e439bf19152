// The battle world's clock and frame loop: running, catching up, rolling back, the fixed tick
// order, and end to end over real collections, histories and the native random generator.
#include "engine/battleworld/BattleEntity.h"

#include "battle/actors/HeroCollection.h"
#include "battle/actors/MonsterCollection.h"
#include "battle/actors/Pitfall.h"
#include "battle/actors/Puppet.h"
#include "battle/actors/SummonerCollection.h"
#include "battle/actors/Trajectory.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/map/GameMap.h"
#include "battle/map/MeleeCells.h"
#include "common/BattleWorldBuilder.h"
#include "common/LogCapture.h"
#include "engine/battleworld/BaseCommand.h"
#include "engine/battleworld/EntityCollection.h"
#include "engine/battleworld/EntityComponent.h"
#include "engine/battleworld/IUpdateRender.h"
#include "presentation/MapCameraScaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

using Engine::BattleEntity;

namespace {

// Counts the frames a world runs, with their numbers.
class FrameLog {
public:
    explicit FrameLog(BattleEntity& world) { world.OnTickFrameRate.Combine({this, &FrameLog::OnFrame}); }
    void OnFrame(int frame) { frames.push_back(frame); }
    std::vector<int> frames;
};

}  // namespace

TEST(BattleEntityTest, NewWorldStandsBeforeItsFirstFrame) {
    BattleEntity world(2);
    EXPECT_EQ(BattleEntity::Instance(), &world);
    EXPECT_EQ(world.FrameRate(), -1);
    EXPECT_EQ(world.ElapseTime(), -100);
    EXPECT_EQ(world.TargetFrameRate(), -1);
    EXPECT_EQ(world.ServerFrameRate(), 0);
    EXPECT_EQ(world.TickState(), BattleEntity::TickFrameState::Normal);
    EXPECT_TRUE(world.IsNormal());
    EXPECT_TRUE(world.IsPlayRender());
    EXPECT_FALSE(world.IsRollback());
    EXPECT_EQ(world.TickIntervalTime(), 100);
    EXPECT_EQ(world.Summoners().CampCount(), 2);
    EXPECT_EQ(world.Trajectories().CampCount(), 2);
    world.SetPlayRender(false);
    EXPECT_FALSE(world.IsPlayRender());
}

TEST(BattleEntityTest, SetCorrectFrameRateRunsTheWholeDifferenceAtOnce) {
    BattleEntity world(2);
    FrameLog log(world);
    world.SetCorrectFrameRate(0);
    EXPECT_EQ(log.frames, (std::vector<int>{0}));
    EXPECT_EQ(world.PursueTimes(), 1);

    // The current frame: nothing runs, PursueTimes stays, the server frame is still set.
    world.SetServerFrameRate(-9);
    world.SetCorrectFrameRate(0);
    EXPECT_EQ(log.frames.size(), 1u);
    EXPECT_EQ(world.PursueTimes(), 1);
    EXPECT_EQ(world.ServerFrameRate(), 0);

    // A jump of 200 frames, without the 60-frame cap.
    world.SetCorrectFrameRate(200);
    EXPECT_EQ(log.frames.size(), 201u);
    EXPECT_EQ(log.frames.back(), 200);
    EXPECT_EQ(world.PursueTimes(), 200);
    EXPECT_EQ(world.FrameRate(), 200);
    EXPECT_EQ(world.TargetFrameRate(), 200);
    EXPECT_EQ(world.ServerFrameRate(), 200);
    EXPECT_EQ(world.TickElapseTime(), -1);
    world.TickFrameRate();  // the target is reached: nothing more
    EXPECT_EQ(log.frames.size(), 201u);
}

TEST(BattleEntityTest, RollbackStepsReRunEachLandingFrame) {
    Testing::LogCapture capture;
    BattleEntity world(2);
    world.SetCorrectFrameRate(50);
    FrameLog log(world);
    world.SetCorrectFrameRate(47);
    EXPECT_TRUE(capture.Has(Host::LogType::Log, "Rollback Count:-3,ClientFrameRate:50"));
    EXPECT_EQ(log.frames, (std::vector<int>{49, 48, 47}));
    EXPECT_EQ(world.FrameRate(), 47);
    EXPECT_EQ(world.PursueTimes(), -3);
    EXPECT_FALSE(world.IsRollback());
}

TEST(BattleEntityTest, TickFrameRateCatchesUpAndRollsBackBySixtyAtMost) {
    BattleEntity world(2);
    world.SetCorrectFrameRate(0);
    FrameLog log(world);
    world.SetTargetFrameRate(100);
    world.TickFrameRate();
    EXPECT_EQ(world.FrameRate(), 60);
    EXPECT_EQ(world.PursueTimes(), 60);
    world.TickFrameRate();
    EXPECT_EQ(world.FrameRate(), 100);
    EXPECT_EQ(world.PursueTimes(), 40);
    EXPECT_EQ(log.frames.size(), 100u);

    world.SetTargetFrameRate(0);
    world.TickFrameRate();
    EXPECT_EQ(world.FrameRate(), 40);
    EXPECT_EQ(world.PursueTimes(), -60);
    world.TickFrameRate();
    EXPECT_EQ(world.FrameRate(), 0);
    EXPECT_EQ(world.PursueTimes(), -40);
    EXPECT_EQ(log.frames.size(), 200u);
    EXPECT_EQ(log.frames.back(), 0);
}

TEST(BattleEntityTest, SuspendStopsTheClockAndPursueReturnsToNormalOnArrival) {
    BattleEntity world(2);
    world.SetCorrectFrameRate(0);
    world.SetPursueState(false, 10);  // suspend: the whole difference at once
    EXPECT_EQ(world.TickState(), BattleEntity::TickFrameState::Suspend);
    EXPECT_FALSE(world.IsNormal());
    EXPECT_EQ(world.FrameRate(), 10);
    world.SetTargetFrameRate(30);
    world.TickFrameRate();
    EXPECT_EQ(world.FrameRate(), 10);

    world.SetPursueState(true, 100);  // runs nothing itself
    EXPECT_EQ(world.TickState(), BattleEntity::TickFrameState::Pursue);
    EXPECT_EQ(world.ServerFrameRate(), 100);
    EXPECT_EQ(world.FrameRate(), 10);
    world.TickFrameRate();
    EXPECT_EQ(world.FrameRate(), 70);
    EXPECT_EQ(world.TickState(), BattleEntity::TickFrameState::Pursue);
    world.TickFrameRate();
    EXPECT_EQ(world.FrameRate(), 100);
    EXPECT_EQ(world.TickState(), BattleEntity::TickFrameState::Normal);
}

TEST(BattleEntityTest, LocalClockTurnsEngineTimeIntoTargetFrames) {
    BattleEntity world(2);
    world.SetTargetFrameRate(5);
    EXPECT_EQ(world.TickElapseTime(), -1);
    world.TickLogic(10.0f);  // the first call after a target change only restarts the clock
    EXPECT_EQ(world.TickElapseTime(), 0);
    EXPECT_EQ(world.TargetFrameRate(), 5);
    EXPECT_EQ(world.FrameRate(), 5);
    world.TickLogic(0.25f);
    EXPECT_EQ(world.TargetFrameRate(), 7);
    EXPECT_EQ(world.TickElapseTime(), 50);
    EXPECT_EQ(world.FrameRate(), 7);
    world.TickLogic(0.05f);
    EXPECT_EQ(world.TargetFrameRate(), 8);
    EXPECT_EQ(world.TickElapseTime(), 0);
    world.SyncServerFrameRate(8);  // same target: the clock keeps running
    EXPECT_EQ(world.TickElapseTime(), 0);
    world.Tick();
    EXPECT_EQ(world.FrameRate(), 9);
}

// Engine time turns into whole milliseconds with ties to even: a 0.5 ms tie goes to the even side.
TEST(BattleEntityTest, LocalClockRoundsHalfMillisecondsToEven) {
    const struct {
        float seconds;
        int ms;
    } cases[] = {{0.0005f, 0}, {0.0015f, 2}, {0.0025f, 2}, {0.0035f, 4}, {0.0105f, 10}, {0.0125f, 12}, {0.0004f, 0}};
    for (const auto& c : cases) {
        BattleEntity world(2);
        world.SetTargetFrameRate(0);
        world.TickLogic(0.0f);  // restarts the clock
        world.TickLogic(c.seconds);
        EXPECT_EQ(world.TickElapseTime(), c.ms) << c.seconds;
        EXPECT_EQ(world.TargetFrameRate(), 0) << c.seconds;
    }
    // Ties add up as ties: forty 2.5 ms steps are 80 ms, not 120.
    BattleEntity world(2);
    world.SetTargetFrameRate(0);
    world.TickLogic(0.0f);
    for (int i = 0; i < 40; ++i) world.TickLogic(0.0025f);
    EXPECT_EQ(world.TargetFrameRate(), 0);
    EXPECT_EQ(world.TickElapseTime(), 80);
}

namespace {

// Creates a puppet in frame 5 and deletes it in frame 6, every time those frames run.
class LandingFrameScript {
public:
    explicit LandingFrameScript(BattleEntity& world_) : world(world_) {
        world.OnTickFrameRate.Combine({this, &LandingFrameScript::OnFrame});
    }
    void OnFrame(int frame) {
        if (frame == 5) {
            made = world.Puppets().Create(1, 0, true);
            made->Start();
            ++creations;
        }
        if (frame == 6 && made) world.Puppets().Delete(made);
    }
    BattleEntity& world;
    Quor::Puppet* made = nullptr;
    int creations = 0;
};

}  // namespace

// A rollback that lands on the frame an entity was created in, after it was deleted, leaves that
// entity once: the re-run of the landing frame makes it again, and the deletion does not bring
// back the first one.
TEST(BattleEntityTest, AnEntityCreatedAtTheLandingFrameAndDeletedAfterExistsOnce) {
    BattleEntity world(2);
    LandingFrameScript script(world);
    world.SetCorrectFrameRate(6);
    EXPECT_EQ(world.Puppets().GetCampActiveCount(0), 0);
    EXPECT_EQ(world.Puppets().DeleteRecorder().Count(), 1);

    world.SetCorrectFrameRate(5);  // one step back, landing on frame 5
    EXPECT_EQ(script.creations, 2);
    EXPECT_EQ(world.Puppets().Count(), 1);
    EXPECT_EQ(world.Puppets().GetCampActiveCount(0), 1);
    EXPECT_EQ(world.Puppets().DeleteRecorder().Count(), 0);
    ASSERT_NE(script.made, nullptr);
    EXPECT_TRUE(script.made->Enable());
    EXPECT_EQ(script.made->StartFrameRate(), 5);

    world.SetCorrectFrameRate(7);  // forward again: deleted once more, and only it
    EXPECT_EQ(world.Puppets().GetCampActiveCount(0), 0);
    EXPECT_EQ(world.Puppets().DeleteRecorder().Count(), 1);

    world.SetCorrectFrameRate(3);  // back before its creation: gone without a trace
    EXPECT_EQ(world.Puppets().Count(), 0);
    EXPECT_EQ(world.Puppets().DeleteRecorder().Count(), 0);
}

namespace {

std::vector<std::string> g_order;

template <int N>
class OrderProbe : public Engine::BaseComponent<Engine::GObject>, public Engine::IUpdateRender {
public:
    void Tick() override { g_order.push_back(kNames[N]); }
    void Update(float) override { g_order.push_back(std::string("render ") + kNames[N]); }
    static constexpr const char* kNames[] = {"summoner", "monster", "hero", "puppet", "pitfall", "trajectory"};
};

struct Mark {
    int n = 0;
};
class MarkCommand : public Engine::BaseCommand<Mark> {
protected:
    void OnProcess(int frameRate, const Mark&) override { g_order.push_back("command " + std::to_string(frameRate)); }
};

class OrderHandler {
public:
    void OnFrame(int frame) { g_order.push_back("handler " + std::to_string(frame)); }
};

template <int N, class C>
void AddProbe(C& collection) {
    auto* e = collection.Create(1, 1, true);
    e->template AddComponent<OrderProbe<N>>();
    // A projectile ends when its flight time is up; this one flies for the whole test.
    if constexpr (std::is_same_v<std::remove_pointer_t<decltype(e)>, Quor::Trajectory>) e->LifeTime = 1 << 30;
    e->Start();
}

}  // namespace

TEST(BattleEntityTest, EveryFrameTicksInTheFixedOrderAndReRunsReplayCommands) {
    g_order.clear();
    BattleEntity world(2);
    OrderHandler handler;
    world.OnTickFrameRate.Combine({&handler, &OrderHandler::OnFrame});
    world.SetCorrectFrameRate(0);
    // Added in reverse, so list order cannot pass for tick order.
    AddProbe<5>(world.Trajectories());
    AddProbe<4>(world.Pitfalls());
    AddProbe<3>(world.Puppets());
    AddProbe<2>(world.Heroes());
    AddProbe<1>(world.Monsters());
    AddProbe<0>(world.Summoners());
    world.Cmd().Get<MarkCommand>()->Post(2, {});
    g_order.clear();
    world.SetCorrectFrameRate(2);
    const std::vector<std::string> collections = {"summoner", "monster", "hero", "puppet", "pitfall", "trajectory"};
    std::vector<std::string> expected = collections;
    expected.push_back("handler 1");
    expected.insert(expected.end(), collections.begin(), collections.end());
    expected.insert(expected.end(), {"command 2", "handler 2"});
    EXPECT_EQ(g_order, expected);

    // Rolling back over frame 2 and running it again applies its command again.
    g_order.clear();
    world.SetCorrectFrameRate(1);
    std::vector<std::string> rerun1 = collections;
    rerun1.push_back("handler 1");
    EXPECT_EQ(g_order, rerun1);
    g_order.clear();
    world.SetCorrectFrameRate(2);
    EXPECT_EQ(std::count(g_order.begin(), g_order.end(), "command 2"), 1);

    // Summoners and puppets have no render update.
    g_order.clear();
    world.UpdateRender(0.016f);
    EXPECT_EQ(g_order,
              (std::vector<std::string>{"render monster", "render hero", "render pitfall", "render trajectory"}));
}

TEST(BattleEntityTest, CampMapsFollowTheOwnCampAndTheMeleeBoard) {
    BattleEntity world(3);
    EXPECT_EQ(world.GetCampMap(0), nullptr);  // no map yet
    Testing::LogCapture capture;
    world.CreateMeleeCells();
    EXPECT_EQ(world.MeleeCells(), nullptr);
    EXPECT_TRUE(capture.Has(Host::LogType::Error, "CreateMeleeCells"));

    Quor::MapData data;
    data.row = 8;
    data.column = 5;
    data.campA.campAlter = 4;
    data.campB.campAlter = 3;
    world.CreateMap(data, nullptr);
    ASSERT_NE(world.GameMap(), nullptr);
    EXPECT_EQ(world.GameMap()->Rows(), 8);
    BattleDataMgr::Instance()->SetOwnCamp(1);
    BattleDataMgr::Instance()->SetBattleType(BattleDataMgr::MeleeBattleType);
    EXPECT_EQ(world.GetCampMap(1)->Data().campAlter, 4);  // own camp: A
    EXPECT_EQ(world.GetCampMap(0)->Data().campAlter, 3);  // others: B

    MapCameraScaler scaler;
    scaler.Start();
    scaler.SetFitSize(6.5f);
    world.CreateMeleeCells();
    ASSERT_NE(world.MeleeCells(), nullptr);
    EXPECT_EQ(scaler.CameraSize(), 6.5f);
    EXPECT_EQ(world.MeleeCells()->CellCount(Quor::CellStyle::Hide1), 50);
    EXPECT_EQ(world.MeleeCells()->CellCount(Quor::CellStyle::Mini), 26);
    EXPECT_EQ(world.MeleeCells()->CellCount(Quor::CellStyle::Normal), 2);
    EXPECT_FALSE(world.GameMap()->IsPointEffectEnable(Quor::MapCamp::B));
    EXPECT_TRUE(world.GameMap()->IsPointEffectEnable(Quor::MapCamp::A));
    // Without a mini camp map for the camp the board falls back to camp map B.
    EXPECT_EQ(world.GetCampMap(2), world.GameMap()->GetCampMap(Quor::MapCamp::B));

    Quor::CampMap* a = world.GameMap()->GetCampMap(Quor::MapCamp::A);
    world.Dispose();
    EXPECT_TRUE(a->IsDispose());
    BattleDataMgr::Instance()->SetOwnCamp(0);
    BattleDataMgr::Instance()->SetBattleType(0);
}

TEST(BattleEntityTest, IsRollbackHoldsWhileAStepRestoresAndNotWhileItReRuns) {
    BattleEntity world(2);
    std::vector<std::pair<bool, bool>> seen;  // (add, IsRollback)
    struct Watcher {
        std::vector<std::pair<bool, bool>>* out;
        void OnChange(Engine::BaseEntity*, bool add) { out->push_back({add, BattleEntity::Instance()->IsRollback()}); }
    } watcher{&seen};
    world.Monsters().OnChangeAction.Combine({&watcher, &Watcher::OnChange});
    world.SetCorrectFrameRate(4);
    world.Monsters().Create(1, 0, true)->Start();  // started at 4
    world.SetCorrectFrameRate(5);
    world.SetCorrectFrameRate(4);
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));
    EXPECT_EQ(world.Monsters().Count(), 0);
}

TEST(BattleEntityTest, RollbackNeverGoesBelowFrameZeroAndFarFramesDoNotOverflow) {
    Testing::LogCapture capture;
    BattleEntity world(2);
    FrameLog log(world);
    world.SetCorrectFrameRate(-5);  // nothing to roll back from frame -1
    EXPECT_EQ(world.FrameRate(), -1);
    EXPECT_TRUE(log.frames.empty());

    world.SetCorrectFrameRate(10);
    log.frames.clear();
    world.SetCorrectFrameRate(INT_MIN);  // the difference does not fit an int
    EXPECT_EQ(world.FrameRate(), 0);
    EXPECT_EQ(world.PursueTimes(), -10);
    EXPECT_EQ(log.frames.size(), 10u);
    EXPECT_EQ(log.frames.back(), 0);
    EXPECT_TRUE(capture.Has(Host::LogType::Warning, "Rollback Count:-2147483648 limited to -10"));

    world.SetTargetFrameRate(-100);
    world.TickFrameRate();
    EXPECT_EQ(world.FrameRate(), 0);
    EXPECT_EQ(log.frames.size(), 10u);
}

TEST(BattleEntityTest, DisposeClearsOnlyItsOwnInstanceAndStopsTheWorld) {
    auto first = std::make_unique<BattleEntity>(2);
    Engine::BaseEntity* monster = first->Monsters().Create(1, 0, true);
    FrameLog log(*first);
    first->Dispose();
    EXPECT_EQ(BattleEntity::Instance(), nullptr);
    EXPECT_TRUE(monster->IsDispose());
    first->SetCorrectFrameRate(10);
    EXPECT_EQ(first->FrameRate(), -1);
    EXPECT_TRUE(log.frames.empty());
    EXPECT_FALSE(first->OnTickFrameRate);

    auto older = std::make_unique<BattleEntity>(2);
    BattleEntity newer(2);
    older->Dispose();
    EXPECT_EQ(BattleEntity::Instance(), &newer);
    older.reset();
    EXPECT_EQ(BattleEntity::Instance(), &newer);
}

namespace {

struct Spawn {
    int camp = 0;
};
int g_spawnsApplied = 0;
// A recorded player operation that puts a monster on a lane at its frame.
class SpawnCommand : public Engine::BaseCommand<Spawn> {
protected:
    void OnProcess(int, const Spawn& info) override {
        ++g_spawnsApplied;
        Quor::Monster* m = BattleEntity::Instance()->Monsters().Create(3, info.camp, false);
        m->AddComponent<Testing::MonsterWalker>();
        m->Start();
    }
};

// The world's hash and its listed monsters after every frame run, re-runs included.
class Recorder {
public:
    explicit Recorder(BattleEntity& battle) : world(battle) {
        battle.OnTickFrameRate.Combine({this, &Recorder::OnFrame});
    }
    void OnFrame(int frame) {
        hashes[frame].push_back(Testing::WorldHash(world));
        std::set<int> ids;
        for (int camp = 0; camp < 2; ++camp) {
            for (auto* m : *world.Monsters().GetEntities(camp)) ids.insert(camp * 100000 + m->InstanceId());
        }
        monsters[frame] = ids;
    }
    BattleEntity& world;
    std::map<int, std::vector<std::uint64_t>> hashes;
    std::map<int, std::set<int>> monsters;
};

struct Battle {
    explicit Battle(int seed) : world(2), driver(world, 20, 5, 4), recorder(world) {
        world.Random().SetSeed(seed);
        world.Cmd().Get<SpawnCommand>()->Post(160, {0});
        world.Cmd().Get<SpawnCommand>()->Post(160, {1});
    }
    BattleEntity world;
    Testing::BattleDriver driver;
    Recorder recorder;
};

}  // namespace

TEST(BattleEntityTest, RollbackAndCatchUpReproduceLivePlayFrameByFrame) {
    g_spawnsApplied = 0;
    Battle live(777);
    // Live play, one frame per engine frame. (The server frame stays behind: deletions it has
    // confirmed could no longer be rolled back.)
    for (int frame = 0; frame < 200; ++frame) {
        live.world.SetTargetFrameRate(frame);
        live.world.TickFrameRate();
    }
    ASSERT_EQ(live.world.FrameRate(), 199);
    EXPECT_EQ(g_spawnsApplied, 2);
    const auto firstRun = live.recorder.hashes;

    // The span rolled back holds both deletions and creations, so the test means something.
    std::vector<int> gone, born;
    const auto& at150 = live.recorder.monsters[150];
    const auto& at199 = live.recorder.monsters[199];
    std::set_difference(at150.begin(), at150.end(), at199.begin(), at199.end(), std::back_inserter(gone));
    std::set_difference(at199.begin(), at199.end(), at150.begin(), at150.end(), std::back_inserter(born));
    EXPECT_FALSE(gone.empty());
    EXPECT_FALSE(born.empty());

    // Roll back 49 frames: every step re-runs its landing frame into the first run's state.
    live.world.SetCorrectFrameRate(150);
    EXPECT_EQ(live.world.FrameRate(), 150);
    for (int frame = 150; frame < 199; ++frame) {
        ASSERT_EQ(live.recorder.hashes[frame].size(), 2u) << "frame " << frame;
        EXPECT_EQ(live.recorder.hashes[frame][1], firstRun.at(frame)[0]) << "first bad frame " << frame;
    }
    EXPECT_EQ(live.recorder.monsters[150], at150);
    EXPECT_EQ(g_spawnsApplied, 4);  // frame 160 was re-run once

    // Forward again over the same frames: same draws, same state.
    live.world.SetCorrectFrameRate(199);
    for (int frame = 151; frame <= 199; ++frame) {
        EXPECT_EQ(live.recorder.hashes[frame].back(), firstRun.at(frame)[0]) << "first bad frame " << frame;
    }
    EXPECT_EQ(g_spawnsApplied, 6);

    // A second battle with the same seed caught up in one call ends in the same state.
    Battle caughtUp(777);
    caughtUp.world.SetCorrectFrameRate(199);
    EXPECT_EQ(Testing::WorldHash(caughtUp.world), firstRun.at(199)[0]);
    // And one driven by the per-engine-frame clock, 60 frames a tick.
    Battle ticked(777);
    ticked.world.SetTargetFrameRate(199);
    for (int i = 0; i < 4; ++i) ticked.world.TickFrameRate();
    EXPECT_EQ(ticked.world.FrameRate(), 199);
    EXPECT_EQ(Testing::WorldHash(ticked.world), firstRun.at(199)[0]);
    // Another seed gives another battle.
    Battle other(778);
    other.world.SetCorrectFrameRate(199);
    EXPECT_NE(Testing::WorldHash(other.world), firstRun.at(199)[0]);
}
