// A battle frame's effects through a real GL device (EGL, offscreen): a particle burst drawn in the
// transparent queue and a projectile flying with its ground shadow, checked by their pixels and left
// as a picture in the test's output folder.
#include "common/DeviceScenes.h"
#include "common/SpriteAtlases.h"
#include "common/TestOutput.h"
#include "config/ConfigSkillUnit.pb.h"
#include "host/GameObject.h"
#include "host/ParticleSystem.h"
#include "host/Renderer.h"
#include "host/Scene.h"
#include "host/Screenshot.h"
#include "host/Transform.h"
#include "presentation/ClusterRenderManager.h"
#include "presentation/FxManager.h"
#include "presentation/TrajectoryViews.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int W = 128;
constexpr int H = 128;
constexpr float kPixelsPerUnit = 10;

Host::Color32 Pixel(Host::Device& device, int x, int y) { return device.ReadPixels({x, y, 1, 1}).at(0); }

TEST(EffectsGlTest, AParticleBurstAndAProjectileWithItsShadow) {
    REQUIRE_GL(device, W, H);
    Testing::ShadowResources resources;
    Host::RenderCamera camera;
    camera.orthographicSize = H / 2 / kPixelsPerUnit;
    camera.position = {W / 2 / kPixelsPerUnit, H / 2 / kPixelsPerUnit, -10};
    camera.backgroundColor = {1, 1, 1, 1};
    Engine::ClusterRenderManager renderer(&camera);
    renderer.SetEnable(true);
    auto shotModel = Testing::QuadModel(Testing::MakeAtlas(4, 4, {220, 30, 30, 255}), {"fly"}, 2, true);
    Engine::FxManager fx{[&](std::string_view atlas) { return atlas == "shot" ? shotModel.get() : nullptr; },
                         [&] { return &renderer; }};
    Quor::BattleScenePorts ports;
    ports.fx = &fx;
    ports.trajectoryViews = &Engine::MakeTrajectoryView;
    Quor::SetRunningPorts(&ports);

    // A straight shot from (2, 8) to (10, 8) over 1 s, seen at half time: the picture at (6, 8), two
    // units wide, its shadow half a unit lower.
    Config::ConfigSkillUnit row;
    row.set_skin("shot/fly");
    Quor::Trajectory shot;
    shot.Initial();
    shot.Config_ = &row;
    shot.StartPos = {2, 8, 0};
    shot.TargetPos = {10, 8, 0};
    auto& view = *static_cast<Engine::TrajectoryView*>(shot.View);
    view.render->Start();
    view.move->Start();
    view.SetMoveDuration(1);
    view.SetRenderScale(2);
    view.move->Update(0.5f);
    view.render->Update(0.5f);
    fx.Update(0.0f);

    // A blue burst at (6, 3), 0.3 s after it began.
    Host::ParticleTemplate burst;
    burst.rate = 0;
    burst.burst = 60;
    burst.lifetime = 2;
    burst.startSpeed = 0.5f;
    burst.startSize = 0.6f;
    burst.endSize = 0.6f;
    burst.startColor = {0.1f, 0.2f, 1, 1};
    burst.endColor = {0.1f, 0.2f, 1, 1};
    Host::GameObject* burstObject = Host::GameObject::Create("burst");
    burstObject->transform()->SetPosition({6, 3, 0});
    auto* particles = burstObject->AddComponent<Host::ParticleSystem>(burst);
    particles->Simulate(0.3f);
    ASSERT_EQ(particles->particleCount(), 60);

    renderer.LateUpdate(0);
    std::vector<Host::Drawable> drawables;
    Host::Renderer::CollectScene(drawables);
    ASSERT_EQ(drawables.size(), 1u);  // one draw for the whole system
    const Host::RenderCamera* cameras[] = {&camera};
    device->RenderFrame(cameras, drawables);
    const std::filesystem::path png = Testing::OutputFolder() / "burst-and-projectile.png";
    EXPECT_TRUE(Host::Screenshot::Capture(*device, png.string()));

    const Host::Color32 picture = Pixel(*device, 60, 90);
    EXPECT_GT(picture.r, 200);
    EXPECT_LT(picture.g, 60);
    // The shared shadow quad (0.3 units, scaled by 2) under the picture: black at half alpha on white.
    const Host::Color32 shadow = Pixel(*device, 60, 75);
    EXPECT_NEAR(shadow.r, 128, 12);
    EXPECT_NEAR(shadow.g, 128, 12);
    const Host::Color32 particle = Pixel(*device, 60, 30);
    EXPECT_GT(particle.b, 200);
    EXPECT_LT(particle.r, 80);
    // Nothing between them, nor beside the shot's start.
    for (auto [x, y] : {std::pair{60, 55}, std::pair{20, 90}}) {
        const Host::Color32 p = Pixel(*device, x, y);
        EXPECT_EQ(p.r, 255);
        EXPECT_EQ(p.g, 255);
        EXPECT_EQ(p.b, 255);
    }
    Quor::SetRunningPorts(nullptr);
    fx.Dispose();
    Host::Scene::Current().Clear();
}

}  // namespace
