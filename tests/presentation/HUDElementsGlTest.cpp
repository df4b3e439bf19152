// The HUD of a battle drawn by GL from the packaged "hudpackage": a damage number, a critical hit
// and an HP bar at half over a hero sprite, through the scene's camera in the battle's order (the
// sprite renderer's buffer, then the canvases by sorting order). The picture is left in the test's
// output folder.
#include "app/AssetBundleFixture.h"
#include "common/DeviceScenes.h"
#include "common/TestOutput.h"
#include "host/Camera.h"
#include "host/CommandLine.h"
#include "host/Renderer.h"
#include "host/Screenshot.h"
#include "presentation/BattlePresentation.h"
#include "presentation/ClusterRenderManager.h"
#include "presentation/FrameAnimLoader.h"
#include "presentation/FrameSeqRender.h"
#include "presentation/HUDElements.h"

#include <gtest/gtest.h>

namespace {

using Host::Color32;
using namespace Engine;

void ExpectPixel(Host::Device& device, int x, int y, Color32 expected, const char* what, int tolerance = 3) {
    const Color32 p = device.ReadPixels({x, y, 1, 1}).at(0);
    EXPECT_NEAR(p.r, expected.r, tolerance) << what << " at " << x << "," << y;
    EXPECT_NEAR(p.g, expected.g, tolerance) << what << " at " << x << "," << y;
    EXPECT_NEAR(p.b, expected.b, tolerance) << what << " at " << x << "," << y;
}

class HUDElementsGlTest : public Testing::AssetBundleFixture {
protected:
    HUDElementsGlTest() { Host::Application::SetStreamingAssetsPath(Host::CommandLine::DefaultPackagedPath()); }
    ~HUDElementsGlTest() override {
        HUDTextCanvas::Instance()->Dispose();
        HUDProgressCanvas::Instance()->Dispose();
        HUDImageCanvas::Instance()->Dispose();
    }
};

TEST_F(HUDElementsGlTest, DamageNumbersACriticalHitAndAHalfBarOverASprite) {
    constexpr int W = 128, H = 128;
    REQUIRE_GL(device, W, H);
    ResourceManager& rm = Resources(false);
    rm.LoadCommonRes();
    ASSERT_TRUE(FramesUntil([&] { return rm.state() == STATE_LOADNORMAL; }));
    std::unique_ptr<FrameAnimComponent> hero;
    rm.AsyncLoadModel(MODEL_LOAD_TYPE_CHARACTER, "hero_warden", {},
                      [&](AssetLoader&, AssetBundleInfo* info, const std::shared_ptr<Host::Asset>& a) {
                          if (auto prefab = std::dynamic_pointer_cast<Host::Prefab>(a); prefab && info)
                              hero = FrameAnimLoader::FromBundle(*prefab, *info->assetBundle);
                      });
    ASSERT_TRUE(FramesUntil([&] { return hero != nullptr; }));
    BattlePresentation presentation;
    ASSERT_TRUE(presentation.LoadHudPackage());

    // 100 pixels per world unit, the origin at the centre of the picture.
    auto* camera = Host::GameObject::Create("BattleCamera")->AddComponent<Host::Camera>(true);
    camera->transform()->SetPosition({0, 0, -10});
    camera->orthographicSize = H / 200.0f;
    camera->renderCamera().backgroundColor = {0, 0, 0, 1};
    ClusterRenderManager sprites(&camera->renderCamera());
    sprites.SetEnable(true);
    sprites.AddFrameAnimComponents(RenderLayer::RL_Hero, {hero.get()});
    FrameSeqRender body;
    body.SetLayer(RenderLayer::RL_Hero);
    body.SetPosition({0, -0.2f, 0});
    // The figure's 48-texel cell drawn 32 pixels high whatever the atlas's pixels per unit.
    ASSERT_FALSE(hero->anims.empty());
    ASSERT_FALSE(hero->anims.front().keyframes.empty());
    const float scale = hero->anims.front().keyframes.front()->pixelsPerUnit / 150.0f;
    body.SetScale({scale, scale, 1});
    sprites.AddRenderComp(&body, hero.get());
    body.SetSequence(Util::FName("hero_warden_idle_0"));
    body.Update(0);

    HUDText* damage = HUDTextCanvas::Instance()->CreateHUD();
    damage->SetColor({1, 0.2f, 0.2f, 1});
    damage->SetPosition({0, -0.3f, 0});
    damage->SetText("25");
    HUDText* critical = HUDTextCanvas::Instance()->CreateHUD();
    critical->AddIgnoreColorKey("Circle");
    critical->SetColor({1, 0.6f, 0, 1});
    critical->SetPosition({0, 0.05f, 0});
    critical->SetText("Circle12");
    HUDProgress* bar = HUDProgressCanvas::Instance()->CreateHUD();
    bar->SetSkin("normal");
    bar->SetPosition({0, 0.45f, 0});
    bar->SetProgress(50);

    auto draw = [&] {
        HUDTextCanvas::Instance()->Update(0);
        HUDProgressCanvas::Instance()->Update(0);
        HUDImageCanvas::Instance()->Update(0);
        sprites.LateUpdate(0);
        Host::Renderer::RenderScene(*device);
    };
    draw();
    EXPECT_TRUE(Host::Screenshot::Capture(*device, (Testing::OutputFolder() / "hud.png").string()));
    EXPECT_EQ(device->drawErrors(), 0u);

    // "25" spans x 40 to 88 from y 34; the top stroke of the 2 (cell columns 7 to 16, rows 2 and 3
    // from the top) in the text's colour; between the strokes the hero shows through.
    ExpectPixel(*device, 51, 54, {255, 51, 51, 255}, "damage digit");
    ExpectPixel(*device, 64 + 11, 54, {255, 51, 51, 255}, "top stroke of the 5");
    ExpectPixel(*device, 64, 52, {70, 170, 80, 255}, "the hero between the digits");  // its tunic
    // "Circle12" from x 28 at y 69: the ring untinted, the digits in the critical colour.
    ExpectPixel(*device, 40, 69 + 22, {255, 230, 0, 255}, "critical ring");
    ExpectPixel(*device, 52 + 16, 69 + 16, {255, 153, 0, 255}, "critical digit");
    // The bar from x 16 to 112 at y 109: filled to its middle.
    ExpectPixel(*device, 30, 115, {60, 200, 60, 255}, "bar fill");
    ExpectPixel(*device, 60, 115, {60, 200, 60, 255}, "bar fill near the cut");
    ExpectPixel(*device, 68, 115, {20, 20, 20, 255}, "bar background past the cut");
    ExpectPixel(*device, 100, 115, {20, 20, 20, 255}, "bar background");
    ExpectPixel(*device, 5, 5, {0, 0, 0, 255}, "background");
    sprites.Dispose();
}

}  // namespace
