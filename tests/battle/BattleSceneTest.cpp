// The battle scene over recording ports and fake library entry points: its states, loading progress,
// camera zoom, reconnect and suspension, the end of the battle and the order of its disposal.
#include "battle/BattleScene.h"

#include "battle/BattleSceneFixture.h"
#include "battle/actors/Summoner.h"
#include "battle/actors/SummonerCollection.h"
#include "common/LogCapture.h"
#include "config/StaticConfigUtil.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using State = Quor::BaseBattleScene::BattleState;
using Host::LogType;
using Testing::SceneEmit;

// Drives one battle scene by hand and compares what it did with an ordered journal of strings. A
// test opens the scene, sets the battle data flags that the server's answers would set, and calls
// Tick with chosen times; the fake library's lines come in through SceneEmit. Calls to the ports
// and to the library land in the same journal, so positions in it prove order across both. Tests
// that need only part of the run take the journal's size as a mark first and look from there on.
class BattleSceneTest : public Testing::BattleSceneFixture {};

TEST_F(BattleSceneTest, StateTableFromIdleToEnd) {
    Open(1);
    EXPECT_EQ(scene->State(), State::Idle);
    EXPECT_EQ(Quor::BaseBattleScene::Current(), scene.get());
    // The whole journal is compared, so an extra call during opening fails here as much as a
    // missing or swapped one. The library is initialised with the battle type before Lua hears of
    // the battle.
    EXPECT_EQ(journal, (std::vector<std::string>{"renderer.Create", "halvex.BattleInit 1", "lua.CmdStartPvpBattle",
                                                 "lua.CmdStartLoading"}));
    EXPECT_EQ(Data()->BattleType(), 1);
    ASSERT_NE(Data()->ModeUnit(), nullptr);

    // All players present before the token answer: the scene waits for it.
    Data()->isAllUser = true;
    ASSERT_TRUE(scene->InitBattleWorld());
    EXPECT_EQ(scene->State(), State::WaitToken);
    ASSERT_NE(World(), nullptr);
    // The refusal matters because the server can report the players again; a second world would
    // replace the one whose state the test goes on to check.
    EXPECT_FALSE(scene->InitBattleWorld());  // a second 1004 action 1 builds nothing
    scene->Tick(0.1f);
    scene->Tick(0.1f);
    EXPECT_EQ(scene->State(), State::WaitToken);
    Data()->isCheckToken = true;
    // Both flags are set now, and one tick is enough to leave the wait and to request the effects
    // and hero assets, which the next checks find without a further tick.
    scene->Tick(0.1f);
    EXPECT_EQ(scene->State(), State::Preload);
    EXPECT_TRUE(scene->EffectSet().count("Common"));
    EXPECT_EQ(Lines("assets.Hero "), (std::vector<std::string>{"assets.Hero hero_archer", "assets.Hero hero_mage"}))
        << "each skin once, though both players own it";

    // Bounded to 20 ticks, 2 s of game time, so a preload that gets stuck fails the state check
    // below instead of hanging the run.
    for (int i = 0; i < 20 && scene->State() == State::Preload; ++i) scene->Tick(0.1f);
    EXPECT_EQ(scene->State(), State::WaitDone);
    const long done = Index("link.SendRateDone");
    ASSERT_GE(done, 0);
    // The done message must directly follow the camera's size correction, so the entry just before
    // it is compared and not merely an earlier one.
    EXPECT_EQ(journal[static_cast<std::size_t>(done) - 1], "camera.CorrectInSize");

    scene->StartBattle(false);
    EXPECT_EQ(scene->State(), State::Play);
    EXPECT_EQ(Data()->battleState, MsgBattleState::Start);
    EXPECT_EQ(World()->FrameRate(), 0);
    EXPECT_GE(Index("halvex.BattleStart 0"), 0);
    EXPECT_GE(Index("link.StartHeartbeat"), 0);
    EXPECT_GE(Index("sound.PlayMusic 1"), 0);
    EXPECT_LT(Index("lua.CmdEndLoading"), Index("halvex.BattleStart 0"));

    // Suspension clears both server flags as well as changing the state, so a reconnect has to
    // collect a new token answer and a new player report before it counts as ready.
    scene->ResetWhenPaused();
    EXPECT_EQ(scene->State(), State::Suspend);
    EXPECT_EQ(Data()->battleState, MsgBattleState::Suspend);
    EXPECT_FALSE(Data()->isCheckToken);
    EXPECT_FALSE(Data()->isAllUser);

    scene->StartBattle(true);
    EXPECT_EQ(scene->State(), State::Play);
    EXPECT_EQ(Data()->battleState, MsgBattleState::Start);

    scene->EndBattle(1);
    EXPECT_EQ(scene->State(), State::End);
    EXPECT_EQ(Data()->battleState, MsgBattleState::End);
    EXPECT_TRUE(Lines("lua.CmdBattleEnd").empty()) << "only after the zoom-out";
    EXPECT_EQ(journal.back(), "postProcess.Clear");
    EXPECT_EQ(journal[journal.size() - 2], "camera.PlayOutAnimation");
    // The camera port keeps the callback it was given instead of running it, which lets the test
    // look at the time between the end of the battle and the end of the animation.
    ASSERT_TRUE(ports.zoomOutDone);
    ports.zoomOutDone();
    EXPECT_EQ(Lines("lua.CmdBattleEnd"), (std::vector<std::string>{"lua.CmdBattleEnd 1"}));
    EXPECT_TRUE(Lines("link.StartUnloadBattle").empty()) << "not a direct battle world";
}

TEST_F(BattleSceneTest, AZoomOutFinishedAfterTheSceneLeftEndsNoBattle) {
    Open(1);
    LoadUntilWaitDone();
    scene->StartBattle(false);
    scene->EndBattle(0);
    ASSERT_TRUE(ports.zoomOutDone);
    // The copy keeps the callback alive whatever happens to the port's own. It runs once on a
    // disposed scene and once after the scene object is destroyed, so it has to notice both
    // without touching a dead object.
    auto done = ports.zoomOutDone;
    scene->Dispose();
    done();
    EXPECT_TRUE(Lines("lua.CmdBattleEnd").empty()) << "the lobby is up by now";
    scene.reset();
    done();
    EXPECT_TRUE(Lines("lua.CmdBattleEnd").empty());
}

TEST_F(BattleSceneTest, StartBattleAfterTheEndIsIgnored) {
    Open(1);
    LoadUntilWaitDone();
    scene->EndBattle(0);
    // Taken after EndBattle, so the entries of the end itself are left out and the final size
    // check covers StartBattle alone.
    const std::size_t mark = journal.size();
    Testing::LogCapture log;
    scene->StartBattle(false);
    EXPECT_EQ(scene->State(), State::End);
    EXPECT_EQ(Data()->battleState, MsgBattleState::End);
    EXPECT_TRUE(log.Has(LogType::Error, "StartBattle: the battle has ended"));
    EXPECT_EQ(journal.size(), mark) << "nothing sent, started or played";
}

// Reads the number after the first space of each line, so "lua.CmdShowBattleLoadingProgress 10"
// gives 10. A line without a space is parsed from its start, because npos + 1 wraps to 0, and
// std::stof then throws on the text.
std::vector<float> Progress(const std::vector<std::string>& lines) {
    std::vector<float> out;
    for (const std::string& l : lines) out.push_back(std::stof(l.substr(l.find(' ') + 1)));
    return out;
}

TEST_F(BattleSceneTest, ProgressCountsTo85ThenCreepsAndNeverPasses100) {
    Open(1);
    LoadUntilWaitDone(0.1f);
    std::vector<float> shown = Progress(Lines("lua.CmdShowBattleLoadingProgress"));
    // Each 0.1 s tick adds 10. At 80 the limit of 85 is not reached, so one more tick runs and
    // shows 90, which makes nine lines and not eight.
    ASSERT_EQ(shown.size(), 9u);  // 10, 20, ..., 90: the tick that reaches 85 ends the preload
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_NEAR(shown[i], 10.0f * (i + 1), 1e-3f) << i;
    std::size_t mark = journal.size();
    for (int i = 0; i < 3; ++i) scene->Tick(0.1f);
    shown = Progress(Lines("lua.CmdShowBattleLoadingProgress", mark));
    ASSERT_EQ(shown.size(), 3u);
    // After the preload the progress moves by 0.2 per tick: three ticks take it from 90 to 90.6.
    EXPECT_NEAR(shown[2], 90.6f, 1e-3f);
    mark = journal.size();
    // From 90.6 at 0.2 per tick, 100 is reached after about 47 ticks. The remaining ones would
    // carry the value to 102.6 if it were not held.
    for (int i = 0; i < 60; ++i) scene->Tick(0.1f);  // 12 more: stops at 100
    shown = Progress(Lines("lua.CmdShowBattleLoadingProgress", mark));
    EXPECT_FLOAT_EQ(*std::max_element(shown.begin(), shown.end()), 100.0f);
    EXPECT_FLOAT_EQ(scene->PreloadPercent(), 100.0f);
    scene->StartBattle(false);
    EXPECT_EQ(Progress(Lines("lua.CmdShowBattleLoadingProgress")).back(), 100.0f);
}

TEST_F(BattleSceneTest, OneLongFirstTickStopsTheProgressAt100) {
    Open(1);
    Data()->isCheckToken = true;
    Data()->isAllUser = true;
    ASSERT_TRUE(scene->InitBattleWorld());
    scene->Tick(3.0f);  // starts the preload
    // At 100 percent per second this tick alone would add 300, so the value is cut to 100 and the
    // preload ends in the same tick. The tick before it showed no progress: its 3 s went into
    // leaving the token wait and are not counted.
    scene->Tick(3.0f);  // the synchronous preload took 3 s
    EXPECT_EQ(scene->State(), State::WaitDone);
    EXPECT_EQ(Progress(Lines("lua.CmdShowBattleLoadingProgress")), (std::vector<float>{100.0f}));
    // Once 100 is shown, a further tick sends no line at all, which is why the count below stays
    // at one.
    scene->Tick(3.0f);
    EXPECT_FLOAT_EQ(scene->PreloadPercent(), 100.0f);
    EXPECT_EQ(Lines("lua.CmdShowBattleLoadingProgress").size(), 1u);
}

TEST_F(BattleSceneTest, CameraZoomsInAtItsFrame) {
    struct Case {
        int battleType;
        int players;
        int frame;
        const char* startCommand;
    };
    const int globalFrame = StaticConfigUtil::GetGlobalNum(8) / 100;
    // The melee case expects frame 1. If the configured frame were 1 too, the table could not tell
    // the two rules apart.
    ASSERT_GT(globalFrame, 1);
    const Case cases[] = {{1, 2, globalFrame, "lua.CmdStartPvpBattle"},
                          {2, 2, globalFrame, "lua.CmdStartPvpBattle"},
                          {BattleDataMgr::MeleeBattleType, 4, 1, "lua.CmdStartMeleeBattle"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.battleType);
        journal.clear();
        Open(c.battleType, c.players);
        EXPECT_GE(Index(c.startCommand), 0);
        LoadUntilWaitDone();
        EXPECT_EQ(scene->CameraAniFrame(), c.frame);
        // Compares two truth values, so it checks both directions: a melee battle must have its
        // cells and another battle type must have none.
        EXPECT_EQ(World()->MeleeCells() != nullptr, c.battleType == BattleDataMgr::MeleeBattleType);
        scene->StartBattle(false);
        // One frame short of the mark must stay quiet. With a zoom frame of 15 this is frame 14,
        // and in the melee case it is frame 0.
        World()->SetCorrectFrameRate(c.frame - 1);
        EXPECT_TRUE(Lines("camera.PlayInAnimation").empty());
        // Jumps over the zoom frame instead of landing on it, as 14 to 20 does for a zoom frame of
        // 15. The animation must still start, exactly once, and the stored frame becomes -1 so
        // that later frames cannot start it again.
        World()->SetCorrectFrameRate(c.frame + 5);
        EXPECT_EQ(Lines("camera.PlayInAnimation").size(), 1u);
        EXPECT_EQ(scene->CameraAniFrame(), -1);
        // Destroying the scene releases the library and drops the battle data, so the fake entry
        // points and a new data object have to be in place before the next case opens its scene.
        scene.reset();
        MainLogic::SetEntries(Testing::SceneFakeEntries());
        BattleDataMgr::Instance();  // the next scene's battle data
    }
}

TEST_F(BattleSceneTest, ReconnectKeepsTheSummonersAndTheFrame) {
    Open(1);
    LoadUntilWaitDone();
    scene->StartBattle(false);
    EXPECT_EQ(World()->Random().Seed(), 4242) << "the battle's seed";
    for (int frame = 1; frame <= 30; ++frame) SceneEmit("63," + std::to_string(frame) + ",0");  // the library's
    // The 30 frame lines are taken in and stepped within this one tick, as 30 lies below the limit
    // of 60 frames per tick.
    scene->Tick(0.1f);
    ASSERT_EQ(World()->FrameRate(), 30);
    ASSERT_EQ(World()->Summoners().GetCampActiveCount(0) + World()->Summoners().GetCampActiveCount(1), 2);

    scene->ResetWhenPaused();
    const std::size_t suspended = journal.size();
    // Suspended: no stepping towards the target, but the library's lines are still drained.
    World()->SetTargetFrameRate(40);
    // This line switches rendering off. That IsPlayRender is false below shows it was read during
    // the suspension, while the frame staying at 30 with a target of 40 shows that no stepping
    // took place.
    SceneEmit("64,30,1");
    scene->Tick(0.1f);
    scene->Tick(0.1f);
    EXPECT_EQ(World()->FrameRate(), 30);
    EXPECT_FALSE(World()->IsPlayRender());
    EXPECT_TRUE(Lines("renderer.LateUpdate", suspended).empty()) << "no view updated while suspended";

    // The reconnect's new token answer and 1004 action 1 build nothing new.
    Data()->isCheckToken = true;
    Data()->isAllUser = true;
    EXPECT_FALSE(scene->InitBattleWorld());
    // Marks the journal just before the second start, so the library calls counted below are those
    // of the reconnect: exactly two, with the start flagged 1 before the query.
    const std::size_t mark = journal.size();
    scene->StartBattle(true);
    EXPECT_EQ(World()->FrameRate(), 30) << "no reset to frame 0";
    EXPECT_EQ(World()->Summoners().GetCampActiveCount(0) + World()->Summoners().GetCampActiveCount(1), 2);
    const auto calls = Lines("halvex.", mark);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "halvex.BattleStart 1");
    EXPECT_EQ(calls[1], "halvex.SendCmd 9,1") << "the reconnect query with the own camp";
    // Fifteen more frames carry the world from 30 to 45, and the line after them turns rendering
    // back on. Had the reconnect rebuilt the world, the count would not continue from 30.
    for (int frame = 31; frame <= 45; ++frame) SceneEmit("63," + std::to_string(frame) + ",0");
    SceneEmit("64,45,2");
    scene->Tick(0.1f);
    EXPECT_EQ(World()->FrameRate(), 45);
    EXPECT_TRUE(World()->IsPlayRender());
}

TEST_F(BattleSceneTest, PlayTicksStepTheWorldAndUpdateTheViewsInOrder) {
    Open(1);
    LoadUntilWaitDone();
    scene->StartBattle(false);
    // The world is at frame 0 and 200 frames behind its target, so the limit of 60 decides how far
    // this tick goes and not the target.
    World()->SetTargetFrameRate(200);
    const std::size_t mark = journal.size();
    scene->Tick(0.1f);
    EXPECT_EQ(World()->FrameRate(), 60) << "at most 60 frames per tick";
    // The world steps first (its frame 15 starts the zoom-in), then the views update.
    EXPECT_EQ(std::vector<std::string>(journal.begin() + static_cast<long>(mark), journal.end()),
              (std::vector<std::string>{"camera.PlayInAnimation", "effects.Update", "particles.Update",
                                        "renderer.LateUpdate", "postProcess.Update", "hudText.Update",
                                        "hudProgress.Update", "hudImage.Update", "uiEffects.Update"}));
}

TEST_F(BattleSceneTest, DisposeReleasesInItsFixedOrder) {
    Open(1);
    LoadUntilWaitDone();
    scene->StartBattle(false);
    Data()->SetCampState(0, CampState::Hide);
    const std::size_t mark = journal.size();
    scene->Dispose();
    // Compares the complete slice since the mark. The library is released last, after the effects,
    // the renderer and the HUD parts.
    EXPECT_EQ(std::vector<std::string>(journal.begin() + static_cast<long>(mark), journal.end()),
              (std::vector<std::string>{"effects.Dispose", "particles.Dispose", "renderer.Dispose",
                                        "postProcess.Dispose", "hudText.Dispose", "hudProgress.Dispose",
                                        "hudImage.Dispose", "uiEffects.Dispose", "halvex.Release"}));
    EXPECT_EQ(World(), nullptr);
    EXPECT_FALSE(MainLogic::IsOpen());
    EXPECT_EQ(Quor::BaseBattleScene::Current(), nullptr);
    // Asked before Data() is used again below; the values read there are those of an empty battle,
    // with type 0 and no heroes.
    EXPECT_FALSE(BattleDataMgr::HasInstance());
    EXPECT_EQ(Data()->BattleType(), 0);
    EXPECT_TRUE(Data()->HeroesInfo.empty());
    scene->Dispose();  // once only
    // The nine entries are those of the first Dispose listed above, so the second call added none.
    EXPECT_EQ(journal.size(), mark + 9);
}

TEST_F(BattleSceneTest, TheActorsReachTheRunningScenesPortsUntilItIsDisposed) {
    Open(1);
    // Compares addresses: the actors must get the scene's own ports object, since a copy would
    // miss later changes to it.
    EXPECT_EQ(&Quor::RunningPorts(), &scene->Ports());
    LoadUntilWaitDone();
    scene->StartBattle(false);
    EXPECT_FALSE(Lines("lua.CmdBattleHeros").empty()) << "the summoners' Lua commands go to the scene's Lua port";
    Engine::EventDispatcher::Global().DispatchEvent<int>(Engine::EventDefine::STR_BATTLE_HERO_CHANGE_ACTIVE,
                                                         Data()->OwnCamp());
    const auto counts = Lines("lua.CmdRefreshHeroCount");
    ASSERT_EQ(counts.size(), 1u);
    // Checks only the start of the line, so the counts inside the brackets may change without
    // breaking this test. What matters is that one event gives one Lua command.
    EXPECT_EQ(counts[0].find("lua.CmdRefreshHeroCount ["), 0u) << counts[0];

    scene->Dispose();
    EXPECT_EQ(Quor::RunningPorts().lua, nullptr);
    EXPECT_EQ(Quor::RunningPorts().fx, nullptr);
}

TEST_F(BattleSceneTest, DisposeWithoutABattleWorldStillReleasesTheLibrary) {
    Open(1);
    // The destructor does the disposal here, with no InitBattleWorld before it, so the release
    // must not depend on a battle world being there.
    scene.reset();
    EXPECT_EQ(journal.back(), "halvex.Release");
    EXPECT_EQ(Lines("renderer.Dispose").size(), 1u);
}

TEST_F(BattleSceneTest, ABadTerrainFileEndsTheBattle) {
    struct Case {
        const char* text;  // the installed copy; null: none anywhere
        const char* log;
    };
    // The cases are text that breaks off inside an object, valid JSON whose first lane has an
    // empty point list, and no file at all. The missing file comes last because it also changes
    // the path of the packaged files, which would otherwise supply a copy.
    const Case cases[] = {{"{\"mapName\":", "terrain file invalid:Configs/Terrain/PVPMap1.json:not valid JSON"},
                          {"{\"campA\":{\"points\":[]},\"campB\":{}}", "lane has no point:campA"},
                          {nullptr, "terrain file missing:Configs/Terrain/PVPMap1.json"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        journal.clear();
        const auto installed = dataDir / "Version" / "Configs" / "Terrain";
        std::filesystem::create_directories(installed);
        if (c.text) {
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before the scene reads it.
            std::ofstream(installed / "PVPMap1.json") << c.text;
        } else {
            std::filesystem::remove(installed / "PVPMap1.json");
            Host::Application::SetStreamingAssetsPath(dataDir.string());  // no packaged copy either
        }
        Open(1);
        Data()->isAllUser = true;
        Testing::LogCapture log;
        EXPECT_FALSE(scene->InitBattleWorld());
        EXPECT_TRUE(log.Has(LogType::Error, c.log));
        EXPECT_EQ(World(), nullptr) << "no world over a null map";
        EXPECT_EQ(scene->State(), State::End);
        EXPECT_EQ(Lines("lua.CmdBattleLoadFailed").size(), 1u);
        // Even without a world the end goes through the camera's zoom-out, and the battle is
        // reported as ended only when that callback runs.
        ASSERT_TRUE(ports.zoomOutDone);
        ports.zoomOutDone();
        EXPECT_EQ(Lines("lua.CmdBattleEnd").size(), 1u);
        scene->Tick(0.1f);
        EXPECT_EQ(scene->State(), State::End);
        scene.reset();
        MainLogic::SetEntries(Testing::SceneFakeEntries());
    }
}

TEST_F(BattleSceneTest, NoRosterOfTheLocalPlayerRefusesTheBattle) {
    Open(1);
    Testing::LogCapture log;
    Data()->selfPsUser = "somebody else";
    Data()->ClearHeroesInfo();  // as the token answer does before the rosters come
    // An absent roster is a plain log entry at this point, since more rosters may still come. It
    // turns into an error that ends the battle only in InitBattleWorld, once the players are
    // reported complete.
    EXPECT_FALSE(Data()->SetBattleData({Testing::Roster(1, "a", 0), Testing::Roster(2, "b", 1)}, 7));
    EXPECT_TRUE(log.Has(LogType::Log, "SetBattleData: no roster of user somebody else yet"));
    Data()->isAllUser = true;
    EXPECT_FALSE(scene->InitBattleWorld());
    EXPECT_TRUE(log.Has(LogType::Error, "InitBattleWorld failed:no roster of the local player"));
    EXPECT_EQ(World(), nullptr);
    EXPECT_EQ(scene->State(), State::End);
}

TEST_F(BattleSceneTest, EndCommandClosesTheConnectionAndEndsEvenWhileLoading) {
    // The winner field names no camp of the battle in the last two: the battle still ends.
    for (const char* line : {"66,0,1", "66,0,-1", "66,0,7"}) {
        SCOPED_TRACE(line);
        journal.clear();
        Open(1);
        Data()->isAllUser = true;
        ASSERT_TRUE(scene->InitBattleWorld());
        ASSERT_EQ(scene->State(), State::WaitToken);
        SceneEmit(line);
        // The end line takes effect in this tick, although the scene is still waiting for its
        // token; reading the library's lines does not wait for Play.
        scene->Tick(0.1f);
        EXPECT_EQ(scene->State(), State::End);
        const long disconnect = Index("link.Disconnect");
        ASSERT_GE(disconnect, 0);
        // Checked by neighbouring positions: disconnect, then the active close, then the zoom-out,
        // with no other call between them.
        EXPECT_EQ(journal[static_cast<std::size_t>(disconnect) + 1], "link.ActiveClose");
        EXPECT_EQ(journal[static_cast<std::size_t>(disconnect) + 2], "camera.PlayOutAnimation");
        scene.reset();
        MainLogic::SetEntries(Testing::SceneFakeEntries());
    }
}

TEST_F(BattleSceneTest, LinesThatComeBeforeTheBattleWorldWaitForIt) {
    Open(1);
    // The library built its world from the 1004 before the program's receiver of it ran.
    SceneEmit("61,0,1,100");
    // This tick finds no world to apply the line to and must leave it waiting. Dropping it would
    // cost camp 1 its 100 energy, which the check at the end looks for.
    scene->Tick(0.1f);
    ASSERT_EQ(World(), nullptr);
    Data()->isAllUser = true;
    ASSERT_TRUE(scene->InitBattleWorld());
    scene->Tick(0.1f);
    const Quor::Summoner* self = World()->Summoners().FindByCamp(1);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->Energy, 100);
}

TEST_F(BattleSceneTest, ALibraryThatDoesNotStartFailsTheBattleAndEndsIt) {
    struct Case {
        const char* name;
        void (*spoil)(MainLogicEntries&);
        const char* log;
    };
    const Case cases[] = {
        {"missing entry point", [](MainLogicEntries& e) { e.OnRcvMsg = nullptr; },
         "MainLogic.Init failed: no entry point MainLogic_OnRcvMsg in the battle library"},
        {"other version", [](MainLogicEntries& e) { e.ApiVersion = [] { return HALVEX_API_VERSION + 1; }; },
         "MainLogic.Init failed: battle library version"},
        {"battle init refuses",
         [](MainLogicEntries& e) { e.BattleInit = [](int32_t, RecvMainLogicCallBack) { return 3; }; },
         "MainLogic_BattleInit refused battle type 1: 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        // Each case spoils a fresh copy of the entries, so one case's change does not carry over
        // into the next.
        MainLogicEntries entries = Testing::SceneFakeEntries();
        c.spoil(entries);
        MainLogic::SetEntries(entries);
        Testing::LogCapture log;
        Open(1);
        EXPECT_FALSE(MainLogic::IsOpen());
        EXPECT_TRUE(log.Has(LogType::Error, c.log));
        EXPECT_TRUE(log.Has(LogType::Error, "StartPlay failed:the battle library did not start,battleType:1"));
        EXPECT_EQ(scene->State(), State::End);
        EXPECT_EQ(Data()->battleState, MsgBattleState::End);
        EXPECT_EQ(Lines("lua.CmdBattleLoadFailed"),
                  std::vector<std::string>{"lua.CmdBattleLoadFailed the battle library did not start"});
        EXPECT_TRUE(Lines("lua.CmdStartLoading").empty());
        const long disconnect = Index("link.Disconnect");
        ASSERT_GE(disconnect, 0);
        EXPECT_EQ(journal[static_cast<std::size_t>(disconnect) + 1], "link.ActiveClose");

        // The server's later messages find an ended battle: nothing is built, loaded or started.
        Data()->isCheckToken = true;
        Data()->isAllUser = true;
        EXPECT_FALSE(scene->InitBattleWorld());
        EXPECT_EQ(World(), nullptr);
        scene->StartBattle(false);
        scene->Tick(0.1f);
        EXPECT_EQ(scene->State(), State::End);
        EXPECT_TRUE(Lines("halvex.BattleStart").empty());
        EXPECT_TRUE(Lines("link.SendRateDone").empty());
        ASSERT_TRUE(ports.zoomOutDone);
        ports.zoomOutDone();
        EXPECT_EQ(Lines("lua.CmdBattleEnd"), std::vector<std::string>{"lua.CmdBattleEnd 1"});
        scene.reset();
    }
}

TEST_F(BattleSceneTest, PursueFrameSwitchesRendering) {
    Open(1);
    LoadUntilWaitDone();
    scene->StartBattle(false);
    struct Step {
        const char* line;
        bool render;
    };
    // The last field decides: 0 and 2 render, 1 and 7 do not. The 7 follows a 1 and must leave
    // rendering off, and the closing 1 shows that it can be switched off again after it came back.
    const Step steps[] = {{"64,0,1", false}, {"64,0,7", false}, {"64,0,2", true}, {"64,0,0", true}, {"64,0,1", false}};
    for (const Step& s : steps) {
        SceneEmit(s.line);
        // A tick of zero seconds still reads the waiting lines, so the switch can be seen without
        // any time passing.
        scene->Tick(0.0f);
        EXPECT_EQ(World()->IsPlayRender(), s.render) << s.line;
    }
}

}  // namespace
