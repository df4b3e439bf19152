// The bridge to the battle library over a table of fake entry points (the library's own behaviour is
// tested across the real libHalvex.so elsewhere): operation lines, call order, failures, the queue.
#include "battle/MainLogic.h"

#include "app/SDKManager.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/data/JsonAdapter.h"
#include "common/LogCapture.h"
#include "config/ConfigDataGroup.h"
#include "config/TableFixture.h"
#include "engine/battleworld/BattleEntity.h"
#include "host/Application.h"
#include "host/CommandLine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Host::LogType;

// What the fake library was asked, in order.
std::vector<std::string> g_calls;
// Result that FakeBattleInit hands back. Zero lets Init succeed; the 1 set in the refusal test
// makes Init return false and release the module again.
int g_battleInitResult = 0;
int g_version = HALVEX_API_VERSION;
std::vector<std::string> g_emitOnInit;  // lines the fake sends from inside its battle init
std::vector<std::string> g_emitOnSend;  // lines the fake sends from inside MainLogic_SendCmd
// Set by FakeBattleInit and not cleared by SetUp or by a release, so a test can still send a line
// after Dispose and check that the bridge ignores it.
RecvMainLogicCallBack g_recv = nullptr;
ConfigJsonCallBack g_config = nullptr;

// Plays the library's side: one line goes into the bridge's own callback, with a length that
// leaves out the terminator. FakeBattleInit must have run first, since g_recv is null until then.
void Emit(const std::string& line) { g_recv(line.c_str(), static_cast<uint32_t>(line.size())); }

// Does not add itself to g_calls. A version check therefore leaves the list empty, and the
// expected lists begin with Create.
int FakeVersion() { return g_version; }
void FakeCreate() { g_calls.push_back("Create"); }
// A null callback is recorded under another name, so an expected "InitModule" also proves that a
// real config callback was passed.
void FakeInitModule(ConfigJsonCallBack cb) {
    g_config = cb;
    g_calls.push_back(cb ? "InitModule" : "InitModule(null)");
}
// The callback is stored before the loop because Emit goes through g_recv. The lines arrive while
// MainLogic::Init is still running, before it has seen the result.
int32_t FakeBattleInit(int32_t type, RecvMainLogicCallBack cb) {
    g_recv = cb;
    g_calls.push_back("BattleInit " + std::to_string(type));
    for (const auto& line : g_emitOnInit) Emit(line);
    return g_battleInitResult;
}
void FakeOnRcvMsg(int32_t actor, const uint8_t* frame, uint16_t len) {
    g_calls.push_back("OnRcvMsg " + std::to_string(actor) + " " + std::to_string(len) + " " + std::to_string(frame[0]));
}
void FakeSendCmd(const char* line, uint32_t len) {
    // The line is NUL-terminated and len leaves the terminator out.
    g_calls.push_back("SendCmd " + std::string(line, len) + (line[len] == '\0' ? "" : " (no terminator)"));
    // Answers synchronously, so the bridge's callback is entered while its own send is still on
    // the stack. The nested drain test depends on this.
    for (const auto& l : g_emitOnSend) Emit(l);
}
void FakeBattleStart(int32_t reconnect) { g_calls.push_back("BattleStart " + std::to_string(reconnect)); }
void FakeOnDisconnect() { g_calls.push_back("OnDisconnect"); }
void FakeRelease() { g_calls.push_back("Release"); }

// Filled by position. Create, OnDisconnect and Release share one signature, so swapping those
// would still compile and show up just as a wrong call order.
MainLogicEntries FakeEntries() {
    return {&FakeVersion, &FakeCreate,      &FakeInitModule,   &FakeBattleInit, &FakeOnRcvMsg,
            &FakeSendCmd, &FakeBattleStart, &FakeOnDisconnect, &FakeRelease};
}

// Holds copies, because the server receives the id as a pointer and the arguments as a span. hasId
// keeps a call without an id apart from one whose id is 0.
struct SimCall {
    EN_BATTLE_UI_TO_DLL action;
    bool hasId;
    std::uint32_t id;
    std::vector<std::int64_t> args;
};

class FakeSimulateServer : public MainLogic::ISimulateServer {
public:
    void OnSendCmd(EN_BATTLE_UI_TO_DLL action, const std::uint32_t* id, std::span<const CmdArg> args) override {
        SimCall call{action, id != nullptr, id ? *id : 0, {}};
        // A null argument has no value to record, so -999 marks it; no test here passes -999 as a
        // real value.
        for (const CmdArg& a : args) call.args.push_back(a.IsNull() ? -999 : a.Value());
        calls.push_back(call);
    }
    std::vector<SimCall> calls;
};

class MainLogicTest : public testing::Test {
protected:
    // The recorder is global and would carry over between tests. The fakes must be installed
    // before a test calls Init.
    void SetUp() override {
        g_calls.clear();
        g_battleInitResult = 0;
        g_version = HALVEX_API_VERSION;
        g_emitOnInit.clear();
        g_emitOnSend.clear();
        MainLogic::SetEntries(FakeEntries());
    }
    // Dispose comes first, while the fake entries are still installed, so a battle left open is
    // released through them. The user id lives in a singleton and is put back to 0, or the 77 of
    // one test would reach the next.
    void TearDown() override {
        MainLogic::Dispose();
        MainLogic::SetEntries(std::nullopt);
        MainLogic::SetSimulateServer(nullptr);
        if (world) world->Dispose();
        BattleDataMgr::Instance()->SetSelfIdUser(0);
    }
    // Starts the frame count at 0, so that "63,1,0" is the next expected frame and moves FrameRate
    // to 1.
    void NewWorld() {
        world = std::make_unique<Engine::BattleEntity>(2);
        world->SetCorrectFrameRate(0);
    }
    std::unique_ptr<Engine::BattleEntity> world;
};

// Shows that CmdArg takes an enum other than the operation's own and writes its number: A becomes
// 3 and B becomes 101.
enum class TestEnum { A = 3, B = 101 };

TEST_F(MainLogicTest, EntryPointsAreCalledInTheirOrder) {
    BattleDataMgr::Instance()->SetSelfIdUser(77);
    ASSERT_TRUE(MainLogic::Init(5));
    EXPECT_TRUE(MainLogic::IsOpen());
    // A whole frame with its four-byte head: length 6, then the id 0x03EE, which is 1006, both low
    // byte first. The recorder prints the first byte, hence the last 6 in "OnRcvMsg 77 6 6".
    const std::uint8_t frame[6] = {6, 0, 0xEE, 3, 1, 2};
    MainLogic::OnRcvMsg(frame, sizeof frame);
    MainLogic::SendCmdToDll(EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_BUY, {0});
    MainLogic::BattleStart(true);
    MainLogic::OnDisconnect();
    MainLogic::Dispose();
    EXPECT_FALSE(MainLogic::IsOpen());
    // After Dispose nothing reaches the library.
    MainLogic::OnRcvMsg(frame, sizeof frame);
    MainLogic::SendCmdToDll(EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_BUY, {0});
    MainLogic::BattleStart(false);
    // The 77 is the user id set before Init, and the bool true reaches the library as 1. The calls
    // made after Dispose would show up behind Release.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Create", "InitModule", "BattleInit 5", "OnRcvMsg 77 6 6",
                                                 "SendCmd 1,0", "BattleStart 1", "OnDisconnect", "Release"}));
}

// A line is the action's number, then each argument after a comma. No arguments means no comma, as
// in "1", while a null argument keeps its comma and leaves the field empty: {nullptr, -4,
// 4000000000} under action 5 gives "5,,-4,4000000000". That last value does not fit a signed
// 32-bit integer, so it also shows that arguments are not narrowed.
TEST_F(MainLogicTest, OperationLines) {
    struct Case {
        EN_BATTLE_UI_TO_DLL action;
        std::vector<CmdArg> args;
        const char* line;
    };
    const Case cases[] = {
        {EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_BUY, {}, "1"},
        {EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_BUY, {1}, "1,1"},
        {EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_COMPOSE, {0, 3, 7}, "2,0,3,7"},
        {EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_TALENT_SKILL, {0, TestEnum::B}, "8,0,101"},
        {EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_CHANGE, {EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_BUY, TestEnum::A}, "6,1,3"},
        {EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_PRE_SUPER_SKILL, {0, nullptr}, "7,0,"},
        {EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_COMPOSE_COPY, {nullptr, -4, std::uint32_t{4000000000u}}, "5,,-4,4000000000"},
        {EN_BATTLE_UI_TO_DLL::ACT_TYPE_RECONNECT_QUERY_INPUT, {std::int64_t{-2147483648LL}}, "9,-2147483648"},
    };
    ASSERT_TRUE(MainLogic::Init(1));
    for (const Case& c : cases) {
        g_calls.clear();
        MainLogic::SendCmdToDll(c.action, std::span<const CmdArg>(c.args));
        EXPECT_EQ(g_calls, std::vector<std::string>{std::string("SendCmd ") + c.line});
        EXPECT_EQ(MainLogic::LastCmdLine(), c.line);
    }
    // The form with an id writes the same line without it.
    g_calls.clear();
    MainLogic::SendCmdToDll(EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_COMPOSE, 55u, {0, 3, 7});
    EXPECT_EQ(g_calls, std::vector<std::string>{"SendCmd 2,0,3,7"});
}

TEST_F(MainLogicTest, WithTheSimulatedServerOperationsAndTheIdGoToItOnly) {
    FakeSimulateServer sim;
    MainLogic::SetSimulateServer(&sim);
    ASSERT_TRUE(MainLogic::Init(4));
    // Cleared after Init so that the emptiness check below covers the two sends alone.
    g_calls.clear();
    MainLogic::SendCmdToDll(EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_COMPOSE, 9001u, {0, 3, nullptr});
    MainLogic::SendCmdToDll(EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_BUY, {1});
    EXPECT_TRUE(g_calls.empty());
    ASSERT_EQ(sim.calls.size(), 2u);
    EXPECT_EQ(sim.calls[0].action, EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_COMPOSE);
    EXPECT_TRUE(sim.calls[0].hasId);
    EXPECT_EQ(sim.calls[0].id, 9001u);
    EXPECT_EQ(sim.calls[0].args, (std::vector<std::int64_t>{0, 3, -999}));
    // The overload without an id passes a null pointer, not a pointer to 0.
    EXPECT_FALSE(sim.calls[1].hasId);
    EXPECT_EQ(sim.calls[1].args, (std::vector<std::int64_t>{1}));
}

// Takes away one entry per round. The names and the slots below share one index order: round 3
// clears BattleInit, and the log must then name MainLogic_BattleInit.
TEST_F(MainLogicTest, AMissingEntryPointFailsTheBattleBeforeAnyCall) {
    const char* names[] = {"Halvex_ApiVersion",     "MainLogic_Create",       "MainLogic_InitModule",
                           "MainLogic_BattleInit",  "MainLogic_OnRcvMsg",     "MainLogic_SendCmd",
                           "MainLogic_BattleStart", "MainLogic_OnDisconnect", "MainLogic_Release"};
    for (int missing = 0; missing < 9; ++missing) {
        MainLogicEntries entries = FakeEntries();
        // Views the differently typed function pointers as plain slots, so that the loop can clear
        // one by index.
        void** slots[] = {
            reinterpret_cast<void**>(&entries.ApiVersion),  reinterpret_cast<void**>(&entries.Create),
            reinterpret_cast<void**>(&entries.InitModule),  reinterpret_cast<void**>(&entries.BattleInit),
            reinterpret_cast<void**>(&entries.OnRcvMsg),    reinterpret_cast<void**>(&entries.SendCmd),
            reinterpret_cast<void**>(&entries.BattleStart), reinterpret_cast<void**>(&entries.OnDisconnect),
            reinterpret_cast<void**>(&entries.Release)};
        *slots[missing] = nullptr;
        MainLogic::SetEntries(entries);
        g_calls.clear();
        Testing::LogCapture log;
        EXPECT_FALSE(MainLogic::Init(1)) << names[missing];
        EXPECT_TRUE(log.Has(LogType::Error, names[missing])) << names[missing];
        EXPECT_TRUE(g_calls.empty()) << names[missing];
        EXPECT_FALSE(MainLogic::IsOpen());
        const std::uint8_t frame[4] = {4, 0, 0xEE, 3};
        // After a failed Init the rest of the interface must do nothing. Dispose must not call
        // Release either, since nothing was created.
        MainLogic::OnRcvMsg(frame, 4);
        MainLogic::SendCmdToDll(EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_BUY, {0});
        MainLogic::BattleStart(false);
        MainLogic::OnDisconnect();
        MainLogic::OnFrame();
        MainLogic::Dispose();
        EXPECT_TRUE(g_calls.empty()) << names[missing];
    }
}

// The two failures differ in what they undo. A refused BattleInit comes after Create, so Release
// must follow; a wrong version is noticed before Create, so nothing is recorded at all.
TEST_F(MainLogicTest, ARefusedBattleInitOrAnotherVersionFailsTheBattleCleanly) {
    g_battleInitResult = 1;
    g_emitOnInit = {"44,0,0"};
    Testing::LogCapture log;
    EXPECT_FALSE(MainLogic::Init(3));
    EXPECT_TRUE(log.Has(LogType::Error, "MainLogic_BattleInit refused"));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Create", "InitModule", "BattleInit 3", "Release"}));
    g_calls.clear();
    // The failed Init has already released the module, so neither a send nor a second Dispose may
    // reach the library.
    MainLogic::SendCmdToDll(EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_BUY, {0});
    MainLogic::Dispose();
    EXPECT_TRUE(g_calls.empty());

    g_battleInitResult = 0;
    g_version = HALVEX_API_VERSION + 1;
    EXPECT_FALSE(MainLogic::Init(3));
    EXPECT_TRUE(log.Has(LogType::Error, "version"));
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(MainLogicTest, LinesWaitForTheFirstDrainAndQueuedLinesDieWithTheBattle) {
    NewWorld();
    g_emitOnInit = {"63,1,0", "63,2,0"};
    ASSERT_TRUE(MainLogic::Init(1));
    Emit("");  // an empty line is dropped without a log
    Emit("63,3,0");
    // Three lines are waiting, two of them sent from inside Init, yet the world has not moved: the
    // callback queues and OnFrame processes.
    EXPECT_EQ(world->FrameRate(), 0);
    Testing::LogCapture log;
    MainLogic::OnFrame();
    EXPECT_EQ(world->FrameRate(), 3);
    EXPECT_EQ(log.Count(LogType::Error), 0);
    Emit("63,4,0");
    MainLogic::Dispose();
    Emit("63,5,0");  // after the release: not taken
    // Otherwise the second Init would send "63,1,0" and "63,2,0" again and the last check would no
    // longer be about leftovers.
    g_emitOnInit.clear();
    ASSERT_TRUE(MainLogic::Init(1));
    MainLogic::OnFrame();
    // Had "63,4,0" outlived its battle, this drain would have moved the world to 4.
    EXPECT_EQ(world->FrameRate(), 3);
}

TEST_F(MainLogicTest, ALineCausedByAProcessorIsProcessedInTheSameDrainAfterTheQueuedOnes) {
    NewWorld();
    ASSERT_TRUE(MainLogic::Init(1));
    // A tick handler sends an operation; the library answers at once from inside MainLogic_SendCmd.
    g_emitOnSend = {"63,3,0"};
    struct Sender {
        bool sent = false;
        void OnFrame(int frame) {
            // Limits the send to frame 1, so the jump to frame 3 caused by the answer does not
            // send again.
            if (frame != 1 || sent) return;
            sent = true;
            MainLogic::SendCmdToDll(EN_BATTLE_UI_TO_DLL::ACT_TYPE_UI_BUY, {0});
            MainLogic::OnFrame();  // a nested drain does nothing: the running one takes the line
        }
    } sender;
    world->OnTickFrameRate.Combine({&sender, &Sender::OnFrame});
    Emit("63,1,0");
    Emit("30,1,0");
    Testing::LogCapture log;
    MainLogic::OnFrame();
    EXPECT_EQ(world->FrameRate(), 3);
    // The order is the proof. "63,3,0" is queued during frame 1 but behind "30,1,0", so the
    // unknown line is logged first. Then frame 3 meets a world at frame 1, a difference of 2,
    // which is logged although the world still moves to 3.
    EXPECT_EQ(log.Texts(LogType::Error),
              (std::vector<std::string>{"ProcessCmd dont process,data:30,1,0",
                                        "Server Sync Frame Error,deltaFrame:2,FrameRate:1, Recv(Dll):63,3,0"}));
}

// Dispose empties the queue while OnFrame is still working through it, so the loop must not rely
// on lines it has not yet taken. "63,2,0" is lost and the world stays at 1.
TEST_F(MainLogicTest, DisposeFromInsideAProcessorDropsTheRestOfTheDrain) {
    NewWorld();
    ASSERT_TRUE(MainLogic::Init(1));
    struct Disposer {
        void OnFrame(int frame) {
            if (frame == 1) MainLogic::Dispose();
        }
    } disposer;
    world->OnTickFrameRate.Combine({&disposer, &Disposer::OnFrame});
    Emit("63,1,0");
    Emit("63,2,0");
    MainLogic::OnFrame();
    EXPECT_EQ(world->FrameRate(), 1);
    EXPECT_EQ(g_calls.back(), "Release");
}

TEST_F(MainLogicTest, ConfigAnswersAreTheJsonViewsAndStayValidUntilTheNext) {
    Host::Application::SetStreamingAssetsPath(Host::CommandLine::DefaultPackagedPath());
    Engine::SDKManager sdk;
    sdk.Init();
    Engine::ConfigDataGroupBase::DisposeAll();
    ASSERT_TRUE(MainLogic::Init(1));
    ASSERT_NE(g_config, nullptr);
    const char* hero = g_config("hero.json", 9);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(std::string(hero), Quor::JsonAdapter::GetJsonContent("hero.json").value());
    EXPECT_EQ(std::strncmp(hero, "[{\"Id\":", 7), 0);
    // Copied because the pointer is good just until the next request, which follows two lines
    // down.
    const std::string kept = hero;
    Testing::LogCapture log;
    EXPECT_EQ(std::string(g_config("hero.jsonX", 9)), kept);  // only the given length counts
    // An unknown name gives null and an error; a null path of length 0, tried below, gives null as
    // well.
    EXPECT_EQ(g_config("nothing.json", 12), nullptr);
    EXPECT_TRUE(log.Has(LogType::Error, "GetJsonContent is null:path:nothing.json"));
    EXPECT_EQ(g_config(nullptr, 0), nullptr);
    Engine::ConfigDataGroupBase::DisposeAll();
}

// The library takes the length as 16 bits. Cut down, 70000 would become 70000 - 65536 = 4464 and
// the library would read a wrong frame, so the bridge logs one error and passes nothing on.
TEST_F(MainLogicTest, AFrameLongerThanSixteenBitsIsDroppedNotCut) {
    ASSERT_TRUE(MainLogic::Init(1));
    std::vector<std::uint8_t> big(70000, 1);
    g_calls.clear();
    Testing::LogCapture log;
    MainLogic::OnRcvMsg(big.data(), static_cast<std::uint32_t>(big.size()));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(log.Count(LogType::Error), 1);
}

TEST_F(MainLogicTest, ANewBattleOpenedFromInsideAProcessorStartsWithItsOwnLines) {
    NewWorld();
    ASSERT_TRUE(MainLogic::Init(1));
    struct Reopener {
        void OnFrame(int frame) {
            if (frame != 1) return;
            g_emitOnInit = {"63,5,0"};
            // A failed ASSERT here returns from this handler alone; the test body carries on.
            ASSERT_TRUE(MainLogic::Init(2));
        }
    } reopener;
    world->OnTickFrameRate.Combine({&reopener, &Reopener::OnFrame});
    Emit("63,1,0");
    Emit("63,2,0");  // the first battle's: dropped with it
    MainLogic::OnFrame();
    // The new battle's "63,5,0" is already queued, but the drain that belonged to the first battle
    // must not take it. It waits for the next OnFrame, which moves the world to 5.
    EXPECT_EQ(world->FrameRate(), 1);
    world->OnTickFrameRate.Clear();
    MainLogic::OnFrame();
    EXPECT_EQ(world->FrameRate(), 5);
}

}  // namespace
