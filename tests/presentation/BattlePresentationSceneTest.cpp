// A battle scene of the program with the real sprite renderer, preload, HUD, camera and
// post-processing ports: the preload loads the battle's sprite models and the HUD package from the
// packaged bundles, the camera fits and zooms through the battle, and the end of the battle waits
// for the zoom-out.
#include "common/PresentedBattleSceneFixture.h"
#include "host/Camera.h"
#include "host/GameObject.h"
#include "host/Scene.h"
#include "host/Screen.h"
#include "host/Transform.h"
#include "presentation/BattlePresentation.h"
#include "presentation/HUDElements.h"
#include "presentation/PostProcessChain.h"

#include <gtest/gtest.h>

namespace {

using State = Quor::BaseBattleScene::BattleState;

using BattlePresentationSceneTest = Testing::PresentedBattleSceneFixture;

TEST_F(BattlePresentationSceneTest, TheCameraZoomsTheHudComesUpAndTheEndWaitsForTheZoomOut) {
    Open(1);
    LoadUntilWaitDone();
    // The preload loaded the battle's sprite models from the bundles into the renderer on the main
    // camera, and set the HUD canvases up.
    Engine::ClusterRenderManager* renderer = presentation.Sprites().Renderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(camera->renderCamera().CommandBufferCount(Host::CameraEvent::BeforeForwardAlpha), 1);
    for (Engine::RenderLayer layer : {Engine::RenderLayer::RL_Hero, Engine::RenderLayer::RL_Monster,
                                      Engine::RenderLayer::RL_Effect, Engine::RenderLayer::RL_BkgEffect})
        EXPECT_GT(renderer->GetLayer(layer)->Count(), 0) << Engine::RenderLayerName(static_cast<int>(layer));
    EXPECT_FALSE(presentation.Sprites().MonsterIcons().empty());
    EXPECT_NE(Engine::HUDTextCanvas::Instance()->CanvasObject(), nullptr);
    ASSERT_NE(MapCameraScaler::Instance(), nullptr);
    // The fit shows the terrain's lanes (x from -7 to 7) with a unit of ground on each side, centred
    // on both boards (y from 0 to 20).
    const float fit = MapCameraScaler::Instance()->FitSize();
    EXPECT_NEAR(2 * fit * camera->aspect, 16.0f, 1e-3f);
    EXPECT_NEAR(camera->gameObject()->transform()->position().x, 0.0f, 1e-5f);
    EXPECT_NEAR(camera->gameObject()->transform()->position().y, 10.0f, 1e-5f);
    EXPECT_NEAR(camera->orthographicSize, fit + 1, 1e-5f) << "the preload's end: fitted size + 1";
    const int zoomFrame = scene->CameraAniFrame();
    scene->StartBattle(false);
    World()->SetCorrectFrameRate(zoomFrame + 1);
    EXPECT_EQ(MapCameraScaler::Instance()->AnimState(), 1);
    MapCameraScaler::Instance()->Tick(1.0f);
    EXPECT_NEAR(camera->orthographicSize, fit, 1e-5f);

    scene->Tick(0.1f);
    EXPECT_EQ(scene->State(), State::Play);
    EXPECT_NE(Engine::HUDTextCanvas::Instance()->CanvasObject(), nullptr);
    EXPECT_NE(Engine::HUDProgressCanvas::Instance()->CanvasObject(), nullptr);
    EXPECT_TRUE(Engine::PostProcessChain::HasInstance());

    Testing::SceneEmit("66,0,1");
    scene->Tick(0.1f);
    EXPECT_EQ(scene->State(), State::End);
    EXPECT_TRUE(Lines("lua.CmdBattleEnd").empty()) << "only after the zoom-out";
    MapCameraScaler::Instance()->Tick(0.5f);
    EXPECT_TRUE(Lines("lua.CmdBattleEnd").empty());
    MapCameraScaler::Instance()->Tick(0.5f);
    EXPECT_EQ(Lines("lua.CmdBattleEnd").size(), 1u);
    EXPECT_NEAR(camera->orthographicSize, fit + 1, 1e-5f);

    scene->Dispose();
    EXPECT_EQ(presentation.Sprites().Renderer(), nullptr);
    EXPECT_EQ(camera->renderCamera().CommandBufferCount(Host::CameraEvent::BeforeForwardAlpha), 0);
    EXPECT_EQ(Engine::HUDTextCanvas::Instance()->CanvasObject(), nullptr);
    EXPECT_FALSE(Engine::PostProcessChain::HasInstance());
}

}  // namespace
