// Pitfalls on the attack camp's lane, projectiles to their end, start offsets, and the skill-cast line 41.
#include "../MonsterFixture.h"
#include "battle/LogicCmdHandler.h"
#include "battle/data/TrajectoryOffsetMgr.h"
#include "battle/map/CampMap.h"
#include "battle/map/MeleeCells.h"
#include "common/LogCapture.h"
#include "config/ConfigTrajectoryOffset.pb.h"

#include <gtest/gtest.h>

namespace {

using Testing::MonsterFixture;

// Drives pitfalls and projectiles through their command lines and checks positions, lifetimes,
// effects and sounds against recording views. A cast line picks a skill row, a caster and a
// target; it may create a projectile, an area effect, both or nothing. A projectile's end is
// decided by logic frames of 100 ms, set with SetCorrectFrameRate, while Render advances just the
// visual side. Camp states decide whether a camp's moves and casts are drawn in full, between
// small boards or not at all, and switching play rendering off suppresses new casts and the ending
// effects.
class PitfallTrajectoryTest : public MonsterFixture {
protected:
    // One test writes its own offset table; disposing the singleton keeps those rows from reaching
    // later tests.
    void TearDown() override {
        TrajectoryOffsetMgr::Instance()->Dispose();
        MonsterFixture::TearDown();
    }
    // Gives null unless the camp has exactly one projectile, so a null check in a test also
    // catches a second one created by mistake.
    Quor::Trajectory* OnlyTrajectory(int camp) const {
        const auto* list = world->Trajectories().GetEntities(camp);
        return list && list->size() == 1 ? (*list)[0] : nullptr;
    }
    // One engine frame of 40 ms.
    void Render() { world->Trajectories().Update(0.04f); }
    Quor::LogicCmdHandler handler;
};

TEST_F(PitfallTrajectoryTest, APitfallLiesOnTheAttackCampsLaneAndGlidesWhenMoved) {
    MakeLaneWorld(1000);
    data->SetOwnCamp(0);
    // Owned by camp 1, laid on camp 0's lane at 2500.
    handler.ProcessCmd("42,0,1,0,0,702,0,2500,33");
    Quor::Pitfall* pit = world->Pitfalls().FindActiveEntityByInstanceId(1, 33);
    ASSERT_NE(pit, nullptr);
    // The pitfall is stored under its owner, camp 1, but takes map and position from the camp it
    // attacks. Lookups and later lines therefore name camp 1.
    EXPECT_EQ(pit->AtkCampType(), 0);
    EXPECT_EQ(pit->campMap, world->GetCampMap(0));
    EXPECT_EQ(pit->Pos.x, 1500);
    EXPECT_EQ(pit->Pos.y, 2000);
    auto* view = static_cast<Quor::RecordingPitfallView*>(pit->RenderComp);
    handler.ProcessCmd("46,0,1,33,8000");
    EXPECT_EQ(pit->Dist, 8000);
    EXPECT_EQ(pit->Pos.x, 1500);  // the view glides; the position stays
    EXPECT_EQ(view->glides, 1);
    handler.ProcessCmd("48,0,1,33");
    EXPECT_TRUE(view->cooling);
    handler.ProcessCmd("49,0,1,33");
    EXPECT_FALSE(view->cooling);
    // A camp not shown Normal ignores moves and the cooling look.
    data->SetCampState(1, CampState::Mini);
    handler.ProcessCmd("46,0,1,33,9000");
    handler.ProcessCmd("48,0,1,33");
    EXPECT_EQ(pit->Dist, 8000);
    EXPECT_FALSE(view->cooling);
    // Removal still works while the owner is shown Mini, unlike moving and cooling; otherwise the
    // pitfall would outlive its line.
    handler.ProcessCmd("43,0,1,33");
    EXPECT_FALSE(pit->Enable());
}

TEST_F(PitfallTrajectoryTest, PitfallLinesForMissingRowsOrPitfallsAreErrors) {
    MakeLaneWorld(1);
    Testing::LogCapture log;
    handler.ProcessCmd("42,0,0,0,0,999,0,100,1");
    handler.ProcessCmd("43,0,0,5");
    handler.ProcessCmd("46,0,0,5,100");
    handler.ProcessCmd("48,0,0,5");  // nothing, no log
    // The three lines that fail are each logged with their full text and in order. The cooling
    // line for an unknown pitfall is absent from the list.
    EXPECT_EQ(log.Texts(Host::LogType::Error),
              (std::vector<std::string>{"process cmd error:42,0,0,0,0,999,0,100,1", "process cmd error:43,0,0,5",
                                        "process cmd error:46,0,0,5,100"}));
    EXPECT_EQ(world->Pitfalls().Count(), 0);
}

TEST_F(PitfallTrajectoryTest, AProjectileAtAMonsterEndsAtItsLifetimeWithTheHitEffectAndSound) {
    MakeLaneWorld(1);
    Add(1, 0, 5, 100, 2500);
    // A player cast of camp 0 at monster 5 of camp 0, 300 ms.
    handler.ProcessCmd("41,0,0,4,0,701,300,0,2,5,-1");
    Quor::Trajectory* shot = OnlyTrajectory(0);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->TargetType, Quor::TrajTargetType::Follow);
    // The cast comes from the player, not a monster, so the shot starts at the super point of the
    // casting camp's map.
    EXPECT_EQ(shot->StartPos, world->GetCampMap(0)->SuperPoint().ToVector3());
    Render();
    EXPECT_EQ(sound.effects, std::vector<int>{31});
    ASSERT_NE(shot->LockFx(), nullptr);
    // The 300 ms lifetime is three logic frames: the shot is alive after frames 1 and 2 and ends
    // at 3. The single 40 ms render step does not shorten it.
    for (int frame = 1; frame <= 2; ++frame) {
        world->SetCorrectFrameRate(frame);
        EXPECT_TRUE(shot->Enable()) << frame;
    }
    world->SetCorrectFrameRate(3);
    EXPECT_FALSE(shot->Enable());
    const auto paths = fx.Paths();
    EXPECT_EQ(paths, (std::vector<std::string>{"fx/warn", "fx/hit"}));
    EXPECT_EQ(sound.effects, (std::vector<int>{31, 32}));
    // Two effects were made and one is live: the hit effect is still playing.
    EXPECT_EQ(fx.LiveCount(), 1);  // the warning mark went back to the pool
}

TEST_F(PitfallTrajectoryTest, AProjectileWhoseTargetDiesPlaysTheDestroyEffect) {
    MakeLaneWorld(1);
    Add(1, 0, 5, 100, 2500);
    handler.ProcessCmd("41,0,0,4,0,701,1000,0,2,5,-1");
    Quor::Trajectory* shot = OnlyTrajectory(0);
    ASSERT_NE(shot, nullptr);
    handler.ProcessCmd("22,0,0,5");
    world->SetCorrectFrameRate(1);
    EXPECT_FALSE(shot->Enable());
    // The first effect belongs to the monster's death, the second to the projectile, which ends
    // one frame later, long before its 1000 ms are over, and plays no hit effect.
    EXPECT_EQ(fx.Paths(), (std::vector<std::string>{"fx/death", "fx/destroy"}));
}

TEST_F(PitfallTrajectoryTest, AVanishedCasterEndsItsProjectileAndRenderingOffPlaysNothing) {
    MakeLaneWorld(1);
    Quor::Monster* caster = Add(1, 0, 6, 100, 1000);
    Add(1, 0, 5, 100, 2500);
    handler.ProcessCmd("41,0,0,2,6,701,1000,0,2,5,-1");
    Quor::Trajectory* shot = OnlyTrajectory(0);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->Caster(), caster);
    EXPECT_EQ(View(caster).attacks, 1);
    EXPECT_EQ(View(caster).castEffect, "fx/cast");
    // The caster is taken out directly instead of through a death line, so no death effect is
    // recorded and the empty list below speaks for the projectile alone.
    world->Monsters().Recycle(caster, false);
    world->SetPlayRender(false);
    world->SetCorrectFrameRate(1);
    EXPECT_FALSE(shot->Enable());
    EXPECT_TRUE(fx.Paths().empty());
    // Rendering off: the next cast lines draw nothing.
    handler.ProcessCmd("41,1,0,4,0,701,1000,0,2,5,-1");
    EXPECT_EQ(world->Trajectories().GetCampActiveCount(0), 0);
}

TEST_F(PitfallTrajectoryTest, AreaEffectsShowOverTheCastingCampsBoardForTheirTime) {
    MakeLaneWorld(1);
    Add(1, 0, 5, 100, 2500);
    // An area effect without a projectile: the line needs no target.
    handler.ProcessCmd("41,0,1,4,0,705,300,0,2,77,-1");
    // Monster 77 does not exist. The area effect appears all the same, over the board of casting
    // camp 1 although the line aims at camp 0.
    EXPECT_EQ(world->Trajectories().GetCampActiveCount(1), 0);
    ASSERT_EQ(uiFx.made.size(), 1u);
    EXPECT_EQ(uiFx.made[0]->path, "fx_quake");
    EXPECT_EQ(uiFx.made[0]->world, world->GetCampMap(1)->CenterPoint().ToVector3());
    EXPECT_FLOAT_EQ(uiFx.made[0]->duration, 1.5f);
    // Both: the projectile flies and the area effect shows (no time: 0 s).
    handler.ProcessCmd("41,0,0,4,0,706,300,0,2,5,-1");
    // This skill needs its target, so the line names the existing monster 5.
    EXPECT_NE(OnlyTrajectory(0), nullptr);
    ASSERT_EQ(uiFx.made.size(), 2u);
    EXPECT_EQ(uiFx.made[1]->path, "fx_storm");
    EXPECT_EQ(uiFx.made[1]->world, world->GetCampMap(0)->CenterPoint().ToVector3());
    EXPECT_FLOAT_EQ(uiFx.made[1]->duration, 0.0f);
    // Rendering off: no area effect either.
    world->SetPlayRender(false);
    handler.ProcessCmd("41,0,0,4,0,705,300,0,2,5,-1");
    EXPECT_EQ(uiFx.made.size(), 2u);
}

TEST_F(PitfallTrajectoryTest, DelaysFollowTheCastersPlaySpeedAndNeverGiveANegativeFlight) {
    MakeLaneWorld(1);
    Quor::Monster* caster = Add(1, 0, 6, 100, 1000);
    struct Case {
        float speed;
        int delay, life, expectDelay;
        float flight;
    };
    // At speed 0.7 a delay of 70 ms becomes 70 / 0.7 = 100 ms, leaving 500 - 100 = 400 ms of
    // flight. Speeds of 0 and below cannot be divided by, so the delay stays 70 and 430 ms remain.
    // A delay of 900 ms exceeds the 500 ms lifetime, and the flight is held at 0 instead of -0.4
    // s.
    for (const Case& c : {Case{0.7f, 70, 500, 100, 0.4f}, Case{0.0f, 70, 500, 70, 0.43f},
                          Case{-2.0f, 70, 500, 70, 0.43f}, Case{1.0f, 900, 500, 900, 0.0f}}) {
        View(caster).playSpeed = c.speed;
        // Created without a command line so that lifetime and delay can be chosen freely. The
        // caster's play speed must be set before this, because the delay is worked out from it.
        Quor::Trajectory* shot = world->Trajectories().Create(701, 0, true);
        shot->InitInfo(c.life, caster, Host::Vector3{1, 1, 0}, c.delay);
        shot->Start();
        EXPECT_EQ(shot->DelayDisplay(), c.expectDelay) << c.speed;
        auto* view = static_cast<Quor::RecordingTrajectoryView*>(shot->View);
        EXPECT_NEAR(view->moveDuration, c.flight, 1e-6) << c.speed;
        EXPECT_FALSE(view->viewsEnabled);
    }
}

TEST_F(PitfallTrajectoryTest, HeroStartOffsetsUseTheNextListAndMissingValuesCountZero) {
    Config::ConfigTrajectoryOffset offsets;
    auto* row = Testing::AddRow(offsets, 1);
    row->set_skin("archer");
    row->add_offset4(0.5f);
    row->add_offset4(0.25f);
    row->add_offset2(2.0f);  // one value: y reads 0
    WritePackaged(offsets);
    Host::Vector3 offset;
    // The number asked for is one below the list's: 3 reads offset4, and 1 reads offset2.
    EXPECT_TRUE(TrajectoryOffsetMgr::Instance()->GetTrajInfo("archer", 3, offset));
    EXPECT_EQ(offset, (Host::Vector3{0.5f, 0.25f, 0}));
    EXPECT_TRUE(TrajectoryOffsetMgr::Instance()->GetTrajInfo("archer", 1, offset));
    EXPECT_EQ(offset, (Host::Vector3{2.0f, 0, 0}));
    // Number 8 has no list to read and "mage" has no row. Both calls fail and the offset ends at
    // zero, not at the 2.0 left by the call before.
    EXPECT_FALSE(TrajectoryOffsetMgr::Instance()->GetTrajInfo("archer", 8, offset));
    EXPECT_FALSE(TrajectoryOffsetMgr::Instance()->GetTrajInfo("mage", 1, offset));
    EXPECT_EQ(offset, Host::Vector3::zero());
}

TEST_F(PitfallTrajectoryTest, CastLinesWithoutRowsOrTargetsDrawNothing) {
    MakeLaneWorld(1);
    Add(1, 0, 5, 100, 2500);
    Testing::LogCapture log;
    handler.ProcessCmd("41,0,0,4,0,999,300,0,2,5,-1");   // no skill row
    handler.ProcessCmd("41,0,0,2,77,701,300,0,2,5,-1");  // no caster
    handler.ProcessCmd("41,0,0,4,0,701,300,0,2,77,-1");  // no target
    handler.ProcessCmd("41,0,0,3,0,701,300,0,2,5,-1");   // no such caster type
    // Four lines fail to draw, but just the missing skill row counts as a command error; an absent
    // caster or target and an unknown caster type pass silently.
    EXPECT_EQ(log.Texts(Host::LogType::Error),
              std::vector<std::string>{"process cmd error:41,0,0,4,0,999,300,0,2,5,-1"});
    EXPECT_EQ(world->Trajectories().Count(), 0);
    // A lane distance past the end aims at lane point 0.
    handler.ProcessCmd("41,0,0,4,0,701,300,1,3,99999,-1");
    Quor::Trajectory* shot = OnlyTrajectory(0);
    ASSERT_NE(shot, nullptr);
    // The target camp in the line is 1, so the point is taken from that camp's map and not from
    // the caster's.
    EXPECT_EQ(shot->TargetPos, world->GetCampMap(1)->GetPoint(0).ToVector3());
    EXPECT_TRUE(shot->DestroyEffect());
}

TEST_F(PitfallTrajectoryTest, MeleeCastsBetweenSmallBoardsFlyPlayerToPlayer) {
    data->HeroesInfo = {Roster(0, 1, {1001}, {1}), Roster(1, 2, {1001}, {1}), Roster(2, 3, {1001}, {1})};
    // Three camps are needed: the own one and two opponents, so that a cast can pass between
    // boards that are not the own one.
    MakeLaneWorld(1000, 3);
    world->Summoners().InitSummoners();
    world->CreateMeleeCells();
    // The board in its small-board style with both opponents, so that it takes a selection.
    ASSERT_TRUE(world->MeleeCells()->SwitchStyle(26, {1, 2}));
    Quor::Monster* caster = Add(1, 0, 6, 100, 1000);
    Add(1, 1, 5, 100, 1000);
    // State a is set on the casting camp and b on the target camp. The second case uses one camp
    // for both, so there b is what remains.
    struct Case {
        CampState a, b;
        int camp, targetCamp, skill;  // skill 0: nothing drawn
        bool selected, withCaster;
    };
    // The order of the cases matters, because a selection on the board lasts. The first expects
    // camp 2 not to be selected yet, the third selects it, and the last aims at camp 1 while camp
    // 2 is still selected.
    for (const Case& c : {
             Case{CampState::Hide, CampState::Mini, 1, 2, 703, false, false},     // distant cast
             Case{CampState::Hide, CampState::Hide, 1, 1, 0, false, false},       // at its own camp: nothing
             Case{CampState::Normal, CampState::Mini, 0, 2, 701, true, true},     // the own camp at a small board
             Case{CampState::Normal, CampState::Normal, 0, 1, 701, false, true},  // as in a PvP battle
         }) {
        data->SetCampState(c.camp, c.a);
        data->SetCampState(c.targetCamp, c.b);
        fx.Reset();
        // Projectiles of earlier cases are still flying since the frame never moves, so each case
        // compares counts and looks at the newest entry.
        const int before = world->Trajectories().GetCampActiveCount(c.camp);
        handler.ProcessCmd("41,0," + std::to_string(c.camp) + ",2,6,701,500," + std::to_string(c.targetCamp) +
                           ",2,5,-1");
        const auto* list = world->Trajectories().GetEntities(c.camp);
        const int after = world->Trajectories().GetCampActiveCount(c.camp);
        if (c.skill == 0) {
            EXPECT_EQ(after, before);
            continue;
        }
        ASSERT_EQ(after, before + 1) << c.skill;
        Quor::Trajectory* shot = list->back();
        // The line asks for skill 701 in each case; between two opponents' boards the shot carries
        // 703 instead and has no caster.
        EXPECT_EQ(shot->Id(), c.skill);
        EXPECT_EQ(shot->Caster() == caster, c.withCaster) << c.skill;
        // A target camp that is not shown Normal has no lane position to aim at, so the target
        // position stays zero. That is also why camp 2 needs no monster 5.
        if (c.b != CampState::Normal) {
            EXPECT_EQ(shot->TargetPos, Host::Vector3::zero());
        }
        EXPECT_EQ(world->MeleeCells()->SelectedCamp() == c.targetCamp, c.selected) << c.skill;
    }
    data->ClearCampStates();
}

TEST_F(PitfallTrajectoryTest, AMissingSkillRowFliesWithoutEffects) {
    MakeLaneWorld(1);
    Testing::LogCapture log;
    // A missing row is logged but still yields a projectile, so callers get an object to start and
    // the frame logic can end it.
    Quor::Trajectory* shot = world->Trajectories().Create(999, 0, true);
    EXPECT_TRUE(log.Has(Host::LogType::Error, "Skill Config is null,id:999"));
    shot->InitInfo(100, Host::Vector3{1, 1, 0}, true, 0);
    shot->Start();
    Render();
    // The lifetime is 100 ms, one frame, so this step ends the shot; with no row there is no
    // effect or sound to play at either end.
    world->SetCorrectFrameRate(1);
    EXPECT_FALSE(shot->Enable());
    EXPECT_TRUE(fx.Paths().empty());
    EXPECT_TRUE(sound.effects.empty());
}

}  // namespace
