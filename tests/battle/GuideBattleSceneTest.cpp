// The tutorial scene and its three step scripts over recording ports and fake library entry points:
// which step each completed step shows, the pause around every shown step, the watched monsters, the
// merge pointers, the kill-all checks, the timed steps and the end of tutorial 3.
#include "battle/GuideBattleScene.h"

#include "app/LuaManager.h"
#include "app/UIGameClient.h"
#include "battle/BattleSceneFixture.h"
#include "battle/SimulateServer.h"
#include "battle/actors/Hero.h"
#include "battle/actors/HeroCollection.h"
#include "battle/actors/MonsterCollection.h"
#include "battle/map/CampMap.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"
#include "engine/GameInstance.h"
#include "net/SocketEventHandler.h"
#include "net/battle/GameBattleSocketFactories.h"
#include "util/TimerManager.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Quor::GuideStepFlag;
using State = Quor::BaseBattleScene::BattleState;

// Stands in for a guide effect and writes its switching into the journal it is given. It holds a
// reference to the fixture's journal, so its entries stand in sequence with those of the ports and
// a test can tell where among them an effect went off. The effect must therefore be gone before
// that journal is.
class RecordingEffect final : public Quor::IGuideEffect {
public:
    explicit RecordingEffect(std::vector<std::string>& j) : journal(j) {}
    void SetEnable(bool enable) override { journal.push_back(enable ? "fx.on" : "fx.off"); }
    std::vector<std::string>& journal;
};

// Runs a tutorial scene of its own, guide, beside the base fixture's tools. Start brings it to the
// first shown step; after that, Complete plays the part of the Lua UI and Frame that of the
// running battle. What either of them made the script show is read back from the journal with
// Shown.
class GuideBattleSceneTest : public Testing::BattleSceneFixture {
protected:
    GuideBattleSceneTest() {
        lua = UI::LuaManager::Instance()->lua();
        // The rows replace the game's own, so the expected numbers can be worked out here. Rows 5,
        // 10 and 46 to 48 hold percentages of the lane, 19 and 30 hold cells, and 50 and 52 hold
        // delays. An id without a row gives nil, which tests the defaults.
        EXPECT_TRUE(lua->DoString(R"(
            GuideMgr = { rows = {
                [5] = { Event = { 50 } }, [10] = { Event = { 80 } },
                [19] = { Event = { 1, 2 } }, [30] = { Event = { 3 } },
                [46] = { Event = { 20 } }, [47] = { Event = { 50 } }, [48] = { Event = { 90 } },
                [50] = { Event = { 0 } }, [52] = { Event = { -5 } },
            } }
            function GuideMgr:findGuideTable(id) return self.rows[id] end)"));
        // The factory is set for the whole class and captures this fixture, so it has to be taken
        // back before the fixture goes.
        Quor::BaseGuideMode::SetEffectFactory([this](std::string_view name, Host::Vector3) {
            journal.push_back("fx.create " + std::string(name));
            return std::make_unique<RecordingEffect>(journal);
        });
    }
    // The scene goes first, while its effects can still write to the journal and the rows still
    // exist. The factory and the Lua table are cleared afterwards, because both would outlive this
    // test.
    ~GuideBattleSceneTest() override {
        guide.reset();
        Quor::BaseGuideMode::SetEffectFactory(nullptr);
        lua->DoString("GuideMgr = nil");
    }

    // A tutorial of the battle type through loading to its first shown step; the local player is camp 0.
    void Start(int battleType) {
        // Must match the user of one roster below; without a roster of the local player
        // InitBattleWorld refuses the battle.
        Data()->selfPsUser = "me";
        guide = std::make_unique<Quor::GuideBattleScene>();
        guide->InitGame(Engine::FURL{"", 0, "Quor.GuideBattleScene", battleType});
        guide->StartPlay();
        Data()->SetBattleData({Testing::Roster(100, "me", 0), Testing::Roster(101, "me_ai", 1)}, 1500);
        Data()->isCheckToken = true;
        Data()->isAllUser = true;
        ASSERT_TRUE(guide->InitBattleWorld());
        // Gives loading at most 10 s of game time. The assertion after it returns from Start only,
        // so a test goes on after a failed start.
        for (int i = 0; i < 100 && guide->State() != State::WaitDone; ++i) guide->Tick(0.1f);
        ASSERT_EQ(guide->State(), State::WaitDone);
        guide->StartBattle(false);
        ASSERT_NE(guide->CurGuideMode(), nullptr);
    }
    // The steps shown from journal line `from` on ("id" or "id positions").
    std::vector<std::string> Shown(std::size_t from) const {
        std::vector<std::string> out;
        for (const std::string& line : Lines("lua.CmdBattleGuideStep ", from))
            out.push_back(line.substr(std::string("lua.CmdBattleGuideStep ").size()));
        return out;
    }
    // Completes `step` and returns what it showed.
    std::vector<std::string> Complete(int step) {
        const std::size_t from = journal.size();
        UI::UIGameClient::BattleGuideStepComplete(step);
        return Shown(from);
    }
    // The new monster is reported to the tutorial script on creation, which is how an own monster
    // raises the script's count. The distance sets where on the lane it begins, so a test can
    // place it beyond a threshold at once.
    Quor::Monster* AddMonster(int camp, int dist = 0) {
        Quor::Monster* m = World()->Monsters().Create(2001, camp, true);
        m->InitInfo(0, 10, dist);
        return m;
    }
    // Runs the script's check for the world's present frame without stepping the world, so
    // monsters stay where the test put them. It also works while a shown step has the battle
    // paused.
    void Frame() { guide->OnTickFrameRate(World()->FrameRate()); }
    // The distance is an integer, so thresholds worked out from it round down: 50 percent of a
    // lane of 1001 is 500.
    int Lane() { return World()->GetCampMap(0)->TotalDist(); }

    LuaBind::LuaState* lua = nullptr;
    std::unique_ptr<Quor::GuideBattleScene> guide;
};

// Completing each step of a tutorial: the step it shows, or nothing (a watch or a timer shows the next).
struct Transition {
    int completed;
    std::optional<int> shown;
};

// Complete is protected in the fixture and this function is not a member of it, so the caller
// hands it over as a member pointer. Steps are completed in table order on one running script.
void ExpectTransitions(GuideBattleSceneTest& t, std::vector<std::string> (GuideBattleSceneTest::*complete)(int),
                       const std::vector<Transition>& table) {
    for (const Transition& c : table) {
        const std::vector<std::string> shown = (t.*complete)(c.completed);
        if (!c.shown) {
            // The message is evaluated only when the expectation fails, that is when the list has
            // an entry, so front() is not called on an empty list.
            EXPECT_TRUE(shown.empty()) << "completing " << c.completed << " showed " << shown.front();
            continue;
        }
        ASSERT_EQ(shown.size(), 1u) << "completing " << c.completed;
        // Compares the id before the first space and ignores the positions, so "19 [(10,1,0)]"
        // counts as 19. The pointers have a test of their own.
        EXPECT_EQ(shown[0].substr(0, shown[0].find(' ')), std::to_string(*c.shown)) << "completing " << c.completed;
    }
}

class GuideTransitionTest : public GuideBattleSceneTest {
public:
    using GuideBattleSceneTest::Complete;
};

TEST_F(GuideTransitionTest, TutorialOneStepsFollowOrWaitForTheirWatch) {
    Start(4);
    EXPECT_EQ(Shown(0), (std::vector<std::string>{"1 []"}));
    EXPECT_EQ(guide->GetStartStep(), 1);
    // Steps 4, 8, 9 and 13 show nothing because no Frame runs here to check their watches.
    // Completing 5 next still works although it was never shown: the script goes by the id it is
    // told.
    ExpectTransitions(*this, &GuideTransitionTest::Complete,
                      {{1, 2},
                       {2, 3},
                       {3, 4},
                       {4, {}},
                       {5, 6},
                       {6, 7},
                       {7, 8},
                       {8, {}},
                       {9, {}},
                       {10, 11},
                       {11, 12},
                       {12, 13},
                       {13, {}}});
    EXPECT_EQ(guide->StepId(), 13);
    EXPECT_EQ(guide->CurGuideMode()->CurId(), 13);
}

TEST_F(GuideTransitionTest, TutorialTwoStepsAndItsMergeSteps) {
    Start(5);
    EXPECT_EQ(Shown(0), (std::vector<std::string>{"15 []"}));
    EXPECT_EQ(guide->GetStartStep(), 15);
    std::vector<Transition> table;
    // Steps 15 to 33 lead straight to the next one, and 34 is the single step of this tutorial
    // that waits.
    for (int step = 15; step <= 33; ++step) table.push_back({step, step + 1});
    table.push_back({34, {}});
    ExpectTransitions(*this, &GuideTransitionTest::Complete, table);
}

TEST_F(GuideTransitionTest, TutorialThreeStepsTheirWaitsAndItsEnd) {
    Start(7);
    EXPECT_EQ(Shown(0), (std::vector<std::string>{"36 []"}));
    EXPECT_EQ(guide->GetStartStep(), 36);
    std::vector<Transition> table;
    for (int step = 36; step <= 66; ++step) {
        // Steps 45 to 47 wait for a monster to pass a threshold, 50 and 51 for a timer, and 59 and
        // 66 for the own monsters to be gone. The other steps show their successor at once.
        const bool waits =
            step == 45 || step == 46 || step == 47 || step == 50 || step == 51 || step == 59 || step == 66;
        table.push_back({step, waits ? std::nullopt : std::optional<int>(step + 1)});
    }
    ExpectTransitions(*this, &GuideTransitionTest::Complete, table);
    // Completing 67 ends the battle won by the own camp.
    EXPECT_TRUE(Complete(67).empty());
    EXPECT_EQ(guide->State(), State::End);
    EXPECT_EQ(Lines("lua.CmdBattleGuideComplete"), (std::vector<std::string>{"lua.CmdBattleGuideComplete 0"}));
}

TEST_F(GuideBattleSceneTest, EveryShownStepPausesAndEveryCompletedStepResumes) {
    Start(4);
    EXPECT_TRUE(guide->Pause());
    EXPECT_EQ(Lines("lua.CmdBattlePause"), (std::vector<std::string>{"lua.CmdBattlePause true"}));
    const std::size_t from = journal.size();
    UI::UIGameClient::BattleGuideStepComplete(1);
    // Completing a step resumes the battle first and the next step then pauses it again, so one
    // tap gives a false and a true. The other order would leave the battle running behind the new
    // step.
    EXPECT_EQ(Lines("lua.CmdBattlePause", from),
              (std::vector<std::string>{"lua.CmdBattlePause false", "lua.CmdBattlePause true"}));
    EXPECT_LT(Index("lua.CmdBattlePause false"), Index("lua.CmdBattleGuideStep 2 []"));
    // A buy and a merge show step -1, pausing again only when the battle runs.
    UI::UIGameClient::BattleGuideStepComplete(4);
    EXPECT_FALSE(guide->Pause());
    Engine::EventDispatcher::Global().DispatchEvent(Engine::EventDefine::STR_BATTLE_GUIDE_FLAG_ID, 2001);
    EXPECT_TRUE(guide->Pause());
    UI::UIGameClient::BattleGuideStepComplete(-1);
    Engine::EventDispatcher::Global().DispatchEvent(Engine::EventDefine::STR_BATTLE_GUIDE_FLAG_ID, 1001);
    EXPECT_EQ(Lines("lua.CmdBattleGuideStep -1"), (std::vector<std::string>(2, "lua.CmdBattleGuideStep -1 []")));
}

// The simulated server's read entry, dropping what it gets.
class NoFrames final : public NetDriver::SocketEventHandler {
public:
    NoFrames() : SocketEventHandler(nullptr) {}
};

TEST_F(GuideBattleSceneTest, PauseChangesOnlyBetweenPlayAndSuspend) {
    Start(4);
    NoFrames sink;
    GameMsg::GameBattleSocketSenderFactory senders;
    // The scene is not handed this server, yet its pause reaches it. It is declared after the sink
    // and the sender factory that it is given, so it is destroyed before them.
    Quor::SimulateServer server(sink, senders);
    // Start leaves the battle paused at its first step, so this call is a real change to running.
    guide->SetPause(false);
    EXPECT_FALSE(server.suspend);
    guide->SetPause(true);
    EXPECT_TRUE(server.suspend) << "the server stops its frames with the pause";
    guide->SetPause(false);
    EXPECT_FALSE(server.suspend);
    ASSERT_EQ(guide->State(), State::Play);
    const std::size_t from = journal.size();
    guide->SetPause(false);  // already running
    EXPECT_TRUE(Lines("lua.CmdBattlePause", from).empty());
    guide->SetPause(true);
    guide->SetPause(true);  // already suspended
    EXPECT_EQ(Lines("lua.CmdBattlePause", from), (std::vector<std::string>{"lua.CmdBattlePause true"}));
    guide->SetPause(false);
    // Ended from a running battle, so the suspension found on the server comes from the end itself
    // and not from an earlier pause.
    guide->EndBattle(0);
    EXPECT_TRUE(server.suspend) << "and for good at the end";
    const std::size_t ended = journal.size();
    guide->SetPause(true);
    guide->SetPause(false);
    EXPECT_EQ(guide->State(), State::End);
    EXPECT_TRUE(Lines("lua.CmdBattlePause", ended).empty());
}

TEST_F(GuideBattleSceneTest, PauseWhileLoadingSendsNothing) {
    Data()->selfPsUser = "me";
    // The steps of Start are repeated by hand up to StartPlay, since Start would go on to build
    // the world and the script.
    guide = std::make_unique<Quor::GuideBattleScene>();
    guide->InitGame(Engine::FURL{"", 0, "Quor.GuideBattleScene", 4});
    guide->StartPlay();
    guide->SetPause(true);
    EXPECT_EQ(guide->State(), State::Idle);
    EXPECT_TRUE(Lines("lua.CmdBattlePause").empty());
    // Nor does a completed step before the battle has a script.
    guide->SetGuideStep(1);
    EXPECT_TRUE(Lines("lua.CmdBattleGuideStep").empty());
    EXPECT_EQ(guide->StepId(), 0);
}

TEST_F(GuideBattleSceneTest, PrepareAlwaysShowsStepFourAtTheLanesFirstPoint) {
    Start(4);
    const Host::Vector3 p = World()->GetCampMap(0)->PointVector3(0);
    char expected[96];
    // Built from the map's point in the form the journal uses, with z fixed at 0: a first point at
    // (1.5, 2) gives "4 [(1.5,2,0)]".
    std::snprintf(expected, sizeof expected, "4 [(%g,%g,0)]", static_cast<double>(p.x), static_cast<double>(p.y));
    // One fitting id, one far out of range and one negative give the same step, because Prepare
    // does not use the id.
    for (int id : {4, 99, -1}) {
        const std::size_t from = journal.size();
        guide->CurGuideMode()->GuideStep(GuideStepFlag::Prepare, id);
        EXPECT_EQ(Shown(from), (std::vector<std::string>{expected})) << id;
    }
}

TEST_F(GuideBattleSceneTest, TutorialOneWatchesTheFirstAndFifthOwnMonsters) {
    Start(4);
    for (int step = 1; step <= 4; ++step) Complete(step);
    auto* one = dynamic_cast<Quor::GuideOneBattle*>(guide->CurGuideMode());
    ASSERT_NE(one, nullptr);
    // The three watches take their distance from rows 5, 9 and 10: half the lane, none, and 80
    // percent of it. A watch without a distance waits for a death and not for an arrival.
    EXPECT_EQ(one->GuideMonsters()[0].triggerDist, Lane() * 50 / 100);
    EXPECT_EQ(one->GuideMonsters()[1].triggerDist, 0) << "row 9 has no Event";
    EXPECT_EQ(one->GuideMonsters()[2].triggerDist, Lane() * 80 / 100);

    AddMonster(1);  // the other camp's monsters are not counted
    Quor::Monster* first = AddMonster(0);
    EXPECT_EQ(guide->CurGuideMode()->CreateMonsterCount(), 1);
    // A report of the same monster again (a rollback's revive) is not a new monster.
    guide->CurGuideMode()->OnChangeMonsters(first, true);
    EXPECT_EQ(guide->CurGuideMode()->CreateMonsterCount(), 1);

    std::size_t from = journal.size();
    // One unit short of the threshold must show nothing, and the exact distance set below must be
    // enough, so the comparison includes the threshold.
    first->SetMoveDist(Lane() * 50 / 100 - 1);
    Frame();
    EXPECT_TRUE(Shown(from).empty()) << "not there yet";
    first->SetMoveDist(Lane() * 50 / 100);
    Frame();
    char expected[96];
    std::snprintf(expected, sizeof expected, "5 [(%g,%g,0)]", static_cast<double>(first->ViewPos.x),
                  static_cast<double>(first->ViewPos.y));
    EXPECT_EQ(Shown(from), (std::vector<std::string>{expected}));
    EXPECT_EQ(Complete(5), (std::vector<std::string>{"6 []"}));
    EXPECT_EQ(Lines("fx.create"), (std::vector<std::string>{"fx.create Fx_luxian"}));
    Complete(6);
    // Two further entries follow the switch-off, so the effect has gone before step 7 is complete
    // on screen.
    EXPECT_EQ(journal[journal.size() - 3], "fx.off") << "the lane effect goes with the next step";
    Complete(7);
    Complete(8);

    // Watched monster 1 waits for the first monster's death, once.
    from = journal.size();
    Frame();
    EXPECT_TRUE(Shown(from).empty());
    World()->Monsters().Recycle(first, true);
    Frame();
    Frame();
    EXPECT_EQ(Shown(from), (std::vector<std::string>{"9 []"}));
    Complete(9);

    // The fifth own monster: when it vanishes before arriving, it counts as arrived.
    for (int i = 0; i < 3; ++i) AddMonster(0);
    Quor::Monster* fifth = AddMonster(0);
    EXPECT_EQ(guide->CurGuideMode()->CreateMonsterCount(), 5);
    from = journal.size();
    Frame();
    EXPECT_TRUE(Shown(from).empty());
    // It is removed at distance 0, far from the 80 percent mark. Without the rule that a vanished
    // monster counts as arrived, the tutorial would wait for it for good.
    World()->Monsters().Recycle(fifth, true);
    Frame();
    EXPECT_EQ(Shown(from), (std::vector<std::string>{"10 []"}));
    EXPECT_EQ(one->CurrGuideMonsterIndex(), 3);
}

TEST_F(GuideBattleSceneTest, KillAllFiresOncePerWaitingStepAndOnlyAfterAnOwnMonster) {
    Start(4);
    // Begins at step 10, so the watches of the skipped steps have not fired and are still in line.
    // That is why steps 5 and 9 appear below beside the expected 14.
    for (int step = 10; step <= 13; ++step) Complete(step);
    std::size_t from = journal.size();
    Frame();
    EXPECT_TRUE(Shown(from).empty()) << "no own monster was ever added";
    Quor::Monster* m = AddMonster(0);
    Frame();
    EXPECT_TRUE(Shown(from).empty()) << "one is still alive";
    World()->Monsters().Recycle(m, true);
    // The watches see the same monster go: step 5 (it vanished), then step 9 (it is dead) with the
    // kill-all check in the same frame.
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(Shown(from), (std::vector<std::string>{"5 []", "9 []", "14 []"}));
}

TEST_F(GuideBattleSceneTest, TutorialTwoMergeStepsPointAtTheStarOneHeroesOfTheRowsCells) {
    Start(5);
    auto hero = [&](int camp, int cell, int star) {
        Quor::Hero* h = World()->Heroes().Create(1001, camp, true);
        h->InitInfo(cell, star, 0);
        // The position encodes who the hero is: x is cell * 10 + camp and y is the star. A pointer
        // to the other camp would read 11 and one to the star 2 hero (20,2,0), so a wrong choice
        // shows in the text.
        h->ViewPos = Host::Vector3{static_cast<float>(cell * 10 + camp), static_cast<float>(star), 0.0f};
        return h;
    };
    hero(0, 2, 1);  // on cell B, listed after the hero of cell A
    hero(0, 2, 2);  // star 2
    hero(0, 3, 1);  // another cell
    hero(1, 1, 1);  // the other camp
    hero(0, 1, 1);  // on cell A
    for (int step = 15; step <= 17; ++step) Complete(step);
    // Cell 1 comes first although its hero was created last, so the pointers follow the order of
    // the row's cells and not that of the hero list.
    EXPECT_EQ(Complete(18), (std::vector<std::string>{"19 [(10,1,0),(20,1,0)]"}));
    // Row 30 names one cell only: the step is still shown, without pointers.
    EXPECT_EQ(Complete(29), (std::vector<std::string>{"30 []"}));
    EXPECT_TRUE(guide->Pause());
}

TEST_F(GuideBattleSceneTest, TutorialThreeThresholdsLaunchTheAITalentAndShowTheirSteps) {
    Start(7);
    auto* three = dynamic_cast<Quor::GuideThreewoBattle*>(guide->CurGuideMode());
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->FrameRates(), (std::array<int, 3>{20, 50, 90}));
    Complete(45);
    // At 95 percent the monster is beyond 20, 50 and 90 percent from the start. Three frames are
    // still needed for the three steps, and a fourth one adds nothing.
    Quor::Monster* m = AddMonster(0, Lane() * 95 / 100);
    const std::size_t from = journal.size();
    Frame();
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(Shown(from), (std::vector<std::string>{"46 []", "47 []", "48 []"})) << "one threshold per frame";
    // The AI's talent 0 just before step 47: without a simulated server it goes to the library's line.
    EXPECT_EQ(Lines("halvex.SendCmd", from), (std::vector<std::string>{"halvex.SendCmd 8,0,0"}));
    EXPECT_EQ(three->CurFrameRate(), 3);
    (void)m;
}

TEST_F(GuideBattleSceneTest, TutorialThreeStep59ResetsTheCountSoStep66NeedsNewMonsters) {
    Start(7);
    Complete(59);
    // Added after step 59 was completed, since the kill-all check needs an own monster to have
    // existed; an empty lane alone does not count as cleared.
    Quor::Monster* a = AddMonster(0);
    World()->Monsters().Recycle(a, true);
    std::size_t from = journal.size();
    Frame();
    Frame();
    EXPECT_EQ(Shown(from), (std::vector<std::string>{"60 []"}));
    // The count is back at 0 once step 60 is shown. Left at 1, it would let step 66 pass at once
    // on an empty lane.
    EXPECT_EQ(guide->CurGuideMode()->CreateMonsterCount(), 0);
    for (int step = 60; step <= 66; ++step) Complete(step);
    from = journal.size();
    Frame();
    EXPECT_TRUE(Shown(from).empty()) << "no monster since step 59";
    Quor::Monster* b = AddMonster(0);
    World()->Monsters().Recycle(b, true);
    Frame();
    Frame();
    EXPECT_EQ(Shown(from), (std::vector<std::string>{"67 []"}));
}

TEST_F(GuideBattleSceneTest, TutorialThreeTalentOnlyAtStep58AndBuyAlways) {
    Start(7);
    const auto flag = [](int f) {
        Engine::EventDispatcher::Global().DispatchEvent(Engine::EventDefine::STR_BATTLE_GUIDE_FLAG_ID, f);
    };
    std::size_t from = journal.size();
    // Before step 58 a talent shows no notice, and in this tutorial the 1001 flag shows none
    // either, unlike in tutorial 1.
    flag(2002);
    flag(1001);
    EXPECT_TRUE(Shown(from).empty());
    Complete(57);
    from = journal.size();
    UI::UIGameClient::BattleGuideStepComplete(58);  // shows 59
    flag(2002);
    flag(2001);
    EXPECT_EQ(Shown(from), (std::vector<std::string>{"59 []", "-1 []", "-1 []"}));
}

TEST_F(GuideBattleSceneTest, TimedStepsWaitTheirRowsDelayAndAreClearedWithTheScript) {
    // Delays of 0 or less, or no row, are 3 seconds.
    EXPECT_FLOAT_EQ(Quor::GuideThreewoBattle::DelayOf(50), 3.0f);
    EXPECT_FLOAT_EQ(Quor::GuideThreewoBattle::DelayOf(52), 3.0f);
    EXPECT_FLOAT_EQ(Quor::GuideThreewoBattle::DelayOf(53), 3.0f);
    ASSERT_TRUE(lua->DoString("GuideMgr.rows[50] = { Event = { 1500 } }"));
    EXPECT_FLOAT_EQ(Quor::GuideThreewoBattle::DelayOf(50), 1.5f);

    // The timed steps put their timers into this instance's manager, so it has to exist before a
    // step starts one. The test ticks it by hand, apart from the scene.
    Engine::GameInstance::Instance()->Init();
    Util::TimerManager* timers = Engine::GameInstance::Instance()->TimerManager();
    Start(7);
    std::size_t from = journal.size();
    Complete(50);
    // The total is 1.4 s and then 1.6 s, on either side of the 1.5 s delay of row 50.
    timers->Tick(1.4f);
    EXPECT_TRUE(Shown(from).empty());
    timers->Tick(0.2f);
    EXPECT_EQ(Shown(from), (std::vector<std::string>{"51 []"}));
    EXPECT_EQ(Lines("halvex.SendCmd", from), (std::vector<std::string>{"halvex.SendCmd 8,0,1"}));

    // Timeout B after the player moved past step 51 does nothing.
    Complete(51);
    from = journal.size();
    guide->SetPause(false);
    auto* three = dynamic_cast<Quor::GuideThreewoBattle*>(guide->CurGuideMode());
    three->SetGuideStep(52);  // curId moves on
    // Marked after the move, so anything the move itself showed is not taken for the work of the
    // old timer.
    const std::size_t afterMove = journal.size();
    timers->Tick(3.1f);
    EXPECT_TRUE(Shown(afterMove).empty());

    // A timer still pending when the scene goes is cleared and never fires.
    Complete(50);
    // Exactly one timer also shows that the outdated one from step 51 is no longer in the manager.
    EXPECT_EQ(timers->Timers().size(), 1);
    guide->Dispose();
    EXPECT_EQ(timers->Timers().size(), 0);
    guide.reset();
    // Runs well past the delay with the scene destroyed; a timer left behind would call into a
    // script that no longer exists.
    timers->Tick(5.0f);
    Engine::GameInstance::Instance()->Dispose();
    Engine::GameInstance::ReleaseDisposed();
}

}  // namespace
