// The sandbox's HUD tryout over the program's HUD canvases and the packaged HUD package.
#include "app/TestHUD.h"

#include "app/AssetBundleFixture.h"
#include "host/CommandLine.h"
#include "presentation/BattlePresentation.h"
#include "presentation/HUDElements.h"

#include <gtest/gtest.h>

namespace {

using namespace Engine;

class TestHUDTest : public Testing::AssetBundleFixture {
protected:
    // Fill puts the presentation's pools into ports before the pointer to it is published, so code
    // reading the running ports finds them set.
    TestHUDTest() {
        Host::Application::SetStreamingAssetsPath(Host::CommandLine::DefaultPackagedPath());
        presentation.Fill(ports);
        Quor::SetRunningPorts(&ports);
    }
    // The global pointer is withdrawn before the pools are disposed, so nothing can reach a
    // disposed pool through it. Both happen before the ports member itself is destroyed.
    ~TestHUDTest() override {
        Quor::SetRunningPorts(nullptr);
        for (Quor::IScenePool* pool : {ports.hudText, ports.hudProgress, ports.hudImage}) pool->Dispose();
    }
    BattlePresentation presentation;
    Quor::BattleScenePorts ports;
};

TEST_F(TestHUDTest, EachButtonPutsUpItsElementWithItsCurvesSkinsAndPlace) {
    Resources();
    Quor::TestHUD hud;
    hud.Start();  // loads the package
    // Asserted first because the texts below animate with curves that come from the package loaded
    // by Start.
    ASSERT_NE(HUDTextCanvas::Instance()->GetCurve("baojiscale"), nullptr);

    HUDText* text = hud.ShowHUDText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "暴击110");
    EXPECT_EQ(text->Glyphs().size(), 3u);  // the package has digits only: "110"
    EXPECT_EQ(text->AnimState(), HUDAnimState::Play);
    EXPECT_EQ(text->Position(), (Host::Vector3{0, 0.96f, 0}));
    HUDText* crit = hud.ShowBaoJiHUDText();
    ASSERT_NE(crit, nullptr);
    EXPECT_EQ(crit->Position(), (Host::Vector3{2, 0.96f, 0}));
    EXPECT_EQ(crit->AnimState(), HUDAnimState::Play);

    hud.progress = 30;
    // One call puts up two bars, the normal one first and the boss one second, and Progresses
    // keeps that order.
    hud.ShowHUDProgress();
    ASSERT_EQ(hud.Progresses().size(), 2u);
    EXPECT_EQ(hud.Progresses()[0]->Skin(), "normal");
    EXPECT_EQ(hud.Progresses()[1]->Skin(), "boss");
    EXPECT_EQ(hud.Progresses()[1]->Position(), (Host::Vector3{0, 2, 0}));
    hud.progress = 80;  // every bar follows the setting after the frame's updates
    // Changing the field alone does not move the bars. LateUpdate copies it to them, so they go
    // from 30 to 80 here.
    hud.LateUpdate();
    for (HUDProgress* bar : hud.Progresses()) EXPECT_EQ(bar->Progress(), 80);

    HUDImage* image = hud.ShowHUDImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Skin(), "num");
    EXPECT_FLOAT_EQ(image->PlaySpeed(), 1.0f / 12.0f);
    EXPECT_EQ(image->Position(), (Host::Vector3{0, -2, 0}));
}

}  // namespace
