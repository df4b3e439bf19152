// Particle-template effects: pooling by path, timed plays, the super-point flight, scale and trails.
#include "presentation/UIWrapEffect.h"

#include "gui/GObject.h"
#include "host/Asset.h"
#include "host/GameObject.h"
#include "host/Scene.h"
#include "host/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using Engine::UIWrapEffect;
using Engine::UIWrapEffectManager;

// A template with a particle system authored at (2, 2, 2) on a child and a trail on the root.
std::shared_ptr<const Host::Prefab> Template(std::string_view path) {
    // A path other than "spark" gives null, which is how the tests reach an effect that has values
    // but no game object.
    if (path != "spark") return nullptr;
    Host::PrefabNode root;
    root.name = "spark";
    root.components.push_back({"TrailRenderer", R"({"time": 1})"});
    Host::PrefabNode child;
    child.name = "burst";
    child.scale = {2, 2, 2};
    // With a rate of 0 the burst is the whole count, so a test can expect exactly 5 particles
    // whatever time has passed.
    child.components.push_back({"ParticleSystem", R"({"rate": 0, "burst": 5})"});
    root.children.push_back(child);
    return std::make_shared<Host::Prefab>("spark", root);
}

class UIWrapEffectTest : public ::testing::Test {
protected:
    // The manager is disposed first, while the scene objects behind its effects still exist. The
    // scene is reached through a static call, so it is cleared to keep one test's objects out of
    // the next.
    ~UIWrapEffectTest() override {
        ui.Dispose();
        Host::Scene::Current().Clear();
    }
    std::vector<std::pair<std::string, bool>> commands;
    std::vector<float> commandTimes;
    // Sum of the steps so far. The command callback reads it to stamp commandTimes, so the two
    // vectors stay index for index in step.
    float now = 0;
    // Declared after commands, commandTimes and now because its callback writes to them through
    // this: they are built before the manager and destroyed after it.
    UIWrapEffectManager ui{&Template,
                           [this](std::string_view name, bool arg) {
                               commands.emplace_back(std::string(name), arg);
                               commandTimes.push_back(now);
                           },
                           [](const Host::Vector3& p) {
                               return Host::Vector3{p.x * 100, p.y * 100, 0};
                           }};
    // The clock moves before Update, so a command sent during a step is stamped with the time at
    // the end of that step.
    void Step(float dt) {
        now += dt;
        ui.Update(dt);
    }
};

TEST_F(UIWrapEffectTest, ATemplateIsLoadedWithItsParticleSystemsAndTrails) {
    UIWrapEffect* effect = ui.CreateFX("spark", {1, 2, 0});
    ASSERT_NE(effect->go(), nullptr);
    EXPECT_EQ(effect->go()->transform()->localPosition(), (Host::Vector3{1, 2, 0}));
    ASSERT_EQ(effect->Particles().size(), 1u);
    EXPECT_EQ(effect->TrailCount(), 1u);
    Host::ParticleSystem* ps = effect->Particles()[0].first.Get();
    ASSERT_NE(ps, nullptr);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 5);
    // Scale 0.5: the object (0.5, 0.5, 1), the system its authored (2, 2, 2) times 0.5 in x and y.
    effect->SetScale(0.5f);
    EXPECT_EQ(effect->go()->transform()->localScale(), (Host::Vector3{0.5f, 0.5f, 1}));
    EXPECT_EQ(ps->transform()->localScale(), (Host::Vector3{1, 1, 2}));
    // A template that does not load still keeps its values.
    UIWrapEffect* none = ui.CreateFX("missing", {3, 0, 0});
    EXPECT_EQ(none->go(), nullptr);
    EXPECT_EQ(none->Position().x, 3.0f);
}

// The first Simulate lays a point at the origin, and the second one at x = 5 after the move, hence
// 2. Disabling must drop both, or re-enabling the effect elsewhere would join the old place to the
// new one.
TEST_F(UIWrapEffectTest, DisablingClearsTheTrailsSoAMovedEffectDrawsNoStreak) {
    UIWrapEffect* effect = ui.CreateFX("spark", {0, 0, 0});
    auto* trail = effect->go()->GetComponent<Host::TrailRenderer>();
    ASSERT_NE(trail, nullptr);
    trail->Simulate(0.02f);
    effect->SetPosition({5, 0, 0});
    trail->Simulate(0.02f);
    EXPECT_EQ(trail->positionCount(), 2);
    effect->SetEnable(false);
    EXPECT_EQ(trail->positionCount(), 0);
    EXPECT_FALSE(effect->go()->activeSelf());
    effect->SetEnable(true);
    EXPECT_TRUE(effect->go()->activeSelf());
}

// Recycle only marks the effect; it reaches the pool in the next Update. That is why second, made
// before the Step, cannot be first.
TEST_F(UIWrapEffectTest, RecyclingIsDeferredOnceAndTheSameFrameMakesANewInstance) {
    UIWrapEffect* first = ui.CreateFX("spark", {});
    ui.Recycle(first);
    ui.Recycle(first);
    UIWrapEffect* second = ui.CreateFX("spark", {});
    EXPECT_NE(second, first);
    Step(0.016f);
    EXPECT_EQ(ui.PooledCount("spark"), 1u);
    // The single pooled instance is handed out, and the next call has to build another. Had the
    // double Recycle queued it twice, both calls would return first and two users would share one
    // effect.
    EXPECT_EQ(ui.CreateFX("spark", {}), first);
    EXPECT_NE(ui.CreateFX("spark", {}), first);
}

TEST_F(UIWrapEffectTest, ATimedEffectEndsWhenItsTimeIsReachedAndAnUntimedOneNever) {
    UIWrapEffect* timed = ui.CreateFX("spark", {});
    UIWrapEffect* untimed = ui.CreateFX("spark", {});
    timed->SetDurationTime(1.5f);
    int done = 0;
    timed->OnPlayComplete.push_back([&] { ++done; });
    // Fourteen steps of 0.1 reach 1.4 s, just short of the 1.5 s duration. Two more steps follow,
    // not one, so that float rounding in the sum cannot leave the effect a hair below its end.
    for (int i = 0; i < 14; ++i) Step(0.1f);
    EXPECT_TRUE(timed->Enable());
    Step(0.1f);
    Step(0.1f);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(timed->Enable());
    // Five more seconds show two things: an effect without a duration does not run out, and the
    // completion callback of the ended one does not fire again.
    for (int i = 0; i < 50; ++i) Step(0.1f);
    EXPECT_TRUE(untimed->Enable());
    EXPECT_EQ(done, 1);
}

// The three arrivals are a third of a second apart: 1/3, 2/3 and 1 s. 120 steps of 0.01 s run to
// 1.2 s, past the last one, and the tolerance of 0.02 allows two steps of lateness. Count falls
// back to 0 once the flights have ended, and a star of 0 starts none.
TEST_F(UIWrapEffectTest, AStarThreeHeroSendsThreePointsOneAfterAnother) {
    Gui::GGraph holder, target;
    target.SetXY(300, 400);
    ui.PlaySuperPointFX(holder, target, {1, 1, 0}, 3, true, "spark");
    ASSERT_EQ(ui.Count(), 3);
    for (int i = 0; i < 120; ++i) Step(1.0f / 100.0f);
    ASSERT_EQ(commands.size(), 3u);
    for (const auto& c : commands) EXPECT_EQ(c, (std::pair<std::string, bool>{"CmdGetSuperSkillEffect", true}));
    const float expected[] = {1.0f / 3, 2.0f / 3, 1.0f};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(commandTimes[static_cast<std::size_t>(i)], expected[i], 0.02f) << i;
    EXPECT_EQ(ui.Count(), 0);
    ui.PlaySuperPointFX(holder, target, {}, 0, true, "spark");
    EXPECT_EQ(ui.Count(), 0);
}

TEST_F(UIWrapEffectTest, AFlightMovesTowardsItsTargetAfterItsDelay) {
    UIWrapEffect* effect = ui.CreateFX("spark", {0, 0, 0});
    effect->PlayMoveAnimation({10, 0, 0}, 1.0f, 0.5f);
    // Speed is distance over duration: 10 units in 1 s. The 0.5 s delay is not part of it.
    EXPECT_FLOAT_EQ(effect->MoveSpeed(), 10.0f);
    Step(0.25f);
    EXPECT_EQ(effect->Position().x, 0.0f);  // waits, visible, at its start
    Step(0.5f);
    // The step in which the delay runs out counts in full: 0.5 s at speed 10 gives 5. Only 0.25 s
    // of it lies after the delay, which would give 2.5.
    EXPECT_NEAR(effect->Position().x, 5.0f, 1e-4f);
    // A flight whose target is its start stands still and still ends.
    UIWrapEffect* still = ui.CreateFX("spark", {2, 2, 0});
    // The distance is 0, so the speed is 0 as well. The flight must therefore end by its time of
    // 0.2 s, which the 0.3 s step passes.
    still->PlayMoveAnimation({2, 2, 0}, 0.2f, 0);
    EXPECT_EQ(still->MoveSpeed(), 0.0f);
    Step(0.3f);
    EXPECT_FALSE(still->Enable());
}

}  // namespace
