// The battle sandbox: its panel's state machine over a local battle world on the PVP terrain.
#include "app/QuorScene.h"

#include "app/QuorTest.h"
#include "app/SDKManager.h"
#include "app/VersionManager.h"
#include "battle/actors/Hero.h"
#include "battle/actors/HeroCollection.h"
#include "battle/actors/Monster.h"
#include "battle/actors/MonsterCollection.h"
#include "battle/actors/Summoner.h"
#include "battle/actors/SummonerCollection.h"
#include "battle/actors/Trajectory.h"
#include "battle/data/BattleDataMgr.h"
#include "common/EngineFrame.h"
#include "common/LogCapture.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigDataGroupBase.h"
#include "config/ConfigHeroUnit.pb.h"
#include "config/ConfigMonsterUnit.pb.h"
#include "config/ConfigSkillUnit.pb.h"
#include "config/StaticConfigUtil.h"
#include "engine/battleworld/BattleEntity.h"
#include "host/Application.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

using Quor::QuorScene;
using State = QuorScene::PlayState;
using Button = QuorScene::Button;

// Works the battle sandbox through its panel buttons and fixed time steps, then checks the play
// state, the frame counter and the actors on the board. The fixture builds a world, presses Start
// and steps once, so a test begins in Play at frame 0; PlayTo and Reach take it on to a known
// frame and state. QuorTest is handed no world, yet what it spawns appears in scene.world(). The
// configuration tables, version manager and battle data are process-wide, so they are reset before
// the world is built and again after it is dropped.
class QuorSceneTest : public Testing::EngineFrame {
protected:
    // The check stands here because a fatal assertion cannot be used in a constructor; when it
    // fails in SetUp, the test body is skipped.
    void SetUp() override { ASSERT_NE(scene.world(), nullptr) << "the PVP terrain was not read"; }
    QuorSceneTest() {
        Host::Application::SetStreamingAssetsPath(QUOR_TEST_PACKAGED_DIR);
        sdk.Init();  // packaged files are read through it
        // Drops what an earlier test may have loaded, so the tables are read afresh from the
        // folder set above. This has to come before BuildWorld.
        ResetTables();
        scene.SetWorld(QuorScene::BuildWorld());
        // Pressing the button only enters the Start state; the step that follows moves on to Play.
        scene.Press(Button::Start);
        scene.Step(0.016f);  // Start -> Play at frame 0
    }
    // Plays until the world reaches `frame` (a frame every 100 ms of play).
    void PlayTo(int frame) {
        // A step of 0.05 s is half a frame, so the counter cannot jump over the target. The limit
        // of 1000 steps, 50 s of play, ends the loop if the world stands still.
        for (int i = 0; i < 1000 && scene.world() && scene.world()->FrameRate() < frame; ++i) scene.Step(0.05f);
        ASSERT_EQ(scene.world()->FrameRate(), frame);
    }
    // Brings a fresh scene to `state` by the panel, with the world at frame 5.
    void Reach(State state) {
        // The world is played to frame 5 first for every state, since the buttons below leave
        // Play. For Play itself no button is needed.
        PlayTo(5);
        switch (state) {
            case State::Pause: scene.Press(Button::Pause); break;
            case State::Stop: scene.Press(Button::Stop); break;
            case State::Rollback: scene.Press(Button::Rollback); break;
            case State::Playback: scene.Press(Button::Playback); break;
            default: break;
        }
        ASSERT_EQ(scene.playState(), state);
    }

    ~QuorSceneTest() override {
        // The world goes before the tables, because its actors hold pointers to configuration,
        // such as Config_.
        scene.SetWorld(nullptr);
        ResetTables();
    }
    // The version manager and the tables read the packaged folder when first used.
    static void ResetTables() {
        // HasInstance is asked first, so that cleaning up does not create a manager just to
        // dispose of it.
        if (Util::TSingleton<Engine::VersionManager>::HasInstance())
            Util::TSingleton<Engine::VersionManager>::Instance()->Dispose();
        Engine::ConfigDataGroupBase::DisposeAll();
        if (BattleDataMgr::HasInstance()) BattleDataMgr::Instance()->Dispose();
    }

    // Declared before the scene, so it is constructed earlier and destroyed later than the scene
    // that reads files through it.
    Engine::SDKManager sdk;
    QuorScene scene;
};

TEST_F(QuorSceneTest, EachStateAnswersOnlyTheButtonsItShows) {
    EXPECT_EQ(scene.playState(), State::Play);
    EXPECT_EQ(scene.world()->FrameRate(), 0);
    // Where from and to are equal, the button is either ignored or, like Back and Forward in
    // Rollback, acts without leaving the state.
    const struct {
        State from;
        Button button;
        State to;
    } cases[] = {
        {State::Play, Button::Pause, State::Pause},
        {State::Play, Button::Stop, State::Stop},
        {State::Play, Button::Rollback, State::Rollback},
        {State::Play, Button::Playback, State::Playback},
        {State::Play, Button::Play, State::Play},
        {State::Play, Button::Start, State::Play},
        {State::Play, Button::Forward, State::Play},
        {State::Pause, Button::Play, State::Play},
        {State::Pause, Button::Stop, State::Pause},
        {State::Pause, Button::Rollback, State::Pause},
        {State::Rollback, Button::Play, State::Play},
        {State::Rollback, Button::Back, State::Rollback},
        {State::Rollback, Button::Forward, State::Rollback},
        {State::Rollback, Button::Pause, State::Rollback},
        {State::Playback, Button::Play, State::Playback},
        {State::Playback, Button::Pause, State::Playback},
        {State::Stop, Button::Play, State::Stop},
        {State::Stop, Button::Start, State::Stop},
    };
    for (const auto& c : cases) {
        // Each row gets its own scene, because a press changes the state and Stop also removes the
        // world.
        QuorScene fresh;
        fresh.SetWorld(QuorScene::BuildWorld());
        ASSERT_NE(fresh.world(), nullptr);
        EXPECT_EQ(fresh.playState(), State::None);
        fresh.Press(Button::Pause);  // None shows "Start" only
        EXPECT_EQ(fresh.playState(), State::None);
        fresh.Press(Button::Start);
        EXPECT_EQ(fresh.playState(), State::Start);
        fresh.Step(0.016f);
        // At most 200 half-frame steps, enough for 100 frames where 5 are needed.
        for (int i = 0; i < 200 && fresh.world()->FrameRate() < 5; ++i) fresh.Step(0.05f);
        switch (c.from) {
            case State::Pause: fresh.Press(Button::Pause); break;
            case State::Stop: fresh.Press(Button::Stop); break;
            case State::Rollback: fresh.Press(Button::Rollback); break;
            case State::Playback: fresh.Press(Button::Playback); break;
            default: break;
        }
        ASSERT_EQ(fresh.playState(), c.from) << QuorScene::StateName(c.from);
        fresh.Press(c.button);
        EXPECT_EQ(fresh.playState(), c.to)
            << QuorScene::StateName(c.from) << " + button " << static_cast<int>(c.button);
    }
}

TEST_F(QuorSceneTest, RollbackMovesTheWorldWithinMinusOneAndTheLastFrame) {
    Reach(State::Rollback);
    // Rollback opens with the current and the last frame both at the frame the world had reached.
    EXPECT_EQ(scene.testCurrFrameRate(), 5);
    EXPECT_EQ(scene.testMaxFrameRate(), 5);
    scene.Press(Button::Forward);  // already at the maximum
    EXPECT_EQ(scene.testCurrFrameRate(), 5);
    // The buttons move only the chosen frame, here from 5 to 2; the world follows at the next
    // Step.
    for (int i = 0; i < 3; ++i) scene.Press(Button::Back);
    EXPECT_EQ(scene.testCurrFrameRate(), 2);
    scene.Step(0.016f);
    EXPECT_EQ(scene.world()->FrameRate(), 2);
    scene.Press(Button::Forward);
    scene.Step(0.016f);
    EXPECT_EQ(scene.world()->FrameRate(), 3);
    const struct {
        float slider;
        int frame;
    } slides[] = {{-1.0f, -1}, {-7.0f, -1}, {0.4f, 0}, {2.6f, 3}, {5.0f, 5}, {90.0f, 5}};
    // The slider value is rounded to the nearest frame and kept within -1 and the last frame: 2.6
    // gives 3, -7 gives -1 and 90 gives 5.
    for (const auto& s : slides) {
        scene.SetSlider(s.slider);
        EXPECT_EQ(scene.testCurrFrameRate(), s.frame) << s.slider;
    }
    scene.SetSlider(-1.0f);
    // Already at the lower end, Back changes nothing.
    for (int i = 0; i < 3; ++i) scene.Press(Button::Back);
    EXPECT_EQ(scene.testCurrFrameRate(), -1);
    scene.Press(Button::Play);
    EXPECT_EQ(scene.playState(), State::Play);
}

TEST_F(QuorSceneTest, PlaybackReplaysFromTheStartAndPausesPastTheLastFrame) {
    Reach(State::Playback);
    EXPECT_EQ(scene.testMaxFrameRate(), 5);
    std::vector<int> frames;
    // Only changes of the frame are recorded, since two steps make one frame. The limit of 400
    // steps keeps a playback that does not pause from looping for ever.
    for (int i = 0; i < 400 && scene.playState() == State::Playback; ++i) {
        scene.Step(0.05f);
        if (frames.empty() || frames.back() != scene.world()->FrameRate()) frames.push_back(scene.world()->FrameRate());
    }
    EXPECT_EQ(scene.playState(), State::Pause);
    ASSERT_FALSE(frames.empty());
    EXPECT_LE(frames.front(), 1);  // back to the start first
    EXPECT_EQ(frames.back(), 6);   // paused once past the last frame
    const int paused = scene.world()->FrameRate();
    // Half a second would be five frames of play, so an unchanged counter shows that the world is
    // really paused.
    scene.Step(0.5f);
    EXPECT_EQ(scene.world()->FrameRate(), paused);
}

TEST_F(QuorSceneTest, AfterStopTheWorldIsGoneAndTheViewsNoLongerUpdate) {
    Reach(State::Stop);
    EXPECT_EQ(scene.world(), nullptr);
    // Stop also clears the global instance, not just the scene's own pointer.
    EXPECT_EQ(Engine::BattleEntity::Instance(), nullptr);
    // The count is taken after Stop and must stay the same through five further steps.
    const int updates = scene.viewUpdates();
    for (int i = 0; i < 5; ++i) scene.Step(0.05f);
    EXPECT_EQ(scene.viewUpdates(), updates);
    scene.Press(Button::Play);
    EXPECT_EQ(scene.playState(), State::Stop);
}

TEST_F(QuorSceneTest, TheSpawnerFillsTheBoardAndStopsWhenItIsFull) {
    Quor::QuorTest spawner;
    Engine::BattleEntity* world = scene.world();
    std::set<int> cells;
    // The limit of 100 is only a guard; the loop is meant to end when CreateHero returns null for
    // lack of a free cell.
    for (int i = 0; i < 100; ++i) {
        Quor::Hero* hero = spawner.CreateHero(0, 3001);
        if (!hero) break;
        // Ids are given in order of creation from 0, which also shows that the world held no
        // heroes before.
        EXPECT_EQ(hero->InstanceId(), i);
        EXPECT_EQ(hero->StarLevel, 1);
        // insert reports false in second when the cell is already in the set.
        EXPECT_TRUE(cells.insert(hero->CellId).second) << "cell " << hero->CellId << " used twice";
    }
    ASSERT_FALSE(cells.empty());
    // -1 means that the camp has no free cell left.
    EXPECT_EQ(world->Heroes().RandomCellId(0), -1);
    const int heroes = world->Heroes().Count();
    EXPECT_EQ(heroes, static_cast<int>(cells.size()));
    EXPECT_EQ(spawner.CreateHero(0, 3000), nullptr);  // a full board creates nothing
    EXPECT_EQ(world->Heroes().Count(), heroes);
    // The other camp's board is still free.
    EXPECT_NE(spawner.CreateHero(1, 3000), nullptr);

    // Monsters start at the head of their lane and walk 50 on each logic frame.
    spawner.Start();
    Quor::Monster* monster = spawner.CreateMonster(1, 100001);
    ASSERT_NE(monster, nullptr);
    EXPECT_EQ(monster->Hp, 2000);
    const int before = monster->MoveDist();
    // Three more logic frames at 50 each give the 150 expected below.
    PlayTo(world->FrameRate() + 3);
    EXPECT_EQ(monster->MoveDist(), before + 150);
}

TEST_F(QuorSceneTest, TheTestProjectileFliesWithACopyOfItsSkillRow) {
    Quor::QuorTest spawner;
    // The skill id comes from the global settings, so the test follows the table if the id changes
    // there.
    const int skillId = StaticConfigUtil::GetGlobalNum(302000);
    const Config::ConfigSkillUnit* row = Engine::ConfigDataGroup<Config::ConfigSkillUnit>::Instance()->Get(skillId);
    ASSERT_NE(row, nullptr) << skillId;
    // A copy of the text, taken before the projectile exists, so that a change made in the shared
    // row would show up below.
    const std::string skin = row->skin();
    Quor::Trajectory* trajectory = spawner.CreateTrajectory();
    ASSERT_NE(trajectory, nullptr);
    ASSERT_NE(trajectory->Config_, nullptr);
    EXPECT_EQ(trajectory->Config_->skin(), "Common2/30004dd");
    EXPECT_EQ(trajectory->Config_->id(), skillId);
    // Same id but a different address: the projectile has its own row, and giving it another skin
    // leaves other users of the table alone.
    EXPECT_NE(trajectory->Config_, row);
    EXPECT_EQ(row->skin(), skin);  // the shared row is untouched
    EXPECT_EQ(trajectory->LifeTime, 1000);
    EXPECT_EQ(scene.world()->Trajectories().Count(), 1);
}

TEST_F(QuorSceneTest, KillSummonerRanksTheFirstUnrankedOtherPlayerOnly) {
    Quor::QuorTest spawner;
    Engine::BattleEntity* world = scene.world();
    Quor::Summoner* other = world->Summoners().FindByCamp(1);
    ASSERT_NE(other, nullptr);
    // With both camps kept alive, nobody is a candidate.
    spawner.KillSummoner();
    // A ranking of 0 means not ranked yet.
    EXPECT_EQ(other->Ranking, 0);
    // Taking camp 1 off the list is what makes its summoner a candidate; Start then has to run for
    // the list to take effect on Life.
    spawner.aliveCamp = {0};
    spawner.Start();
    EXPECT_EQ(other->Life, 1);  // camps below 25 keep one life
    spawner.KillSummoner();
    EXPECT_EQ(other->Ranking, 36);
    EXPECT_EQ(other->KillerCamp, 0);
    // Everyone else is ranked: nothing more happens.
    other->SetRanking(2, 0);
    spawner.KillSummoner();
    EXPECT_EQ(other->Ranking, 2);
    // The summoner of camp 0, the camp kept alive, is never ranked.
    EXPECT_EQ(world->Summoners().FindByCamp(0)->Ranking, 0);
}

TEST_F(QuorSceneTest, EveryHeroAndMonsterTheSandboxNamesHasItsTableRow) {
    Testing::LogCapture log;
    Quor::QuorTest spawner;
    // The panel's hero button, the heroes of CreateEntity and the roster's decks.
    std::set<int> heroes{1004, 3000, 3001, 2004};
    // The set merges the roster's decks with the fixed ids, so a hero named twice is created once.
    for (const BattleDataMgr::HEROINFO& info : BattleDataMgr::Instance()->HeroesInfo)
        heroes.insert(info.HeroTypeId.begin(), info.HeroTypeId.end());
    for (int id : heroes) {
        // All heroes go to camp 0, and a full board also returns null. The number of different ids
        // must therefore not exceed its cells.
        Quor::Hero* hero = spawner.CreateHero(0, id);
        ASSERT_NE(hero, nullptr) << "hero " << id;
        ASSERT_NE(hero->Config_, nullptr) << "hero " << id;
        EXPECT_FALSE(hero->Config_->actorskin().empty()) << "hero " << id;
    }
    for (int id : {100001, 901001}) {
        Quor::Monster* monster = spawner.CreateMonster(1, id);
        ASSERT_NE(monster, nullptr) << "monster " << id;
        ASSERT_NE(monster->Config_, nullptr) << "monster " << id;
        // A skin is expected to hold a slash between atlas and clip.
        EXPECT_NE(monster->Config_->skin().find('/'), std::string::npos) << "monster " << id << ": no atlas/clip";
    }
    // Two frames of play let errors appear that are logged only once the actors run.
    PlayTo(scene.world()->FrameRate() + 2);
    // Each logged error becomes a failure of its own, with its text.
    for (const std::string& line : log.Texts(Host::LogType::Error)) ADD_FAILURE() << line;
}

TEST_F(QuorSceneTest, ANewWorldHasTheMadeUpRosterAlone) {
    Testing::LogCapture log;
    // The second round builds over the data left by the first: the roster must again have 2
    // entries and not grow to 4.
    for (int i = 0; i < 2; ++i) {
        scene.SetWorld(QuorScene::BuildWorld());
        ASSERT_NE(scene.world(), nullptr);
        EXPECT_EQ(BattleDataMgr::Instance()->HeroesInfo.size(), 2u);
        EXPECT_NE(scene.world()->Summoners().FindByCamp(0), nullptr);
        EXPECT_NE(scene.world()->Summoners().FindByCamp(1), nullptr);
    }
    for (const std::string& line : log.Texts(Host::LogType::Error)) ADD_FAILURE() << line;
}

}  // namespace
