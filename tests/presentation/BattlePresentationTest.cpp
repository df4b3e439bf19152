// The program's forms of the battle scene's HUD, camera and post-processing ports, and the targets
// of the battle's alerts and HUD texts, over the packaged assets.
#include "presentation/BattlePresentation.h"

#include "app/AssetBundleFixture.h"
#include "common/LogCapture.h"
#include "host/Camera.h"
#include "host/CommandLine.h"
#include "host/Screen.h"
#include "presentation/HUDElements.h"
#include "presentation/PostProcessChain.h"

#include <gtest/gtest.h>

namespace {

using namespace Engine;

// Fills the ports once per test and makes them the running ones, so that static helpers such as
// BattleHud::ShowText and BattleAlert::AddPostProcess reach the objects under test.
class BattlePresentationTest : public Testing::AssetBundleFixture {
protected:
    BattlePresentationTest() {
        Host::Application::SetStreamingAssetsPath(Host::CommandLine::DefaultPackagedPath());
        presentation.Fill(ports);
        Quor::SetRunningPorts(&ports);  // the actors' shorthands reach the running ports
    }
    // The canvases, the post-process chain and the screen size outlive a test, so each is reset
    // here. The running ports are cleared first because they point at a member, and 1080 by 1920
    // undoes the size set by the camera test.
    ~BattlePresentationTest() override {
        Quor::SetRunningPorts(nullptr);
        for (Quor::IScenePool* pool : {ports.hudText, ports.hudProgress, ports.hudImage}) pool->Dispose();
        ports.postProcess->Dispose();
        PostProcessChain::ReleaseDisposed();
        Host::Screen::SetSize(1080, 1920);
    }
    BattlePresentation presentation;
    Quor::BattleScenePorts ports;
};

TEST_F(BattlePresentationTest, TheHudPortsSetTheCanvasesUpFromThePackageAndShowTheBattlesTexts) {
    Resources();
    ASSERT_NE(ports.hudText, nullptr);
    ports.hudImage->Update(0);  // the first update loads the package
    EXPECT_TRUE(HUDImageCanvas::Instance()->CanvasObject());
    EXPECT_EQ(HUDTextCanvas::Instance()->KeyPattern(), "0|1|2|3|4|5|6|7|8|9|Circle");
    ASSERT_NE(HUDTextCanvas::Instance()->GetCurve("baojiscale"), nullptr);

    Quor::BattleHud::ShowText("+30", {1, 2, 0});
    ASSERT_EQ(HUDTextCanvas::Instance()->Huds().size(), 1u);
    HUDText* text = HUDTextCanvas::Instance()->Huds()[0].get();
    // Three characters give two glyphs: "+" is not in the key pattern, so only "3" and "0" are
    // drawn.
    EXPECT_EQ(text->Glyphs().size(), 2u);
    EXPECT_EQ(text->AnimState(), HUDAnimState::Play);
    ports.hudText->Update(0.2f);
    EXPECT_GT(text->Position().y, 2.0f) << "floats up along the move curve";
    // 1.2 seconds have now passed in all, beyond the text's life.
    ports.hudText->Update(1.0f);
    EXPECT_TRUE(text->IsDestroy());
}

TEST_F(BattlePresentationTest, AMissingPackageIsLoggedOnceAndTheCanvasesStayEmpty) {
    // Must come before the first update, since that is when the package is looked up.
    Host::Application::SetStreamingAssetsPath(packaged.string());  // the test's own folder, no package
    Manifest({});
    Resources();
    Testing::LogCapture log;
    ports.hudText->Update(0);
    // A second update must neither try again with another log line nor fail.
    ports.hudText->Update(0);
    Quor::BattleHud::ShowText("5", {0, 0, 0});
    int lines = 0;
    for (const std::string& line : log.Texts(Host::LogType::Error))
        lines += line.find("HUD package") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(HUDTextCanvas::Instance()->Huds().empty());
}

TEST_F(BattlePresentationTest, TheCameraPortFitsTheMainCameraAndTheAlertReachesTheChain) {
    int ended = 0;
    // No camera at all: the end of the battle still comes.
    ports.camera->PlayOutAnimation([&] { ++ended; });
    // The callback has run before PlayOutAnimation returned, with no tick needed; otherwise a
    // battle without a camera would never end.
    EXPECT_EQ(ended, 1);

    Host::Screen::SetSize(1080, 2400);
    auto* camera = Host::GameObject::Create("Main Camera")->AddComponent<Host::Camera>(true);
    ports.camera->CorrectInSize();
    ASSERT_NE(MapCameraScaler::Instance(), nullptr);
    // The fitted size is 12 for this screen, and the camera starts one unit wider; the zoom-in
    // then takes it from 13 to 12 within a second.
    EXPECT_NEAR(camera->orthographicSize, 13.0f, 1e-5f);
    ports.camera->PlayInAnimation();
    MapCameraScaler::Instance()->Tick(1.0f);
    EXPECT_NEAR(camera->orthographicSize, 12.0f, 1e-5f);

    Quor::BattleAlert::AddPostProcess("BloodAlert", 1.5f);
    EXPECT_TRUE(PostProcessChain::Instance()->IsActive(PostProcess::BloodAlert));
    // Two seconds exceed the alert's 1.5, so a single update ends it.
    ports.postProcess->Update(2.0f);
    EXPECT_FALSE(PostProcessChain::Instance()->IsActive(PostProcess::BloodAlert));
}

}  // namespace
