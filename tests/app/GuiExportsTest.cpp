/*
 * Builds a view in a Lua chunk through the registered exports, then checks the same widgets from
 * C++ and clicks them with pointer events sent to the root. Both sides share the one global root
 * and package list, which the fixture clears around each test. Results come back through Lua
 * globals such as clicks and gone, so the chunks must run in order: later ones use the view global
 * that the first one sets.
 */
#include "app/GuiExports.h"

#include "common/LogCapture.h"
#include "gui/GRoot.h"
#include "gui/UIPackage.h"
#include "host/CommandLine.h"
#include "host/WindowEvent.h"
#include "lua/LuaState.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The widgets driven from real Lua through the exports, and clicked through the root's pointer events.
class GuiExportsTest : public ::testing::Test {
protected:
    // The root and package list are process-wide, so leftovers of an earlier test are cleared
    // before the exports are registered. The window is half as wide as the 1080 root units the
    // test expects, so clicks must convert between the two.
    GuiExportsTest() {
        Gui::GRoot::inst().Reset();
        Gui::UIPackage::RemoveAllPackages();
        Gui::GRoot::inst().SetWindowSize(540, 960);
        Gui::UIPackage::builtinRoot = Host::CommandLine::DefaultPackagedPath() + "/Resources";
        UI::RegisterGuiExports(lua);
    }
    // This body runs before the members are destroyed, so the exports are released while the Lua
    // state still exists.
    ~GuiExportsTest() override {
        Gui::GRoot::inst().Reset();
        Gui::UIPackage::RemoveAllPackages();
        UI::ReleaseGuiExports();
    }
    // Presses and releases at the centre of the widget. The y is flipped because the event counts
    // it from the opposite edge of the window: in a window 960 high, 700 becomes 260.
    void Click(Gui::GObject& target) {
        const Gui::Rect r = target.GlobalRect();
        const Gui::Vec2 p = Gui::GRoot::inst().RootToWindow({r.x + r.w / 2, r.y + r.h / 2});
        for (auto type : {Host::WindowEventType::PointerDown, Host::WindowEventType::PointerUp}) {
            Host::WindowEvent e;
            e.type = type, e.x = p.x, e.y = static_cast<float>(Gui::GRoot::inst().windowHeight()) - p.y;
            Gui::GRoot::inst().HandleEvent(e);
        }
    }
    // The last child is the view added most recently; an empty root gives null, which the test
    // checks before use.
    Gui::GObject* View() const {
        Gui::GRoot& root = Gui::GRoot::inst();
        return root.numChildren() > 0 ? root.GetChildAt(root.numChildren() - 1) : nullptr;
    }
    LuaBind::LuaState lua;
    Testing::LogCapture log;
};

TEST_F(GuiExportsTest, APackageIsAddedFoundAndClickedFromLua) {
    ASSERT_TRUE(lua.DoString(R"lua(
        loaded = Gui.UIPackage.AddPackage("UI/LoadingResource")
        view = Gui.UIPackage.CreateObject("LoadingResource", "Main")
        view:MakeFullScreen()
        Gui.GRoot.inst:AddChild(view)
        view:GetController("ctrlScene"):SetSelectedPage(view:GetController("ctrlScene"):GetSelectedPage())
        view:GetController("ctrlScene"):SetSelectedIndex(1)
        local frame = view:GetChild("ViewConfirm"):GetChild("frame")
        frame:GetChild("tipText"):SetText("来自 Lua")
        clicks = 0
        local ok = view:GetChildByPath("ViewConfirm.frame.sureBtn")
        Gui.OnClick(ok, function(btn) clicks = clicks + 1; clickedName = btn:GetName() end)
        missing = view:GetChild("nope") == nil
        notAButton = not pcall(function() return frame:GetChild("tipText"):IsSelected() end)
    )lua"));
    EXPECT_EQ(lua.GetValue("loaded").AsString(), "LoadingResource");
    EXPECT_TRUE(lua.GetValue("missing").AsBoolean());
    EXPECT_TRUE(lua.GetValue("notAButton").AsBoolean());  // a method of another kind is a Lua error

    Gui::GObject* view = View();
    ASSERT_NE(view, nullptr);
    EXPECT_FLOAT_EQ(view->width(), 1080);  // full screen in root units
    auto* tip = view->asComponent()->GetChildByPath("ViewConfirm.frame.tipText");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(static_cast<Gui::GTextField*>(tip)->text(), "来自 Lua");
    Gui::GObject* ok = view->asComponent()->GetChildByPath("ViewConfirm.frame.sureBtn");
    ASSERT_NE(ok, nullptr);
    Click(*ok);
    EXPECT_EQ(lua.GetValue("clicks").AsInteger(), 1);
    EXPECT_EQ(lua.GetValue("clickedName").AsString(), "sureBtn");

    // A handler that fails is logged and the UI goes on; nil removes it.
    ASSERT_TRUE(lua.DoString(
        R"lua(Gui.OnClick(view:GetChildByPath("ViewConfirm.frame.sureBtn"), function() error("boom") end))lua"));
    Click(*ok);
    EXPECT_TRUE(log.Has(Host::LogType::Error, "boom"));
    ASSERT_TRUE(lua.DoString(R"lua(Gui.OnClick(view:GetChildByPath("ViewConfirm.frame.sureBtn"), nil))lua"));
    log.Clear();
    Click(*ok);
    EXPECT_EQ(log.Count(Host::LogType::Error), 0);
    // Still 1 after three clicks: the failing handler replaced the counting one instead of joining
    // it, and the third click had no handler.
    EXPECT_EQ(lua.GetValue("clicks").AsInteger(), 1);

    // A disposed widget's handle fails cleanly in Lua.
    ASSERT_TRUE(lua.DoString(R"lua(
        local btn = view:GetChildByPath("ViewConfirm.frame.sureBtn")
        view:Dispose()
        gone = not pcall(function() return btn:GetName() end)
    )lua"));
    EXPECT_TRUE(lua.GetValue("gone").AsBoolean());
    EXPECT_EQ(Gui::GRoot::inst().numChildren(), 0);
}

}  // namespace
