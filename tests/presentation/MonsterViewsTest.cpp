// Monster views on the null device: the hit flash, smoothing over rollbacks, frozen and held monsters,
// sort order by facing, the spring's values, clip choice with skins and the cast effect.
#include "presentation/MonsterViews.h"

#include "ActorViewFixture.h"
#include "common/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using Quor::AnimType;
using Quor::Monster;
using Quor::MonsterAnimationComponent;
using Quor::MonsterRenderComponent;
using Quor::MonsterSmoothComponent;

// Changes a monster's battle state (damage, distance, facing, skin, state effects), runs frames of
// a sixtieth of a second, and checks what its render, animation and smooth components show. The
// smooth component follows the battle distance with a delay, and the render component sorts by
// that shown distance, not by the battle's own. Battle time moves only where a test calls
// SetCorrectFrameRate, so view time and rollbacks can be tried apart.
class MonsterViewsTest : public Testing::ActorViewFixture {
protected:
    static MonsterRenderComponent& Render(Monster* m) { return *m->GetComponent<MonsterRenderComponent>(); }
    static MonsterAnimationComponent& Anim(Monster* m) { return *m->GetComponent<MonsterAnimationComponent>(); }
    static MonsterSmoothComponent& Smooth(Monster* m) { return *m->GetComponent<MonsterSmoothComponent>(); }
    static Host::Color32 Tint(Monster* m) { return Render(m).MainRenderer()->AddColor(); }
};

TEST_F(MonsterViewsTest, AHitFlashesFourColoursForAThirtiethEachAndRestartsOnANewHit) {
    MakeLaneWorld();
    Monster* m = Add(1, 0, 1, 100, 1000);
    // Serves as the state tint that must come back when the flash is over.
    m->MainColor = {1, 2, 3, 0};
    ASSERT_NE(Render(m).MainRenderer(), nullptr);
    m->DamageHp(5, false);
    Frames(1);
    // Each colour lasts 1/30 s: the first until 0.033 s, the second until 0.067 s, the fourth from
    // 0.1 s to 0.133 s. One frame is 0.017 s, so the first colour shows.
    EXPECT_EQ(Tint(m), (Host::Color32{5, 5, 5, 0}));
    Frames(2);  // 0.05 s
    EXPECT_EQ(Tint(m), (Host::Color32{15, 15, 15, 0}));
    m->DamageHp(5, false);  // a second hit 50 ms after the first
    Frames(1);
    // Without a restart this frame would be 0.067 s into the old flash and past its first colour.
    EXPECT_EQ(Tint(m), (Host::Color32{5, 5, 5, 0}));
    Frames(6);  // 0.117 s
    EXPECT_EQ(Tint(m), (Host::Color32{30, 0, 0, 0}));
    Frames(2);  // 0.15 s: over, back to the state tint
    EXPECT_EQ(Tint(m), (Host::Color32{1, 2, 3, 0}));
    // -1 marks that no flash is running.
    EXPECT_FLOAT_EQ(Render(m).hitTime, -1.0f);
    // No flash while rendering is off.
    world->SetPlayRender(false);
    m->DamageHp(5, false);
    EXPECT_FLOAT_EQ(Render(m).hitTime, -1.0f);
}

TEST_F(MonsterViewsTest, ARollbackOfThreeFramesGlidesBackAndOneOfSixSnaps) {
    for (const int back : {3, 6}) {
        MakeLaneWorld();
        Monster* m = Add(1, 0, 1, 100, 1000);
        world->SetCorrectFrameRate(10);
        MonsterSmoothComponent& smooth = Smooth(m);
        EXPECT_EQ(smooth.smoothElapseFrame, 10);
        m->SetMoveDist(4000);
        Frames(1);
        const int shown = smooth.smoothMoveDist;
        // The shown distance has to be caught midway; had it arrived at 4000 already, a glide and
        // a snap would look the same.
        ASSERT_GT(shown, 1000);
        ASSERT_LT(shown, 4000);
        world->SetCorrectFrameRate(10 - back);
        if (back == 3) {
            // Three times the normal 0.2 s, so the view catches up more slowly after a short
            // rollback. The rollback itself leaves the shown distance where it was.
            EXPECT_FLOAT_EQ(smooth.smoothMoveTime, 0.6f);
            EXPECT_EQ(smooth.smoothMoveDist, shown);
            Frames(1);
            EXPECT_GT(smooth.smoothMoveDist, shown);
            EXPECT_LT(smooth.smoothMoveDist, 4000);
        } else {
            EXPECT_FLOAT_EQ(smooth.smoothMoveTime, 0.2f);
            // The snap happens within the rollback call, before a frame runs, and the frame
            // counter follows the clock down to 10 - 6 = 4.
            EXPECT_EQ(smooth.smoothMoveDist, 4000);
            EXPECT_EQ(smooth.smoothElapseFrame, 4);
        }
        // Moving on again restores the normal smooth time.
        world->SetCorrectFrameRate(11);
        EXPECT_FLOAT_EQ(smooth.smoothMoveTime, 0.2f);
    }
}

TEST_F(MonsterViewsTest, AFrozenMonsterStandsWithItsClipPausedAHeldOneStandsWithItsClipRunning) {
    for (const bool frozen : {true, false}) {
        MakeLaneWorld();
        Monster* m = Add(1, 0, 1, 100, 1000);
        Frames(30);
        const Host::Vector3 before = m->ViewPos;
        const int shown = Smooth(m).smoothMoveDist;
        const float speed = Render(m).GetPlaySpeed();
        // The second argument sets the state with 1 and lifts it with 0.
        m->OnUpdateStateEffect(frozen ? 3006 : 3007, 1);
        // The battle distance keeps moving while the view must stand, which opens a gap the view
        // has to close afterwards.
        m->SetMoveDist(5000);
        Frames(30);
        EXPECT_EQ(m->ViewPos, before);
        EXPECT_EQ(Smooth(m).smoothMoveDist, shown);
        EXPECT_EQ(Render(m).MainRenderer()->IsPause(), frozen);
        // Pausing leaves the play speed alone, so the clip can go on at its old rate.
        EXPECT_FLOAT_EQ(Render(m).GetPlaySpeed(), speed);
        m->OnUpdateStateEffect(frozen ? 3006 : 3007, 0);
        Frames(1);
        // Once released, the monster glides on from where it stood; it does not jump to 5000.
        EXPECT_GT(Smooth(m).smoothMoveDist, shown);
        EXPECT_LT(Smooth(m).smoothMoveDist, 5000);
        EXPECT_NE(m->ViewPos, before);
    }
}

TEST_F(MonsterViewsTest, WalkingDownSortsByShownDistanceOtherFacingsByWhatIsLeftOfTheLane) {
    MakeLaneWorld();
    Monster* m = Add(1, 0, 1, 100, 2500);
    Frames(1);
    const int total = m->campMap->TotalDist();
    // The order falls as the monster advances. On a lane of 10000 with 2500 shown it would be
    // 7500, and at facing 5 it would be 2500 and rise instead.
    EXPECT_EQ(Render(m).MainRenderer()->SortingOrder(), total - Smooth(m).smoothMoveDist);
    for (const int facing : {3, 7, 1}) {
        m->SmoothDirIndex = facing;
        Frames(1);
        EXPECT_EQ(Render(m).MainRenderer()->SortingOrder(), total - Smooth(m).smoothMoveDist) << facing;
    }
    m->SmoothDirIndex = 5;
    Frames(1);
    EXPECT_EQ(Render(m).MainRenderer()->SortingOrder(), Smooth(m).smoothMoveDist);
}

TEST_F(MonsterViewsTest, SmoothDampMatchesTheEngineSpring) {
    // The first row by hand: omega = 2 / 0.2 = 10 and x = 10 x 0.1 = 1, so the decay is 1 / (1 + 1
    // + 0.48 + 0.235) = 0.3683. The result is 100 - 200 x 0.3683 = 26.3 and the velocity 1000 x
    // 0.3683 = 368.3.
    const struct {
        float current, target, velocity, time, dt, result, velocityAfter;
    } cases[] = {
        {0, 100, 0, 0.2f, 0.1f, 26.335175f, 368.32413f},
        {0, 1000, 1000, 0.2f, 1.0f / 60, 26.321463f, 2116.6925f},
        {5000, 2000, 0, 0.6f, 0.05f, 4963.3695f, -1411.1283f},
        {99, 100, 5000, 0.2f, 0.1f, 100, 0},  // would pass the target: stops on it
    };
    for (const auto& c : cases) {
        // SmoothDamp reads the velocity and writes it back, so each row works on its own copy.
        float v = c.velocity;
        EXPECT_NEAR(MonsterSmoothComponent::SmoothDamp(c.current, c.target, v, c.time, c.dt), c.result, 1e-2f);
        EXPECT_NEAR(v, c.velocityAfter, 1e-1f);
    }
}

TEST_F(MonsterViewsTest, AFacingChangeRestartsTheRunClipOnceAndStopsTheCastEffect) {
    MakeLaneWorld();
    Monster* m = Add(1, 0, 1, 100, 1000);
    Frames(1);
    MonsterAnimationComponent& anim = Anim(m);
    Engine::FrameSeqRender* sprite = Render(m).MainRenderer();
    EXPECT_EQ(sprite->SeqName().ToString(), "walk_run_" + std::to_string(m->SmoothDirIndex));
    m->SmoothDirIndex = 3;
    Frames(1);
    EXPECT_EQ(sprite->SeqName().ToString(), "walk_run_3");
    m->View->PlayAttack({0, 0, 0}, "fx/cast");
    EXPECT_EQ(anim.animType, AnimType::Attack);
    EXPECT_FLOAT_EQ(sprite->GetSpeed(), 0.7f);
    ASSERT_NE(anim.castFX, nullptr);
    EXPECT_EQ(fx.LiveCount(), 1);
    m->View->PlayAttack({0, 0, 0}, "fx/cast");  // one cast effect at a time
    // Still one path after two attacks: the second started no effect while the first was alive.
    EXPECT_EQ(fx.Paths(), std::vector<std::string>{"fx/cast"});
    m->SmoothDirIndex = 5;
    Frames(1);
    EXPECT_EQ(sprite->SeqName().ToString(), "walk_run_5");
    // Turning drops the cast effect and goes back to the run clip from frame 0, all within the
    // frame that sees the new facing.
    EXPECT_EQ(anim.castFX, nullptr);
    EXPECT_EQ(fx.LiveCount(), 0);
    EXPECT_EQ(sprite->FrameIndex(), 0);
    Frames(1);
    // The remembered facing has caught up, so the next frame sees no change and does not restart
    // the clip.
    EXPECT_EQ(anim.prevDirIndex, 5);
}

TEST_F(MonsterViewsTest, TheSecondSkinRunsItsOwnClipsAndAMissingAttackClipIsLoggedAndIgnored) {
    MakeLaneWorld();
    Monster* m = Add(1, 0, 1, 100, 1000);
    Frames(1);
    ASSERT_EQ(m->SmoothDirIndex, 1);
    m->SkinComp->SwitchSkin(2);
    EXPECT_EQ(m->SkinComp->CurrentSkinId(), 2);
    Engine::FrameSeqRender* sprite = Render(m).MainRenderer();
    // The clip changes within SwitchSkin itself; no frame has run since.
    EXPECT_EQ(sprite->SeqName().ToString(), "walk2_run_1");
    Testing::LogCapture logs;
    m->View->PlayAttack({0, 0, 0}, "");
    EXPECT_TRUE(logs.Has(Host::LogType::Log, "monster animation clip is null,aniName:walk2_atk_"));
    // The kind becomes Attack although the run clip keeps playing. Because of that, switching back
    // to skin 1 starts an attack clip and not the run.
    EXPECT_EQ(Anim(m).animType, AnimType::Attack);
    EXPECT_EQ(sprite->SeqName().ToString(), "walk2_run_1");
    // Back to skin 1 restarts the requested kind's clip where it exists.
    m->SkinComp->SwitchSkin(1);
    EXPECT_EQ(sprite->SeqName().ToString(), "walk_atk_" + std::to_string(m->LookAtDir()));
}

}  // namespace
