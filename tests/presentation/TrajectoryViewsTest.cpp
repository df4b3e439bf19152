// Projectile views on the null device: the picture and its shadow, the four flights at half time,
// the trail's timing, hiding during the display delay; the pitfall view's cooling swap.
#include "presentation/TrajectoryViews.h"

#include "battle/map/CampMap.h"
#include "battle/map/MapData.h"
#include "common/SpriteAtlases.h"
#include "config/ConfigSkillUnit.pb.h"
#include "engine/battleworld/BattleEntity.h"
#include "host/Asset.h"
#include "host/GameObject.h"
#include "host/Scene.h"
#include "presentation/ClusterRenderManager.h"
#include "presentation/FxManager.h"
#include "presentation/ParticleSystemManager.h"
#include "presentation/UIWrapEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using Engine::RenderLayer;
using Quor::OrbitType;

// "glow": a particle template of one system.
std::shared_ptr<const Host::Prefab> Templates(std::string_view path) {
    // Other paths get null, so "glow" is the one skin here that can become a particle template.
    if (path != "glow") return nullptr;
    Host::PrefabNode root;
    root.name = "glow";
    root.components.push_back({"ParticleSystem", R"({"rate": 10})"});
    return std::make_shared<Host::Prefab>("glow", root);
}

class TrajectoryViewsTest : public ::testing::Test {
protected:
    // The ports hold addresses of fixture members and are published globally, so a view made by a
    // projectile or pitfall finds its managers there. They must be set before Launch calls
    // Initial.
    TrajectoryViewsTest() {
        ports.fx = &fx;
        ports.effects = &fx;
        ports.particles = &puffs;
        ports.uiEffects = &ui;
        ports.trajectoryViews = &Engine::MakeTrajectoryView;
        ports.pitfallViews = &Engine::MakePitfallView;
        Quor::SetRunningPorts(&ports);
        row.set_skin("shot/fly");
    }
    ~TrajectoryViewsTest() override {
        // This runs before the members are destroyed, so the global pointer does not outlive the
        // ports it points to.
        Quor::SetRunningPorts(nullptr);
        Host::Scene::Current().Clear();
    }
    // A skin such as "shot/fly" names an atlas and a sequence; the managers ask here for the atlas
    // part. An unknown atlas gives null.
    const Engine::FrameAnimComponent* Model(std::string_view atlas) const {
        if (atlas == "shot") return shotModel.get();
        if (atlas == "puff") return puffModel.get();
        return nullptr;
    }
    // A projectile flying from `from` to `to` in 1 s, started.
    Engine::TrajectoryView& Launch(OrbitType orbit, Host::Vector3 from, Host::Vector3 to) {
        // Initial has to come first because the View used below belongs to the initialised
        // projectile. The row, orbit and end points are set before the Start calls, since tests
        // check the first picture without any update. Launching again reuses the same projectile,
        // which is why loops clear the render part between launches.
        shot.Initial();
        shot.Config_ = &row;
        shot.Orbit = orbit;
        shot.StartPos = from;
        shot.TargetPos = to;
        auto& view = *static_cast<Engine::TrajectoryView*>(shot.View);
        view.render->Start();
        view.move->Start();
        view.SetMoveDuration(1.0f);
        return view;
    }

    Testing::ShadowResources resources;
    Host::RenderCamera camera;
    // Declared ahead of the managers that ask for it, so it is destroyed after them. The
    // projectile comes last and is destroyed first, while the managers and its row still exist.
    std::unique_ptr<Engine::ClusterRenderManager> renderer = std::make_unique<Engine::ClusterRenderManager>(&camera);
    std::unique_ptr<Engine::FrameAnimComponent> shotModel =
        Testing::QuadModel(Testing::MakeAtlas(8, 8), {"fly"}, 4, true);
    // Each puff lasts 5 s, so the live puffs count the puffs made.
    std::unique_ptr<Engine::FrameAnimComponent> puffModel = [] {
        auto m = Testing::QuadModel(Testing::MakeAtlas(16, 16), {"slow"}, 5, false);
        // Five frames of 1 s each, without looping, make up the 5 s.
        m->anims[0].interval = 1.0f;
        return m;
    }();
    Engine::FxManager fx{[this](std::string_view atlas) { return Model(atlas); }, [this] { return renderer.get(); }};
    Engine::ParticleSystemManager puffs{[this](std::string_view atlas) { return Model(atlas); },
                                        [this] { return renderer.get(); }};
    Engine::UIWrapEffectManager ui{&Templates, nullptr, nullptr};
    Quor::BattleScenePorts ports;
    Config::ConfigSkillUnit row;
    Quor::Trajectory shot;
};

void ExpectNear(const Host::Vector3& got, const Host::Vector3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// Holds for a rotation about z, where z is the sine and w the cosine of half the angle: at 90
// degrees both are 0.7071, atan2 gives 45 degrees, and doubling restores 90. A quaternion of
// opposite sign would read 360 degrees apart.
float Degrees(const Host::Quaternion& q) { return 2.0f * std::atan2(q.z, q.w) * 57.2957795f; }

TEST_F(TrajectoryViewsTest, TheFlightsAtHalfTime) {
    struct Case {
        OrbitType orbit;
        Host::Vector3 picture, shadow;
        float degrees;
    };
    // The arc's height at x over a distance of 4 is 4 * x * (4 - x) / 4 times the slope factor. At
    // x = 2 that is 4 * 0.36397, about 1.456. The shadow does not take part in this rise.
    const float lift = 16.0f / 4 * 0.36397022f;
    const Case cases[] = {{OrbitType::Straight, {2, 0, 0}, {2, -0.5f, 0}, 0},
                          {OrbitType::Curve, {2, lift, 0}, {2, -0.3f, 0}, 0},
                          {OrbitType::Curve_LockRot, {2, lift, 0}, {2, -0.3f, 0}, 0}};
    for (const Case& c : cases) {
        Engine::TrajectoryView& view = Launch(c.orbit, {0, 0, 0}, {4, 0, 0});
        ASSERT_NE(view.render->fx, nullptr);
        ASSERT_NE(view.render->shadow, nullptr);
        view.move->Update(0.5f);
        ExpectNear(view.RenderPos(), c.picture, "picture");
        ExpectNear(view.render->shadow->Position(), c.shadow, "shadow");
        EXPECT_NEAR(view.RenderRot(), c.degrees, 1e-3f);  // the arc's tangent is level at its top
        // Gives the picture back before the next case launches the same projectile again.
        view.render->Clear();
    }
    EXPECT_NEAR(lift, 1.4559f, 1e-4f);
}

TEST_F(TrajectoryViewsTest, ACurveTurnsWithItsTangentOnTheWayUp) {
    Engine::TrajectoryView& view = Launch(OrbitType::Curve, {0, 0, 0}, {4, 0, 0});
    // A quarter of the second puts x at 1, where the slope is 2 * 0.36397 = 0.728, about 36
    // degrees. At half time the arc is level, so a turning picture could not be told from a fixed
    // one there.
    view.move->Update(0.25f);
    // Tangent (1, (16 - 2 * 4) / 4 * tan) at a quarter of the way.
    EXPECT_NEAR(view.RenderRot(), std::atan2(2 * 0.36397022f, 1.0f) * 57.2957795f, 1e-3f);
}

TEST_F(TrajectoryViewsTest, AFallStartsHighAndLargeAndLandsAtItsTarget) {
    Engine::TrajectoryView& view = Launch(OrbitType::Falling, {0, 0, 0}, {3, 2, 0});
    // The fall begins above the target at (3 + 1, 2 + 4) = (4, 6), where the shadow lies; the
    // picture starts another 5 * 0.36397, about 1.82, higher.
    ExpectNear(view.RenderPos(), {4, 6 + 5 * 0.36397022f, 0}, "first picture");
    ExpectNear(view.render->shadow->Position(), {4, 6, 0}, "first shadow");
    EXPECT_FLOAT_EQ(view.RenderScale(), 4.0f);
    // The direction from (4, 6) to (3, 2) is (-1, -4), which is about -104 degrees. Both signs
    // have to reach atan2, or the angle would land in the wrong quadrant.
    EXPECT_NEAR(Degrees(view.render->Rotation()), std::atan2(-4.0f, -1.0f) * 57.2957795f, 1e-3f);
    view.move->Update(0.5f);
    // The scale is 3 * a + 1, with a falling from 1 at the start (scale 4) to 0 on landing (scale
    // 1). At half time a is 0.7071 and the scale 3.12, where an even shrink would give 2.5.
    const float a = std::sqrt(0.5f);
    EXPECT_NEAR(view.RenderScale(), 3 * a + 1, 1e-4f);
    view.move->Update(0.6f);  // past the end: it rests on the target
    ExpectNear(view.RenderPos(), {3, 2, 0}, "landed");
    EXPECT_FLOAT_EQ(view.RenderScale(), 1.0f);
}

TEST_F(TrajectoryViewsTest, NoNumberGoesBadWithoutDistanceOrTime) {
    // A flight of no length has no direction and a flight of no duration has no progress ratio;
    // dividing by either zero would spread NaN into position and rotation.
    for (OrbitType orbit : {OrbitType::Straight, OrbitType::Curve, OrbitType::Falling, OrbitType::Curve_LockRot}) {
        // Start on the target: drawn at the target.
        Engine::TrajectoryView& view = Launch(orbit, {1, 1, 0}, {1, 1, 0});
        view.move->Update(0.5f);
        Host::Vector3 p = view.RenderPos();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(view.RenderRot()));
        EXPECT_NEAR(p.x, 1.0f, 1e-5f);
        view.render->Clear();
        // No flight time: at the target in the first frame, even a frame of no time.
        Engine::TrajectoryView& instant = Launch(orbit, {0, 0, 0}, {4, 0, 0});
        instant.SetMoveDuration(0.0f);
        // With zero duration and zero elapsed time the ratio would be 0 / 0, so arrival has to be
        // decided without that division.
        instant.move->Update(0.0f);
        p = instant.RenderPos();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(instant.RenderRot()));
        EXPECT_NEAR(p.x, 4.0f, 1e-5f);
        instant.render->Clear();
    }
    // An arrived projectile that follows its target keeps the rotation it had.
    Engine::TrajectoryView& view = Launch(OrbitType::Straight, {0, 0, 0}, {0, 4, 0});
    // The flight goes straight up, hence 90 degrees. The second update passes the end at 1.1 s,
    // and the third finds no distance left to take a direction from; atan2 of two zeros would turn
    // the picture back to 0.
    shot.TargetType = Quor::TrajTargetType::Follow;
    view.move->Update(0.5f);
    EXPECT_NEAR(view.RenderRot(), 90.0f, 1e-3f);
    view.move->Update(0.6f);
    view.move->Update(0.1f);
    EXPECT_NEAR(view.RenderRot(), 90.0f, 1e-3f);
}

TEST_F(TrajectoryViewsTest, NothingShowsDuringTheDisplayDelay) {
    Engine::TrajectoryView& view = Launch(OrbitType::Straight, {0, 0, 0}, {4, 0, 0});
    auto* sprite = dynamic_cast<Engine::FxEffect*>(view.render->fx);
    ASSERT_NE(sprite, nullptr);
    // A non-null Entity means the sprite holds a record in a render unit. Hiding gives the record
    // up and showing takes a new hold on one, so code must not keep an Entity pointer across the
    // delay.
    EXPECT_NE(sprite->RenderComp().Entity(), nullptr);
    EXPECT_NE(view.render->shadow->Entity(), nullptr);
    view.SetViewsEnabled(false);
    EXPECT_EQ(sprite->RenderComp().Entity(), nullptr);
    EXPECT_EQ(view.render->shadow->Entity(), nullptr);
    view.SetViewsEnabled(true);
    EXPECT_NE(sprite->RenderComp().Entity(), nullptr);
    EXPECT_NE(view.render->shadow->Entity(), nullptr);
    // Pooled: the picture goes back, the shadow leaves its unit.
    shot.Clear();
    // The view outlives the Clear, and so does its shadow object, which merely has no record any
    // more.
    EXPECT_EQ(view.render->fx, nullptr);
    EXPECT_EQ(view.render->shadow->Entity(), nullptr);
}

TEST_F(TrajectoryViewsTest, AParticleTemplateProjectileIsHiddenDuringItsDelayAndFlies) {
    // The skin must change before Launch, because starting the render part picks the kind of
    // picture. Without a sprite path the picture comes from the template and is held in wrapFX
    // instead of fx.
    row.set_skin("glow");
    Engine::TrajectoryView& view = Launch(OrbitType::Straight, {0, 0, 0}, {4, 0, 0});
    EXPECT_EQ(view.render->fx, nullptr);
    EXPECT_EQ(view.render->shadow, nullptr);  // no sprite, no shadow
    Engine::UIWrapEffect* picture = view.render->wrapFX;
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->go(), nullptr);
    view.SetViewsEnabled(false);
    EXPECT_FALSE(picture->go()->activeSelf());
    view.SetViewsEnabled(true);
    EXPECT_TRUE(picture->go()->activeSelf());
    view.move->Update(0.5f);
    ExpectNear(picture->Position(), {2, 0, 0}, "template");
    shot.Clear();
    EXPECT_EQ(view.render->wrapFX, nullptr);
    // The pool is counted after one update of the manager, which follows the Clear that let the
    // picture go.
    ui.Update(0.016f);
    EXPECT_EQ(ui.PooledCount("glow"), 1u);
}

TEST_F(TrajectoryViewsTest, ATrailOfFrequencyTenStartsAfterItsDelayAndSpawnsEveryTenthOfASecond) {
    Engine::TrajectoryView& view = Launch(OrbitType::Straight, {0, 0, 0}, {4, 0, 0});
    // Frequency 10 becomes an interval of 1 / 10 s. The 0.2 s delay is used up over four frames of
    // 0.05 s, and the fifth takes it below 0 and makes the first puff. The 15 frames come to 0.75
    // s, so the projectile is still flying when the puffs are counted.
    view.InitTrail("puff/slow", 10, 0.2f, {-0.1f, -0.1f, 0}, {0.1f, 0.1f, 0});
    ASSERT_TRUE(view.HasTrail());
    EXPECT_FLOAT_EQ(view.trail->interval, 0.1f);
    const auto frame = [&] {
        view.move->Update(0.05f);
        view.trail->Update(0.05f);
    };
    for (int i = 0; i < 4; ++i) frame();  // 0.2 s: not yet below 0
    EXPECT_EQ(puffs.LiveCount(), 0u);
    frame();
    EXPECT_EQ(puffs.LiveCount(), 1u);
    for (int i = 0; i < 10; ++i) frame();  // 0.5 s more: five more puffs
    EXPECT_EQ(puffs.LiveCount(), 6u);
    // A skin that is no sprite path never spawns; pooling forgets the trail.
    view.InitTrail("nopath", 10, 0, {}, {});
    EXPECT_FALSE(view.HasTrail());
    view.InitTrail("puff/slow", 0, 0, {}, {});
    // One divided by a frequency of zero is infinity in floating point, an interval that no amount
    // of elapsed time reaches.
    EXPECT_TRUE(std::isinf(view.trail->interval));
    shot.Clear();
    EXPECT_FALSE(view.HasTrail());
}

TEST_F(TrajectoryViewsTest, ACoolingPitfallSwapsItsPictureAndLosesItOnDisable) {
    // The world is declared before the pitfall and so is destroyed after it.
    Engine::BattleEntity world(2);
    Quor::Pitfall pit;
    pit.Initial();
    Config::ConfigSkillUnit pitRow;
    pitRow.set_circulationeffect("shot/fly");
    pit.InitInfo(&pitRow, 100, 0);
    auto* view = static_cast<Engine::PitfallRenderComponent*>(pit.RenderComp);
    view->Start();
    auto* sprite = dynamic_cast<Engine::FxEffect*>(view->fx);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->Layer(), RenderLayer::RL_BkgEffect);
    // Cooling switches the circulating picture off but keeps it: the same effect is switched on
    // again when cooling ends. Disabling the pitfall is what hands it back.
    view->SetDisplayState(true);
    EXPECT_FALSE(sprite->Enable());
    view->SetDisplayState(false);
    EXPECT_TRUE(sprite->Enable());
    pit.SetEnable(false);
    EXPECT_EQ(view->fx, nullptr);
    fx.Update(0.016f);
    EXPECT_EQ(fx.PooledCount("shot", true), 1u);
}

TEST_F(TrajectoryViewsTest, AMovedPitfallGlidesAlongItsLaneTiltedByItsMotionThenStandsUpright) {
    Engine::BattleEntity world(2);
    Quor::MapData map;
    map.row = 1;
    map.column = 2;
    for (Quor::CampData* camp : {&map.campA, &map.campB}) {
        camp->cells = {{0, 0}, {1000, 0}};
        // The first segment is a 3-4-5 triangle, 5000 long, and the second is 6000 straight up.
        // Distances 1000 and 3000 both lie on the first, so the direction of motion stays the same
        // through the glide.
        camp->points = {{0, 0}, {3000, 4000}, {3000, 10000}};
    }
    // The map comes before the pitfall's PreStart, since the lane is later looked up by distance
    // through the pitfall's campMap.
    world.CreateMap(map, nullptr);
    Quor::Pitfall pit;
    pit.Initial();
    Config::ConfigSkillUnit pitRow;
    pitRow.set_circulationeffect("shot/fly");
    pit.InitInfo(&pitRow, 1000, 0);
    pit.PreStart();
    auto* view = static_cast<Engine::PitfallRenderComponent*>(pit.RenderComp);
    view->Start();
    auto* sprite = dynamic_cast<Engine::FxEffect*>(view->fx);
    ASSERT_NE(sprite, nullptr);
    view->Update(0.05f);  // not moved yet: no glide
    EXPECT_EQ(view->smoothMoveDist, 1000);
    // The pitfall itself jumps to 3000 at once, while the view closes the gap over several
    // updates. One update must therefore leave it strictly between the two distances.
    pit.SetDist(3000);
    view->Update(0.05f);
    EXPECT_GT(view->smoothMoveDist, 1000);
    EXPECT_LT(view->smoothMoveDist, 3000);
    // Up the first segment, (0.6, 0.8): the aim is 36.87 degrees, reached 5 % at a time.
    const float firstTilt = Degrees(view->smoothAngle);
    EXPECT_GT(firstTilt, 0.5f);
    // One step is at most 5 % of 36.87, about 1.84 degrees; a larger tilt would mean the picture
    // snapped to its aim.
    EXPECT_LT(firstTilt, 36.87f * 0.05f + 0.01f);
    for (int i = 0; i < 40; ++i) view->Update(0.05f);
    EXPECT_GE(view->smoothMoveDist, 2990);
    Engine::FVector2 point;
    // The point is looked up at the view's smoothed distance, not the pitfall's own, because the
    // picture may still be up to 10 short of 3000.
    ASSERT_GE(pit.campMap->GetOffsetPoint(view->smoothMoveDist, point), 0);
    ExpectNear(sprite->RenderComp().Position(), point.ToVector3(), "on the lane");
    // Standing still, the tilt eases back towards upright.
    const float movedTilt = Degrees(view->smoothAngle);
    // Losing 5 % per update leaves 0.95 to the power 60, under 5 % of the tilt. The limit of a
    // tenth is reached after 45 updates at rest, which leaves room for the last of the glide.
    for (int i = 0; i < 60; ++i) view->Update(0.05f);
    EXPECT_LT(Degrees(view->smoothAngle), movedTilt * 0.1f);
}

}  // namespace
