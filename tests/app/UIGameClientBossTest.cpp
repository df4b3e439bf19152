// The boss icon and the boss-time text point as the Lua UI asks for them, over a battle scene with the
// program's sprite preload and the packaged content.
#include "app/GuiExports.h"
#include "app/LuaExports.h"
#include "app/UIGameClient.h"
#include "common/PresentedBattleSceneFixture.h"
#include "gui/GObject.h"
#include "gui/GRoot.h"
#include "host/Camera.h"
#include "host/GameObject.h"
#include "host/Scene.h"
#include "host/Screen.h"
#include "host/Transform.h"
#include "lua/LuaState.h"

#include <gtest/gtest.h>

namespace {

class UIGameClientBossTest : public Testing::PresentedBattleSceneFixture {
protected:
    UIGameClientBossTest() {
        UI::RegisterEngineExports(lua);
        UI::RegisterGuiExports(lua);
    }
    ~UIGameClientBossTest() override {
        UI::ReleaseGuiExports();
        Gui::GRoot::inst().SetWindowSize(1080, 1920);
    }
    LuaBind::LuaValue Eval(const std::string& expression) {
        EXPECT_TRUE(lua.DoString("Result = " + expression)) << expression;
        return lua.GetValue("Result");
    }

    LuaBind::LuaState lua;
};

TEST_F(UIGameClientBossTest, OutsideABattleSceneThereIsNoIconAndNoPoint) {
    for (const char* call : {"UI.UIGameClient.GetBossIcon(3001)", "UI.UIGameClient.GetBossIconTexture(3001)",
                             "UI.UIGameClient.GetBossTimeTextLocalPos()"})
        EXPECT_TRUE(Eval(call).IsNil()) << call;
}

TEST_F(UIGameClientBossTest, InABattleSceneABossGetsItsHeadIconAndOthersNone) {
    Open(1);
    LoadUntilWaitDone();
    EXPECT_EQ(Eval("UI.UIGameClient.GetBossIcon(3001):GetName()").ToText(), "head_golem");
    EXPECT_EQ(Eval("UI.UIGameClient.GetBossIcon(3003):GetName()").ToText(), "head_lich");
    EXPECT_TRUE(Eval("UI.UIGameClient.GetBossIconTexture(3002):IsValid()").AsBoolean());
    // A monster with no HeadIcon, and an id with no row.
    for (const char* call : {"UI.UIGameClient.GetBossIcon(2001)", "UI.UIGameClient.GetBossIconTexture(2001)",
                             "UI.UIGameClient.GetBossIcon(987654)"})
        EXPECT_TRUE(Eval(call).IsNil()) << call;

    // The texture is a region of the icon atlas, and a loader shows it until its url is cleared.
    const Gui::SpriteRef* texture = UI::UIGameClient::GetBossIconTexture(3001);
    ASSERT_NE(texture, nullptr);
    EXPECT_GT(texture->uv.w, 0.0f);
    EXPECT_LE(texture->uv.x + texture->uv.w, 1.0f);
    EXPECT_LE(texture->uv.y + texture->uv.h, 1.0f);
    EXPECT_LT(texture->uv.w, 1.0f) << "one icon of several, not the whole atlas";
    Gui::GLoader loader;
    loader.SetTexture(*texture);
    EXPECT_TRUE(loader.content().Valid());
    loader.SetURL("");
    EXPECT_FALSE(loader.content().Valid());

    // Once the battle is gone, so are its icons.
    scene->Dispose();
    scene.reset();
    EXPECT_TRUE(Eval("UI.UIGameClient.GetBossIcon(3001)").IsNil());
}

TEST_F(UIGameClientBossTest, TheBossTimeTextPointIsTheCameraViewInRootUnits) {
    Open(1);
    LoadUntilWaitDone();
    // The placed map's "TextBoss" stands 0.8 below the boss image at the map's centre (0, 10): at (0, 9.2).
    // A camera at the origin with half-height 10 on a 540 x 960 window puts it 38.4 px from the top at
    // the centre; the 1080 x 1920 root is drawn at half scale.
    Gui::GRoot::inst().SetWindowSize(540, 960);
    camera->transform()->SetPosition({0, 0, -10});
    camera->orthographicSize = 10;
    camera->aspect = 540.0f / 960.0f;
    ASSERT_TRUE(lua.DoString("P = UI.UIGameClient.GetBossTimeTextLocalPos()"));
    EXPECT_NEAR(Eval("P.x").AsNumber(), 540.0, 0.01);
    EXPECT_NEAR(Eval("P.y").AsNumber(), 76.8, 0.01);

    const Gui::Vec2 corner = UI::UIGameClient::ScreenToRootLocal(0, 0);  // the bottom left of the screen
    EXPECT_NEAR(corner.x, 0.0f, 0.01f);
    EXPECT_NEAR(corner.y, 1920.0f, 0.01f);
}

}  // namespace
