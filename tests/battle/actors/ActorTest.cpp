// The actor base through a hero: facing, state display (tint, skin, flags, effects), camp display state,
// the state collection's value histories and the launch records, over real table files.
#include "../BattleActorFixture.h"
#include "battle/actors/Hero.h"
#include "battle/actors/HeroCollection.h"
#include "common/LogCapture.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"
#include "engine/battleworld/IUpdateRender.h"

#include <gtest/gtest.h>

namespace {

using Quor::Color32;
using Quor::Hero;

// Counts the Update calls that reach an actor's components, so a test can tell whether the
// collection updated that actor or skipped it.
class CountingUpdate : public Engine::BaseComponent<Engine::GObject>, public Engine::IUpdateRender {
public:
    void Update(float) override { ++updates; }
    int updates = 0;
};

class ActorTest : public Testing::BattleActorFixture {
protected:
    // Builds a hero from row 1001 and gives it its cell before Start, so that Start already runs
    // with the cell set. A test that needs a start frame other than the current one must move the
    // world's frame before calling this.
    Hero* NewHero(int camp = 0, int cell = 0) {
        Hero* hero = world->Heroes().Create(1001, camp, true);
        hero->SetCellId(cell);
        hero->Start();
        return hero;
    }
    // The cast gives null for another kind of component, and the tests use the result unchecked,
    // so the fixture has to supply recording components.
    static Quor::RecordingRenderComponent* Render(Hero* hero) {
        return dynamic_cast<Quor::RecordingRenderComponent*>(hero->RenderComp);
    }
    static Quor::RecordingSkinComponent* Skin(Hero* hero) {
        return dynamic_cast<Quor::RecordingSkinComponent*>(hero->SkinComp);
    }
};

TEST_F(ActorTest, DirectionSectorsRunClockwiseFromUpAndNeverGiveEight) {
    MakeWorld();
    Hero* hero = NewHero();
    // Sectors are 45 degrees wide, centred on multiples of 45, and include their lower bound: 22.4
    // is still 1 and 22.5 is already 2. The eighth sector, from 292.5, is folded into 7, as 315
    // shows. An angle outside the circle is not wrapped: 400 gives 1, although 40 degrees would
    // give 2.
    const struct {
        float angle;
        int dir;
    } cases[] = {{0, 1},      {22.4f, 1}, {22.5f, 2},  {67.5f, 3},  {112.5f, 4}, {157.5f, 5}, {202.5f, 6},
                 {247.5f, 7}, {315, 7},   {337.4f, 7}, {337.5f, 1}, {360, 1},    {-10, 1},    {400, 1}};
    for (const auto& c : cases) EXPECT_EQ(hero->GetDirIndexByAngle(c.angle), c.dir) << c.angle;

    hero->ViewPos = {0, 0, 0};
    // From the origin, up is 1, right 3, down 5 and left 7. Up-left is 315 degrees and so gives 7
    // as well, and a target on the actor's own position gives 1.
    const struct {
        Host::Vector3 target;
        int dir;
    } looks[] = {{{0, 5, 0}, 1},  {{5, 0, 0}, 3}, {{0, -5, 0}, 5}, {{-5, 0, 0}, 7},
                 {{-5, 5, 0}, 7}, {{5, 5, 0}, 2}, {{0, 0, 0}, 1}};
    for (const auto& l : looks) {
        // Facing 4 is not an expected answer for any target, so a call that leaves the facing
        // alone fails the check below.
        ASSERT_TRUE(hero->SetLookAtDir(4));
        hero->SetLookAtPos(l.target);
        EXPECT_EQ(hero->LookAtDir(), l.dir) << l.target.x << "," << l.target.y;
    }
}

TEST_F(ActorTest, AFacingOutsideTheOffsetsRangeIsRefused) {
    MakeWorld();
    Hero* hero = NewHero();
    Testing::LogCapture log;
    // The values next to both ends of the range, 0 and 8, and a negative one. A refused call
    // returns false and keeps the facing the hero started with.
    for (int dir : {0, 8, -1}) {
        EXPECT_FALSE(hero->SetLookAtDir(dir)) << dir;
        EXPECT_EQ(hero->LookAtDir(), 1);
    }
    // One error for each refused value. The count is taken before the valid call that follows.
    EXPECT_EQ(log.Count(Host::LogType::Error), 3);
    EXPECT_TRUE(hero->SetLookAtDir(7));
    EXPECT_EQ(hero->LookAtDir(), 7);
}

TEST_F(ActorTest, TintTakesTheChannelsBeforeTheLastEntryOfTheColourList) {
    MakeWorld();
    // A list of n entries fills n - 1 channels, at most four, in the order red, green, blue,
    // alpha, and unfilled channels stay 0. Four entries therefore set three channels, and one
    // entry sets none.
    const struct {
        int state;
        Color32 tint;
    } cases[] = {
        {11, {0xFF, 0x22, 0x33, 0}},  // four entries: red, green, blue from the first three (low bytes), alpha 0
        {17, {255, 220, 0, 0}},       // the attack-speed buff: its last entry is never read
        {12, {0, 0, 0, 0}},           // one entry: owns the tint but colours nothing
        {14, {9, 8, 7, 6}},           // five entries: all four channels, the fifth unread
    };
    for (const auto& c : cases) {
        // A new hero for each case, recycled at the end of the round, so no tint claim is carried
        // into the next one.
        Hero* hero = NewHero(0, 1);
        hero->States().UpdateStateValue(c.state, 1);
        EXPECT_EQ(hero->ColorStateId(), c.state);
        EXPECT_EQ(hero->MainColor, c.tint) << c.state;
        EXPECT_EQ(Render(hero)->color, c.tint) << c.state;
        // Value 0 switches the state off: the claim goes back to 0 and the renderer to the default
        // colour.
        hero->States().UpdateStateValue(c.state, 0);
        EXPECT_EQ(hero->ColorStateId(), 0);
        EXPECT_EQ(Render(hero)->color, Color32{});
        world->Heroes().Recycle(hero, true);
    }
}

// The claim is held by state id, so only the owner's switch-off releases it. Tint and skin are
// claimed separately: 14 still holds the tint when 13 takes the skin.
TEST_F(ActorTest, TheFirstStateToClaimTintOrSkinKeepsItUntilItIsSwitchedOff) {
    MakeWorld();
    Hero* hero = NewHero();
    hero->States().UpdateStateValue(11, 1);  // tint
    hero->States().UpdateStateValue(14, 1);  // a second tint: ignored
    EXPECT_EQ(hero->ColorStateId(), 11);
    EXPECT_EQ(hero->MainColor, (Color32{0xFF, 0x22, 0x33, 0}));
    hero->States().UpdateStateValue(14, 0);  // the second off: nothing
    EXPECT_EQ(hero->ColorStateId(), 11);
    EXPECT_EQ(hero->MainColor, (Color32{0xFF, 0x22, 0x33, 0}));
    hero->States().UpdateStateValue(11, 0);
    EXPECT_EQ(hero->MainColor, Color32{});
    hero->States().UpdateStateValue(14, 1);  // now it may
    EXPECT_EQ(hero->ColorStateId(), 14);

    hero->States().UpdateStateValue(13, 3);
    EXPECT_EQ(hero->SkinStateId(), 13);
    EXPECT_EQ(Skin(hero)->skin, 2);
    hero->States().UpdateStateValue(13, 0);
    EXPECT_EQ(hero->SkinStateId(), 0);
    EXPECT_EQ(Skin(hero)->skin, 1);
    // One switch to skin 2 and one back to 1. The tint states before them caused none.
    EXPECT_EQ(Skin(hero)->switches, 2);
}

TEST_F(ActorTest, FreezeAndStandFlagsFollowTheRecordedValue) {
    MakeWorld();
    Hero* hero = NewHero();
    // Value 2 rather than 1: a larger value freezes too, and the freeze also pauses and greys the
    // view.
    hero->States().UpdateStateValue(11, 2);
    EXPECT_TRUE(hero->IsFixtureState);
    EXPECT_TRUE(Render(hero)->paused);
    EXPECT_TRUE(Render(hero)->gray);
    // Switched on while the freeze is still active, so both flags have to hold side by side.
    hero->States().UpdateStateValue(16, 1);
    EXPECT_TRUE(hero->IsStandState);
    hero->States().UpdateStateValue(11, 0);
    hero->States().UpdateStateValue(16, 0);
    EXPECT_FALSE(hero->IsFixtureState);
    EXPECT_FALSE(Render(hero)->paused);
    EXPECT_FALSE(Render(hero)->gray);
    EXPECT_FALSE(hero->IsStandState);
}

TEST_F(ActorTest, AValueIsRecordedOnceButItsEffectAndDisplayStepsRunEachTime) {
    MakeWorld();
    Hero* hero = NewHero(0, 2);
    hero->States().UpdateStateValue(11, 5);
    hero->States().UpdateStateValue(11, 5);
    // The history is kept under the state type, 3006, and not under the row id. The second 5
    // equals the recorded value and adds no entry.
    EXPECT_EQ(hero->States().RecordCount(3006), 1);
    // One effect and its background, started once.
    EXPECT_EQ(fx.Paths(), (std::vector<std::string>{"fx/stun", "fx/stun_bg"}));
    ASSERT_EQ(hero->StateFX(3006).size(), 2u);
    // The effect comes first and its background second, each on its own layer.
    EXPECT_EQ(fx.Plays()[0]->layer, Engine::RenderLayer::RL_Effect);
    EXPECT_EQ(fx.Plays()[1]->layer, Engine::RenderLayer::RL_BkgEffect);
    EXPECT_TRUE(fx.Plays()[0]->loop);
    EXPECT_EQ(fx.Plays()[0]->position, hero->ViewPos);

    // Another row of the same type keeps the first row's effect; its path is kept for next time.
    hero->States().UpdateStateValue(15, 5);
    EXPECT_EQ(fx.Plays().size(), 2u);
    EXPECT_EQ(hero->States().FXPath(3006), "fx/other");
    // Switching off through row 15 also ends the effects that row 11 started, because effects are
    // held per type.
    hero->States().UpdateStateValue(15, 0);
    EXPECT_EQ(fx.LiveCount(), 0);
    EXPECT_TRUE(hero->StateFX(3006).empty());
    hero->States().UpdateStateValue(15, 1);
    EXPECT_EQ(fx.Paths().back(), "fx/other");

    // An id without a row changes nothing.
    hero->States().UpdateStateValue(999, 1);
    EXPECT_EQ(hero->States().RecordCount(0), 0);
}

TEST_F(ActorTest, StateEffectsFollowTheActorAndAreHiddenWhileItIsDisabled) {
    MakeWorld();
    Hero* hero = NewHero();
    hero->States().UpdateStateValue(11, 1);
    // Both the effect and its background move to the given position.
    hero->UpdateStateFXPosition({3, 4, 0});
    for (auto* e : fx.Plays()) EXPECT_EQ(e->position, (Host::Vector3{3, 4, 0}));
    // Disabling hides the effects without ending them: the same two objects are shown again on
    // enabling.
    hero->SetEnable(false);
    for (auto* e : fx.Plays()) EXPECT_FALSE(e->enable);
    hero->SetEnable(true);
    for (auto* e : fx.Plays()) EXPECT_TRUE(e->enable);
    world->Heroes().Recycle(hero, true);  // cleared for the pool: effects handed back
    EXPECT_EQ(fx.LiveCount(), 0);
    // The freeze flag has to go as well, or the next user of the pooled hero would start frozen.
    EXPECT_FALSE(hero->IsFixtureState);
}

TEST_F(ActorTest, ARollbackAnswersTheEarlierValueWhileTheDisplayKeepsTheLaterOne) {
    MakeWorld();
    world->SetCorrectFrameRate(1);
    Hero* hero = NewHero();
    hero->States().UpdateStateValue(11, 4);  // frame 1
    world->SetCorrectFrameRate(3);
    hero->States().UpdateStateValue(11, 9);  // frame 3
    // Going back to frame 2 drops the entry of frame 3, so the 4 from frame 1 answers again.
    world->SetCorrectFrameRate(2);
    EXPECT_EQ(hero->States().StateValue(3006), 4);
    world->SetCorrectFrameRate(3);
    // The world moves on and the state is switched off at frame 4, which takes the freeze flag
    // away. The second rollback drops that 0 again but does not bring the flag back.
    world->SetCorrectFrameRate(4);
    hero->States().UpdateStateValue(11, 0);
    world->SetCorrectFrameRate(2);
    EXPECT_EQ(hero->States().StateValue(3006), 4);
    EXPECT_FALSE(hero->IsFixtureState);  // not re-displayed
    // The next command compares with the restored value.
    hero->States().UpdateStateValue(11, 4);
    // The command's 4 equals the restored 4, so the entry of frame 1 remains the only one, and the
    // flag, which changes along with a recorded value, stays off.
    EXPECT_EQ(hero->States().RecordCount(3006), 1);
    EXPECT_FALSE(hero->IsFixtureState);
}

TEST_F(ActorTest, LaunchRecordsAnswerTheirLastEntryAndRollBackWithTheirOwner) {
    MakeWorld();
    world->SetCorrectFrameRate(1);
    Hero* hero = NewHero();
    ASSERT_EQ(hero->SkillTypes, (std::vector<Quor::SkillAtkType>{Quor::SkillAtkType::Normal, Quor::SkillAtkType::PVP}));
    // A type missing from SkillTypes has no launch record and answers null.
    EXPECT_EQ(hero->GetLaunchInfo(Quor::SkillAtkType::PVE), nullptr);
    Quor::SkillLaunchInfo* info = hero->GetLaunchInfo(Quor::SkillAtkType::Normal);
    ASSERT_NE(info, nullptr);
    // An empty record answers frame -1 and time 0.
    EXPECT_EQ(info->FrameRate(), -1);
    EXPECT_EQ(info->Time(), 0);

    world->SetCorrectFrameRate(3);
    // Entries are stamped with frames since the hero's start: it started at 1, so world frame 3 is
    // recorded as 2. Of two entries on the same frame, the later one answers.
    info->Record(hero->ElapseFrameRate(), 500);
    info->Record(hero->ElapseFrameRate(), 700);
    EXPECT_EQ(info->FrameRate(), 2);
    EXPECT_EQ(info->Time(), 700);

    world->SetCorrectFrameRate(2);  // before the only entry
    EXPECT_EQ(info->FrameRate(), -1);
    EXPECT_EQ(info->Time(), 0);
    // The hero started at frame 1, before the landing frame, so the rollback keeps it.
    EXPECT_TRUE(hero->Enable());
}

// An actor's skill collections are passed by in rollback steps until one builds a skill; one built
// after earlier rollbacks must still be taken out by a rollback to before its start.
TEST_F(ActorTest, ASkillBuiltAfterEarlierRollbacksRollsBackWithItsActor) {
    MakeWorld();
    world->SetCorrectFrameRate(1);
    Hero* hero = NewHero();
    // Forward to 4 and back to 2 while the skill collections are still empty: this is the earlier
    // rollback that must not leave them out of later ones.
    world->SetCorrectFrameRate(4);
    world->SetCorrectFrameRate(2);
    Engine::EntityCollection<Quor::Skill>* skills = hero->GetSkills(Quor::SkillAtkType::Normal);
    ASSERT_NE(skills, nullptr);
    world->SetCorrectFrameRate(5);
    Quor::Skill* skill = skills->Create(7, 0, true);
    ASSERT_NE(skill, nullptr);
    skill->Start();
    ASSERT_EQ(skills->GetCampActiveCount(), 1);
    world->SetCorrectFrameRate(7);
    world->SetCorrectFrameRate(6);  // after the skill's start: it stays
    EXPECT_EQ(skills->GetCampActiveCount(), 1);
    // A rollback to the start frame itself removes the skill, so the commands of that frame can be
    // run again without creating it twice.
    world->SetCorrectFrameRate(5);  // its start frame: taken out
    EXPECT_EQ(skills->GetCampActiveCount(), 0);
}

TEST_F(ActorTest, AHiddenCampSkipsUpdatesAndACampViewChangeRePlacesOnlyItsOwnActors) {
    data->SetBattleType(BattleDataMgr::MeleeBattleType);
    // Set before the world and the heroes exist, so camp 1's hero starts while its camp is hidden.
    data->SetCampState(1, CampState::Hide);
    MakeWorld();
    Hero* own = NewHero(0, 1);
    Hero* other = NewHero(1, 1);
    auto* ownCounter = own->AddComponent<CountingUpdate>();
    auto* otherCounter = other->AddComponent<CountingUpdate>();
    // A single update of the collection: the shown camp's component gets it and the hidden camp's
    // does not.
    world->Heroes().Update(0.02f);
    EXPECT_EQ(ownCounter->updates, 1);
    EXPECT_EQ(otherCounter->updates, 0);

    data->SetCampState(1, CampState::Normal);
    // A snapshot, since the own hero may already have loaded its skin at its start.
    const int ownLoads = Render(own)->skinLoads;
    // The argument is the camp whose view changed. Changing the data alone is not what the test
    // relies on: the event makes the actors of that camp take over the new state and place
    // themselves again.
    Engine::EventDispatcher::Global().DispatchEvent<int>(Engine::EventDefine::STR_BATTLE_CHANGE_CAMP_VIEW, 1);
    EXPECT_EQ(Render(own)->skinLoads, ownLoads);
    EXPECT_EQ(Render(other)->skinLoads, 1);
    EXPECT_EQ(other->CampState_, CampState::Normal);
    EXPECT_EQ(Skin(other)->idles, 1);
    EXPECT_EQ(Render(other)->position, other->Pos.ToVector3());
    // With its camp shown, the other hero is now updated too.
    world->Heroes().Update(0.02f);
    EXPECT_EQ(otherCounter->updates, 1);
}

}  // namespace
