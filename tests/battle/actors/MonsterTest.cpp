// Monsters on their lanes, their collection's target lists and front choice, the lane table.
#include "../MonsterFixture.h"
#include "battle/LogicCmdHandler.h"
#include "battle/map/CampMap.h"
#include "common/LogCapture.h"
#include "config/ConfigEnums.h"

#include <gtest/gtest.h>

namespace {

using Testing::MonsterFixture;

// Adds nothing to the fixture. These tests call monsters and their collection directly, while
// MonsterLinesTest below goes through command lines.
class MonsterTest : public MonsterFixture {};

TEST_F(MonsterTest, LanePlacementInsideOnABoundaryAndBeyond) {
    MakeLaneWorld();
    const Quor::CampMap* lane = world->GetCampMap(0);
    ASSERT_NE(lane, nullptr);
    // Two straight segments: 5000 from (0, 0) to (3000, 4000) and 6000 on to (3000, 10000).
    // Distance 2500 is half of the first, hence (1500, 2000).
    EXPECT_EQ(lane->TotalDist(), 11000);
    struct Case {
        int dist, index, x, y;
    };
    // The boundary belongs to the earlier segment; beyond the lane the monster stands at its end.
    const std::vector<Case> cases{Case{0, 0, 0, 0},          Case{2500, 0, 1500, 2000},   Case{5000, 0, 3000, 4000},
                                  Case{5001, 1, 3000, 4001}, Case{11000, 1, 3000, 10000}, Case{11001, -1, 3000, 10000},
                                  Case{-50, 0, 0, 0}};
    const auto check = [](const Quor::Monster* m, const Case& c) {
        EXPECT_EQ(m->MovePointIndex, c.index) << c.dist;
        // The distance is kept as given, even below 0 or beyond the lane. Only the position is
        // held to the lane's ends, and index -1 marks a distance past the end.
        EXPECT_EQ(m->MoveDist(), c.dist);
        EXPECT_EQ(m->Pos.x, c.x) << c.dist;
        EXPECT_EQ(m->Pos.y, c.y) << c.dist;
    };
    for (const Case& c : cases) {
        // The instance id is derived from the distance to keep the monsters apart: the ids run
        // from 50 to 11101, and none is the walker's 99.
        Quor::Monster* m = Add(1, 0, 100 + c.dist, 10, 0);
        m->SetMoveDist(c.dist);
        check(m, c);
    }
    // One monster walked through them, forward and back: where it stood before does not change where it
    // stands now, across segment boundaries and the lane's end.
    Quor::Monster* walker = Add(1, 0, 99, 10, 0);
    // Walking the list both ways also covers long jumps, such as 11001 to -50 and back, and
    // setting the same distance twice at the turn. The second round starts from where the first
    // one ended.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            walker->SetMoveDist(c.dist);
            check(walker, c);
        }
        for (auto c = cases.rbegin(); c != cases.rend(); ++c) {
            walker->SetMoveDist(c->dist);
            check(walker, *c);
        }
    }
}

TEST_F(MonsterTest, MoveSpeedStateScalesTheRowSpeedTruncated) {
    MakeLaneWorld();
    Quor::Monster* m = Add(1, 0, 1, 10, 0);
    EXPECT_EQ(m->Speed, 3);
    struct Case {
        int value, speed;
    };
    // The value is in thousandths added to the row speed of 3: 500 gives 4.5, cut to 4, and -500
    // gives 1.5, cut to 1. Each value is applied to the row speed and not to the last result: from
    // 4, the -500 would give 2.
    for (const Case& c : {Case{500, 4}, Case{-500, 1}, Case{0, 3}, Case{1000, 6}, Case{-1000, 0}}) {
        m->OnUpdateStateEffect(static_cast<int>(Quor::StateType::MoveSpeed), c.value);
        EXPECT_EQ(m->Speed, c.speed) << c.value;
    }
}

TEST_F(MonsterTest, DamageNumbersShowOnlyWithRenderingOnAndNonZeroDamage) {
    MakeLaneWorld();
    Quor::Monster* m = Add(1, 0, 1, 10, 0);
    auto& view = View(m);
    // Zero damage shows no number.
    m->DamageHp(0, false);
    EXPECT_EQ(view.damages, 0);
    // With rendering off, neither the number nor the hit flash may reach the view.
    world->SetPlayRender(false);
    m->DamageHp(7, true);
    EXPECT_EQ(view.damages, 0);
    EXPECT_EQ(view.hitFlashes, 0);
    world->SetPlayRender(true);
    m->DamageHp(7, true);
    EXPECT_EQ(view.damages, 1);
    EXPECT_EQ(view.lastDamage, 7);
    EXPECT_TRUE(view.lastCritical);
    EXPECT_EQ(view.hitFlashes, 1);
    EXPECT_EQ(m->Hp, 10);  // display only
}

TEST_F(MonsterTest, BossScaleCarriesTheGlobalFactor) {
    MakeLaneWorld();
    Quor::Monster* boss = Add(9, 0, 1, 10, 0);
    Quor::Monster* plain = Add(1, 0, 2, 10, 0);
    EXPECT_TRUE(boss->IsBoss());
    EXPECT_FALSE(plain->IsBoss());
    // The boss ends up at 3.0, while the plain monster stays at 2.0.
    EXPECT_FLOAT_EQ(boss->Scale, 1.5f * 2.0f);
    EXPECT_FLOAT_EQ(plain->Scale, 2.0f);
    EXPECT_FLOAT_EQ(plain->height, 1.5f);
    EXPECT_EQ(plain->Atlas, "mon");
    EXPECT_EQ(plain->Skin, "walk");
}

// A rollback passes by monsters with nothing recorded since the landing frame, yet restores the one that
// recorded, and every view shows its monster's scale afterwards, in one camp or the other.
TEST_F(MonsterTest, ARollbackRestoresTheMonsterThatRecordedAndEveryViewShowsItsScale) {
    MakeLaneWorld();
    world->SetCorrectFrameRate(1);
    Quor::Monster* changed = Add(1, 0, 1, 10, 0);
    Quor::Monster* still = Add(1, 0, 2, 10, 0);
    Quor::Monster* other = Add(9, 1, 3, 10, 0);
    // A history created through the monster is rolled back together with it. Only this monster
    // gets one here, so the other two have nothing to restore.
    auto* history = changed->CreateRecorder<int>(false);
    history->Take(changed->ElapseFrameRate(), 5);  // frame 1
    world->SetCorrectFrameRate(4);
    history->Take(changed->ElapseFrameRate(), 6);
    world->SetCorrectFrameRate(6);
    history->Take(changed->ElapseFrameRate(), 7);
    // Scale 0 acts as a marker: a view that the rollback does not set again still shows 0 and
    // fails the check.
    for (Quor::Monster* m : {changed, still, other}) m->RenderComp->SetScale(0);

    world->SetCorrectFrameRate(5);  // one step
    // The entry of frame 6 is dropped and the one of frame 4 answers.
    EXPECT_EQ(history->Value(), 6);
    for (Quor::Monster* m : {changed, still, other}) {
        EXPECT_FLOAT_EQ(View(m).scale, m->Scale) << m->InstanceId();
        // Marked again, so the second rollback has to set the scale itself.
        m->RenderComp->SetScale(0);
    }
    world->SetCorrectFrameRate(2);  // three steps
    EXPECT_EQ(history->Value(), 5);
    // Only the entry of frame 1 is left, as those of frames 4 and 6 lie after the landing frame 2.
    EXPECT_EQ(history->Count(), 1);
    for (Quor::Monster* m : {changed, still, other}) EXPECT_FLOAT_EQ(View(m).scale, m->Scale) << m->InstanceId();
    // The three monsters were added at frame 1, before both landing frames, so none is taken out.
    EXPECT_EQ(world->Monsters().GetCampActiveCount(), 3);
}

TEST_F(MonsterTest, AMissingRowIsLoggedAndLeavesNoSkin) {
    MakeLaneWorld();
    Testing::LogCapture log;
    // Create logs the missing row but still returns a monster, with a null config and no atlas. A
    // caller that must not end up with such a monster has to check the row first, as the add line
    // does.
    Quor::Monster* m = world->Monsters().Create(404, 0, true);
    EXPECT_TRUE(log.Has(Host::LogType::Error, "Monster Config is null,id:404"));
    EXPECT_EQ(m->Config_, nullptr);
    EXPECT_TRUE(m->Atlas.empty());
}

TEST_F(MonsterTest, FrontChoiceTakesTheFarthestAndOnTiesTheLowerInstanceId) {
    MakeLaneWorld();
    // An empty lane answers null.
    EXPECT_EQ(world->Monsters().FindByFront(0), nullptr);
    Add(1, 0, 7, 10, 3000);
    Quor::Monster* low = Add(1, 0, 3, 10, 4000);
    Add(1, 0, 5, 10, 4000);
    // Farther along and with a lower id than the others, so it would win if the camps were mixed.
    Add(1, 1, 1, 10, 9000);  // the other lane
    EXPECT_EQ(world->Monsters().FindByFront(0), low);
    // A camp that does not exist answers null as well.
    EXPECT_EQ(world->Monsters().FindByFront(2), nullptr);
}

TEST_F(MonsterTest, TargetListsGoStalePerBattleTypeAndAreCollectedOncePerChange) {
    struct Case {
        int type;
        bool otherCampMarksA;  // a camp-1 monster marks camp 0's list stale
    };
    // Only in battle type 2 does a monster of camp 1 make camp 0's list stale, since there the
    // list can hold monsters of both camps.
    for (const Case& c : {Case{1, false}, Case{2, true}, Case{1000, false}}) {
        MakeLaneWorld(c.type);
        auto* listA = static_cast<Quor::PVPAttackTargetList*>(world->Monsters().AttackTargetList(0));
        // The first call collects the targets and the second answers from the kept list, so the
        // count stays 1.
        listA->AtkList();
        listA->AtkList();
        EXPECT_EQ(listA->CollectCount(), 1) << c.type;
        Add(1, 1, 1, 10, 0);
        EXPECT_EQ(listA->Collected(), !c.otherCampMarksA) << c.type;
        // A monster of the list's own camp makes it stale in all three battle types.
        Add(1, 0, 2, 10, 0);
        EXPECT_FALSE(listA->Collected()) << c.type;
        EXPECT_EQ(world->Monsters().MonsterCreator() != nullptr, c.type != 1000) << c.type;
        // Each round builds its own world, so the old one is disposed of before the next is made.
        world->Dispose();
        world.reset();
    }
}

TEST_F(MonsterTest, PveListsTakeTheOtherCampsMonstersOncePastLanePointZero) {
    MakeLaneWorld(2);
    Quor::Monster* own = Add(1, 0, 1, 10, 100);
    // Distance 5000 is the boundary and still belongs to lane point 0, so this monster is not a
    // target yet. One step further, at 5001, it is at point 1. The own camp's monster is a target
    // from point 0 on.
    Quor::Monster* other = Add(1, 1, 2, 10, 5000);
    EXPECT_EQ(*world->Monsters().AttackTargets(0), std::vector<Quor::Monster*>{own});
    other->SetMoveDist(5001);
    world->Monsters().AttackTargetList(0)->SetCollected(false);  // distance moves do not mark
    EXPECT_EQ(*world->Monsters().AttackTargets(0), (std::vector<Quor::Monster*>{own, other}));
}

TEST_F(MonsterTest, DeathEffectNeedsTheCampShownNormal) {
    MakeLaneWorld(1000);
    Quor::Monster* m = Add(1, 1, 1, 10, 0);
    // The reduced view plays no death effect. The single path at the end comes from the second
    // call alone.
    data->SetCampState(1, CampState::Mini);
    m->PlayDeathFX();
    EXPECT_TRUE(fx.Paths().empty());
    data->SetCampState(1, CampState::Normal);
    m->PlayDeathFX();
    EXPECT_EQ(fx.Paths(), std::vector<std::string>{"fx/death"});
}

}  // namespace

namespace {

// Feeds text lines to the command handler. The first number selects the command: here 21 adds a
// monster, 22 removes it, 23 sets its HP, 24 its distance, 25 a state, and 50 plays an effect on a
// cell.
class MonsterLinesTest : public MonsterFixture {
protected:
    Quor::LogicCmdHandler handler;
};

TEST_F(MonsterLinesTest, AddRefusesAMonsterIdWithoutARow) {
    MakeLaneWorld(1);
    Testing::LogCapture log;
    handler.ProcessCmd("21,0,0,404,7,100,0");
    EXPECT_EQ(log.Texts(Host::LogType::Error), std::vector<std::string>{"process cmd error:21,0,0,404,7,100,0"});
    // The line is refused before a monster is created, so the collection stays empty.
    EXPECT_EQ(world->Monsters().Count(), 0);
    // After the command come frame 0, camp 0, row 1, instance id 7, HP 100 and distance 2500,
    // which is half of the first segment and so x 1500. The HP given also becomes the default HP.
    handler.ProcessCmd("21,0,0,1,7,100,2500");
    Quor::Monster* m = world->Monsters().FindActiveEntityByInstanceId(0, 7);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Hp, 100);
    EXPECT_EQ(m->DefaultHp, 100);
    EXPECT_EQ(m->Pos.x, 1500);
}

TEST_F(MonsterLinesTest, HpDistanceAndStateLinesFollowTheCampsDisplayState) {
    MakeLaneWorld(1000, 3);
    data->SetOwnCamp(0);
    handler.ProcessCmd("21,0,1,1,7,100,0");
    Quor::Monster* m = world->Monsters().FindActiveEntityByInstanceId(1, 7);
    ASSERT_NE(m, nullptr);
    struct Case {
        CampState state;
        bool hp, dist, buff;
    };
    int step = 0;
    // A normal camp takes all three lines, a reduced one only the distance, and a hidden one none.
    for (const Case& c : {Case{CampState::Normal, true, true, true}, Case{CampState::Mini, false, true, false},
                          Case{CampState::Hide, false, false, false}}) {
        data->SetCampState(1, c.state);
        // The step makes the values differ in each round: HP 99, 98, 97 and distance 1000, 2000,
        // 3000. Were a value repeated, a line that was applied would look like one that was
        // skipped.
        ++step;
        const int hpBefore = m->Hp, distBefore = m->MoveDist(), speedBefore = m->Speed;
        handler.ProcessCmd("23,0,1,7," + std::to_string(100 - step) + ",0,0,0,1");
        handler.ProcessCmd("24,0,1,7," + std::to_string(1000 * step));
        handler.ProcessCmd("25,0,1,7,21," + std::to_string(500 * step));
        EXPECT_EQ(m->Hp != hpBefore, c.hp) << step;
        EXPECT_EQ(m->MoveDist() != distBefore, c.dist) << step;
        EXPECT_EQ(m->Speed != speedBefore, c.buff) << step;
    }
    data->SetCampState(1, CampState::Normal);
    handler.ProcessCmd("22,0,1,7");
    // The pointer is still read after the removal, so removing a monster has to disable the object
    // and not free it.
    EXPECT_FALSE(m->Enable());
    handler.ProcessCmd("22,0,1,7");  // gone: nothing
    data->ClearCampStates();
}

TEST_F(MonsterLinesTest, CellEffectsPlayTheSkillsSpriteEffectAtTheCell) {
    MakeLaneWorld(1);
    Testing::LogCapture log;
    // The fields after the frame are camp, cell and skill. Of these four lines only the first
    // plays an effect.
    handler.ProcessCmd("50,0,0,1,702");
    handler.ProcessCmd("50,0,0,1,701");  // no circulation effect
    handler.ProcessCmd("50,0,0,9,702");  // no such cell
    handler.ProcessCmd("50,0,0,1,999");  // no skill row
    ASSERT_EQ(fx.Plays().size(), 1u);
    EXPECT_EQ(fx.Plays()[0]->path, "fx/circle");
    EXPECT_EQ(fx.Plays()[0]->position, world->GetCampMap(0)->GetCell(1)->Pos.ToVector3());
    // Only the unknown skill is an error. A skill without the effect and a cell that does not
    // exist are passed over silently.
    EXPECT_EQ(log.Texts(Host::LogType::Error), std::vector<std::string>{"process cmd error:50,0,0,1,999"});
    // A path without "/" is a particle template, shown by the UI layer at the cell.
    handler.ProcessCmd("50,0,0,0,704");
    ASSERT_EQ(uiFx.made.size(), 1u);
    EXPECT_EQ(uiFx.made[0]->path, "fx_ring");
    EXPECT_EQ(uiFx.made[0]->world, world->GetCampMap(0)->GetCell(0)->Pos.ToVector3());
    // The template goes to the UI layer instead of the sprite effects, so their count stays at 1.
    EXPECT_EQ(fx.Plays().size(), 1u);
}

}  // namespace
