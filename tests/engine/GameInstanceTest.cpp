/*
 * Drives the game instance through its life: start-up, loading a map, ticking, cleaning up the
 * world and quitting. A test game mode and a recorder write to one global list, from which the
 * tests read the order of the steps within a frame and across world changes. The frame loop must
 * be stepped before a tick for time to pass, since the instance takes its frame time from there.
 * The last tests use other step lengths to check the frame rate value and the cap on long frames.
 */
#include "engine/GameInstance.h"

#include "app/ResourceManager.h"
#include "app/SDKManager.h"
#include "app/SoundManager.h"
#include "common/EngineFrame.h"
#include "engine/LocalDataManager.h"
#include "engine/MainThreadCaller.h"
#include "engine/world/ClassRegistry.h"
#include "engine/world/GameMode.h"
#include "net/NetSystem.h"
#include "util/TimerManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Global because the mode is made from its registered class name during LoadMap, which gives a
// test no way to hand it a list. It has to be cleared before use, as it outlives a test.
std::vector<std::string> g_order;
// Makes the mode fail at the end of its tick, to see what becomes of the steps after the world.
bool g_throwInTick = false;

// Records what the frame has done by the time the mode ticks.
class OrderMode : public Engine::GameMode {
public:
    void Tick(float dt) override {
        Engine::GameMode::Tick(dt);
        auto* world = GetWorld();
        // The tick count of the lobby connection is put into the record to show that the network
        // was ticked before the mode: 1 in the first frame, where the reverse order would give 0.
        g_order.push_back("mode(lobby ticks " + std::to_string(world->NetSystem->LobbyConnection()->ticks) + ")");
        // Requested before the possible throw, so a failed frame leaves one unload pending as
        // proof that the resource manager's step was skipped.
        Engine::GameInstance::Instance()->ResourceManager()->ClearModel("bundle");
        if (g_throwInTick) throw std::runtime_error("mode failed");
    }
    void InitGame(Engine::FURL url) override {
        Engine::GameMode::InitGame(url);
        g_order.push_back("InitGame " + url.gameType);
    }
    void StartPlay() override {
        Engine::GameMode::StartPlay();
        g_order.push_back("StartPlay");
    }
    void Dispose() override { g_order.push_back("Dispose"); }
};
// Registers the mode during static initialisation, before a test can ask for it by name.
const bool kOrderMode = Engine::ClassRegistry::Register<OrderMode>("Test.OrderMode");

// The changes are made to a clone and not to what DefaultContext() returns.
Engine::WorldContext Lobby() {
    Engine::WorldContext c = Engine::WorldContext::DefaultContext().Clone();
    c.worldType = Engine::WorldType::Lobby;
    c.fURL.gameType = "Test.OrderMode";
    return c;
}

struct Recorder {
    void Timer() { g_order.push_back("timer"); }
    void Queued(int n) { g_order.push_back("queued " + std::to_string(n)); }
    void PostFrame() { g_order.push_back("post"); }
    void PostFrame2() { g_order.push_back("post2"); }
};

class GameInstanceTest : public Testing::EngineFrame {
protected:
    // Clears what an earlier test in the same process may have left in the globals.
    GameInstanceTest() {
        EXPECT_TRUE(kOrderMode);
        g_order.clear();
        g_throwInTick = false;
    }
    Recorder rec;
};

TEST_F(GameInstanceTest, InitMakesTheManagersAndLoadsTheSettings) {
    {
        // The settings have to be on disk before Instance() is called below, because they are
        // loaded at start-up. The enclosing block closes the stream and so flushes it in time.
        std::ofstream out(dataDir / "Setting.ltr", std::ios::binary);
        out << "name,value";
    }
    auto* gi = Engine::GameInstance::Instance();
    ASSERT_NE(gi->TimerManager(), nullptr);
    EXPECT_EQ(Engine::SDKManager::Instance, gi->SDKManager());
    EXPECT_EQ(Engine::ResourceManager::Instance, gi->ResourceManager());
    EXPECT_EQ(Engine::SoundManager::Instance, gi->SoundManager());
    EXPECT_EQ(gi->LocalDataManager()->m_strLocalDataDir, dataDir.string());
    EXPECT_EQ(gi->LocalDataManager()->GetLocalDataStr("name"), "value");
    EXPECT_EQ(gi->GetWorld(), nullptr);
    EXPECT_EQ(gi->FPS, 0);
    EXPECT_EQ(gi->Ping, 0);
}

TEST_F(GameInstanceTest, TickOrderTimersWorldManagersThenQueuedCalls) {
    auto* gi = Engine::GameInstance::Instance();
    gi->LoadMap(Lobby());
    // Drops the InitGame and StartPlay records of the load, leaving only what the tick adds.
    g_order.clear();
    gi->TimerManager()->SetTimer(0.0f, Act<>(&rec, &Recorder::Timer));
    // Queued before the tick begins and still expected last, since the queue is drained after the
    // world and the managers.
    Engine::GameInstance::MainCaller().Call(Act<int>(&rec, &Recorder::Queued), 1);
    loop->Step(2);  // the second frame has a non-zero frame time
    gi->Tick();
    EXPECT_EQ(g_order, (std::vector<std::string>{"timer", "mode(lobby ticks 1)", "queued 1"}));
    // The unload the mode asked for is worked off in the same tick, after the world.
    EXPECT_EQ(gi->ResourceManager()->PendingUnloads(), 0);
}

// The exception leaves Tick itself, so the later steps don't run in that frame. Their work isn't
// lost: the unload stays pending and the queued call runs in the next good frame.
TEST_F(GameInstanceTest, AFailingStepSkipsTheRestOfThatFrameOnly) {
    auto* gi = Engine::GameInstance::Instance();
    gi->LoadMap(Lobby());
    g_order.clear();
    g_throwInTick = true;
    Engine::GameInstance::MainCaller().Call(Act<int>(&rec, &Recorder::Queued), 2);
    loop->Step(1);
    EXPECT_THROW(gi->Tick(), std::runtime_error);
    EXPECT_EQ(gi->ResourceManager()->PendingUnloads(), 1);
    EXPECT_EQ(g_order, (std::vector<std::string>{"mode(lobby ticks 1)"}));
    g_throwInTick = false;
    loop->Step(1);
    gi->Tick();
    // Only the last record is compared, because the mode ticks again in this frame and adds its
    // own before it.
    EXPECT_EQ(g_order.back(), "queued 2");
}

TEST_F(GameInstanceTest, TickBeforeAnyWorldRunsTheManagers) {
    auto* gi = Engine::GameInstance::Instance();
    // Leaves one unload pending, so that the zero below can only come from the resource manager
    // having run without a world.
    gi->ResourceManager()->ClearModel("bundle");
    loop->Step(1);
    gi->Tick();
    EXPECT_EQ(gi->GetWorld(), nullptr);
    EXPECT_EQ(gi->ResourceManager()->PendingUnloads(), 0);
}

TEST_F(GameInstanceTest, TheCallQueueComesIntoBeingOnFirstUseOnly) {
    // The queue lives for the process: only a process where nothing used it yet shows its creation
    // (ctest runs each test in a process of its own).
    const bool fresh = !Engine::GameInstance::HasMainCaller();
    auto* gi = Engine::GameInstance::Instance();
    loop->Step(1);
    gi->Tick();
    if (fresh) {
        EXPECT_FALSE(Engine::GameInstance::HasMainCaller());  // neither Init nor Tick made it
    }
    Engine::GameInstance::MainCaller().Call(Act<int>(&rec, &Recorder::Queued), 3);
    EXPECT_TRUE(Engine::GameInstance::HasMainCaller());
    // Posting only stores the call, even from the main thread; it runs in the tick below.
    EXPECT_TRUE(g_order.empty());
    loop->Step(1);
    gi->Tick();
    EXPECT_EQ(g_order, (std::vector<std::string>{"queued 3"}));
}

TEST_F(GameInstanceTest, LoadMapCleansTheOldWorldBeforeStartingTheNew) {
    auto* gi = Engine::GameInstance::Instance();
    // Compared as differences, so the test doesn't depend on how many cleanups happened before it.
    const int cleanups = gi->ResourceManager()->CleanupCount();
    const int clears = gi->SoundManager()->ClearCount();
    gi->LoadMap(Lobby());
    gi->LoadMap(Lobby());
    EXPECT_EQ(g_order, (std::vector<std::string>{"InitGame Test.OrderMode", "StartPlay", "Dispose",
                                                 "InitGame Test.OrderMode", "StartPlay"}));
    // Two loads give two cleanups, so the first load cleans up too although there was no world.
    // Dispose appears only once, since only the second load had a mode to end.
    EXPECT_EQ(gi->ResourceManager()->CleanupCount(), cleanups + 2);
    EXPECT_EQ(gi->SoundManager()->ClearCount(), clears + 2);
}

TEST_F(GameInstanceTest, CleanupDropsTheWorldAndTheNextWorldGetsAFreshNetworkSystem) {
    auto* gi = Engine::GameInstance::Instance();
    gi->LoadMap(Lobby());
    NetDriver::Connection* first = gi->GetWorld()->NetSystem->LobbyConnection();
    // Marks the old connection by value. Comparing addresses would prove nothing, as a new object
    // may get the memory of the old one.
    first->ticks = 12345;
    gi->Cleanup();
    EXPECT_EQ(gi->GetWorld(), nullptr);
    EXPECT_EQ(g_order.back(), "Dispose");
    gi->PostFrameTick();
    gi->LoadMap(Lobby());
    // No tick has run since the second load, so a new connection still stands at 0, while a reused
    // one would show 12345.
    EXPECT_EQ(gi->GetWorld()->NetSystem->LobbyConnection()->ticks, 0);
}

TEST_F(GameInstanceTest, PostFrameCallbacksRunInOrderAndRemoveTheLastEqualOne) {
    auto* gi = Engine::GameInstance::Instance();
    gi->PostFrameTick();  // none: nothing happens
    gi->AddPostFrameCallBack(Act<>(&rec, &Recorder::PostFrame));
    gi->AddPostFrameCallBack(Act<>(&rec, &Recorder::PostFrame2));
    gi->AddPostFrameCallBack(Act<>(&rec, &Recorder::PostFrame));
    gi->PostFrameTick();
    EXPECT_EQ(g_order, (std::vector<std::string>{"post", "post2", "post"}));
    g_order.clear();
    // Of post, post2, post the last goes, leaving post, post2; removing the first would leave
    // post2, post. The callbacks also stay registered after running, or the second round would be
    // empty.
    gi->RemovePostFrameCallBack(Act<>(&rec, &Recorder::PostFrame));
    // A null callback is accepted and removes nothing.
    gi->RemovePostFrameCallBack(nullptr);
    gi->PostFrameTick();
    EXPECT_EQ(g_order, (std::vector<std::string>{"post", "post2"}));
}

TEST_F(GameInstanceTest, QuitWithNoWorldSavesTheSettingsAndReleasesTheInstance) {
    auto* gi = Engine::GameInstance::Instance();
    gi->LocalDataManager()->AddLocalData("k", "v");
    gi->Dispose();
    EXPECT_FALSE(Engine::GameInstance::HasInstance());
    // Read only after Dispose, which is what writes the added setting to the file.
    std::ifstream in(dataDir / "Setting.ltr", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("k,v"), std::string::npos) << text.str();
}

TEST_F(GameInstanceTest, QuitWithAWorldCleansItUp) {
    auto* gi = Engine::GameInstance::Instance();
    gi->LoadMap(Lobby());
    gi->Dispose();
    EXPECT_EQ(g_order.back(), "Dispose");
}

// One frame length in seconds, the number of CalcFPS calls after the opening one until a value
// appears, and that value.
struct FpsCase {
    double step;
    int callsAfterFirst;
    int fps;
};

// Found by the test library through argument lookup, so a failing case is shown by its frame
// length and not as raw bytes.
void PrintTo(const FpsCase& c, std::ostream* os) { *os << c.step << " s per frame"; }

class FrameRate : public Testing::EngineFrame, public ::testing::WithParamInterface<FpsCase> {
protected:
    // The parameter is already set when the fixture is built, so it can be passed to the base
    // class here.
    FrameRate() : Testing::EngineFrame(GetParam().step) {}
};

TEST_P(FrameRate, FirstValueComesWhenTheWindowCloses) {
    auto* gi = Engine::GameInstance::Instance();
    loop->Step(1);
    gi->CalcFPS();  // the first call opens the window
    // Makes one call fewer than callsAfterFirst, all of which must leave FPS at 0; the call after
    // the loop closes the window. For 16, the loop makes 15.
    for (int call = 1; call < GetParam().callsAfterFirst; ++call) {
        loop->Step(1);
        gi->CalcFPS();
        ASSERT_EQ(gi->FPS, 0) << "call " << call;
    }
    loop->Step(1);
    gi->CalcFPS();
    EXPECT_EQ(gi->FPS, GetParam().fps);
}

// The window needs both enough time and enough frames. At 1/60 s, 15 frames make just 0.25 s and
// the 16th passes it: 16 / 0.267 = 60. At 0.25 s the time is soon reached but the frames are not:
// 11 / 2.75 = 4. At 0.5 s it is 11 / 5.5 = 2.
INSTANTIATE_TEST_SUITE_P(GameInstance, FrameRate,
                         ::testing::Values(FpsCase{1.0 / 60.0, 16, 60},  // more than 0.25 s needs 16 frames
                                           FpsCase{0.25, 11, 4},         // more than 10 frames needs 11
                                           FpsCase{0.5, 11, 2}));

}  // namespace

// A stalled frame counts as a third of a second at most: the timers (and the world) never see
// seconds at once.
class GameInstanceStallTest : public Testing::EngineFrame {
protected:
    // Makes a frame last 5 s, far above the cap.
    GameInstanceStallTest() : Testing::EngineFrame(5.0) {}
    Recorder rec;
};

TEST_F(GameInstanceStallTest, AStalledFrameIsCappedForTimersAndWorld) {
    g_order.clear();
    auto* gi = Engine::GameInstance::Instance();
    // Half a second lies between one capped frame and two: 0.333 is too early, 0.667 is late
    // enough. Uncapped, the first tick would already fire it.
    gi->TimerManager()->SetTimer(0.5f, Act<>(&rec, &Recorder::Timer));
    loop->Step(2);  // the second frame took 5 s
    gi->Tick();
    EXPECT_DOUBLE_EQ(gi->TimerManager()->InternalTime(), static_cast<double>(Engine::GameInstance::MaxDeltaTime));
    EXPECT_TRUE(g_order.empty());
    // The loop isn't stepped again, so this tick sees the same 5 s frame and adds another capped
    // third of a second.
    gi->Tick();
    EXPECT_EQ(g_order, (std::vector<std::string>{"timer"}));
}
