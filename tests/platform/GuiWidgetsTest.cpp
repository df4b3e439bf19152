/*
 * Builds widget trees from a small JSON package and checks them by state, by simulated pointer
 * input, by recorded draw calls and by real pixels. GRoot and UIPackage are shared by the whole
 * process, so the fixture resets both around each test; a package must be added before objects can
 * be created from it, and a view must be added to the root before it is hit or drawn. Widget
 * coordinates run down from the top left, while window events and ReadPixels count y from the
 * bottom, which is why many tests subtract from 1920. Tests that need GL skip when no device can
 * be created.
 */
#include "common/TestOutput.h"
#include "gui/GRoot.h"
#include "gui/UIPackage.h"
#include "host/AssetBundle.h"
#include "host/CommandLine.h"
#include "host/Device.h"
#include "host/GameObject.h"
#include "host/NullDevice.h"
#include "host/Renderer.h"
#include "host/Scene.h"
#include "host/Screenshot.h"
#include "host/Transform.h"
#include "host/WindowEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using namespace Gui;

// A small package: a 64x64 white atlas, a panel with a button, a text and a list.
const char* kPackage = R"({"name":"T","id":"tpkg0001","sprites":{"white":{"rect":[0,0,8,8]}},
 "components":[
  {"name":"Main","id":"m1","size":[1080,1920],"controllers":[{"name":"c","pages":["a","b"]}],"children":[
    {"type":"image","name":"bg","xy":[0,0],"size":[1080,1920],"sprite":"white","color":"#202020"},
    {"type":"button","name":"btn","xy":[100,100],"size":[300,120],"sprite":"white","title":"OK","titleColor":"#ffffff","fontSize":60},
    {"type":"component","name":"box","src":"Box","xy":[500,500],"size":[200,200],"gear":{"controller":"c","pages":[1]}},
    {"type":"list","name":"list","xy":[0,1000],"size":[400,300],"item":"Item"}]},
  {"name":"Box","id":"b1","size":[200,200],"children":[{"type":"text","name":"label","xy":[0,0],"size":[200,50],"text":"x"}]},
  {"name":"Item","id":"i1","type":"button","size":[400,100],"children":[{"type":"graph","name":"g","xy":[0,0],"size":[400,100],"fill":"#ff0000"}]}]})";

// Full white leaves a widget's own colour unchanged when multiplied, so the colours given in the
// package can be recognised in vertices and pixels.
std::shared_ptr<Host::Texture2D> WhiteAtlas() {
    auto t = std::make_shared<Host::Texture2D>(64, 64);
    std::vector<Host::Color32> px(64 * 64, Host::Color32{255, 255, 255, 255});
    t->SetPixels32(px);
    return t;
}

// Clears the shared root and package list on both sides of a test: before, in case an earlier test
// left something, and after, so that nothing leaks into the next.
struct GuiFixture : ::testing::Test {
    GuiFixture() {
        GRoot::inst().Reset();
        UIPackage::RemoveAllPackages();
        // The same size as the package's Main component, so the scale is 1 and the numbers in the
        // package are also window pixels.
        GRoot::inst().SetWindowSize(1080, 1920);
        pkg = UIPackage::AddPackage(kPackage, WhiteAtlas());
        main = pkg ? UIPackage::CreateObject("T", "Main")->asComponent() : nullptr;
        if (main) GRoot::inst().AddChild(*main);
    }
    ~GuiFixture() override {
        GRoot::inst().Reset();
        UIPackage::RemoveAllPackages();
    }
    // Takes y from the top, as the package does, and flips it for the event: 150 from the top of a
    // 1920 high window is sent as 1770. It reads the current window height, so it stays right
    // after a resize.
    void Pointer(Host::WindowEventType type, float x, float yFromTop) {
        Host::WindowEvent e;
        e.type = type, e.x = x, e.y = static_cast<float>(GRoot::inst().windowHeight()) - yFromTop;
        GRoot::inst().HandleEvent(e);
    }
    UIPackage* pkg = nullptr;
    GComponent* main = nullptr;
};

TEST_F(GuiFixture, ItemsAreAddressedByNameAndByIdAndFoundByPath) {
    ASSERT_NE(main, nullptr);
    // The address is the package's id followed directly by the item's id, "tpkg0001" and "m1". The
    // form with names puts a slash between package and item instead.
    EXPECT_EQ(UIPackage::GetItemURL("T", "Main"), "ui://tpkg0001m1");
    EXPECT_NE(UIPackage::CreateObjectFromURL("ui://tpkg0001b1"), nullptr);
    EXPECT_NE(UIPackage::CreateObjectFromURL("ui://T/Box"), nullptr);
    EXPECT_EQ(UIPackage::CreateObjectFromURL("ui://T/Nope"), nullptr);
    // Each dot steps from a component into a child. A missing name gives null, and so does a step
    // into something that cannot have children.
    auto* label = main->GetChildByPath("box.label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->kind(), ObjectKind::Text);
    EXPECT_EQ(main->GetChildByPath("box.nope"), nullptr);
    EXPECT_EQ(main->GetChildByPath("bg.label"), nullptr);  // an image has no children
}

// The box is geared to page index 1, which is "b", so it starts off the stage while the controller
// is on page 0.
TEST_F(GuiFixture, ControllerPagesShowGearedChildrenAndTellTheHandler) {
    Controller* c = main->GetController("c");
    ASSERT_NE(c, nullptr);
    GObject* box = main->GetChild("box");
    EXPECT_FALSE(box->onStage());
    int changes = 0;
    c->onChanged = [&](Controller&) { ++changes; };
    c->SetSelectedPage("b");
    EXPECT_TRUE(box->onStage());
    c->SetSelectedIndex(5);  // out of range: nothing
    c->SetSelectedIndex(0);
    EXPECT_FALSE(box->onStage());
    // Two real changes, to "b" and back to index 0. The request for page 5 neither moved the
    // controller nor called the handler.
    EXPECT_EQ(changes, 2);
}

// The button covers x 100 to 400 and y 100 to 220, so (150, 150) and (160, 160) are inside it and
// (900, 900) is not. The count stays at 1 after the first pair, so any false click shows at once.
TEST_F(GuiFixture, ClickNeedsPressAndReleaseInsideAndNoCancel) {
    GObject* btn = main->GetChild("btn");
    int clicks = 0;
    btn->onClick = [&](GObject&) { ++clicks; };
    using T = Host::WindowEventType;
    Pointer(T::PointerDown, 150, 150), Pointer(T::PointerUp, 160, 160);
    EXPECT_EQ(clicks, 1);
    Pointer(T::PointerDown, 150, 150), Pointer(T::PointerUp, 900, 900);  // released outside
    EXPECT_EQ(clicks, 1);
    // Cancelling forgets the press, so a release at the very same point no longer completes a
    // click.
    Pointer(T::PointerDown, 150, 150), GRoot::inst().CancelPointers(), Pointer(T::PointerUp, 150, 150);
    EXPECT_EQ(clicks, 1);
    Pointer(T::PointerDown, 900, 900), Pointer(T::PointerUp, 150, 150);  // pressed elsewhere
    EXPECT_EQ(clicks, 1);
}

TEST_F(GuiFixture, HitTestRespectsOrderVisibilityAndTouchable) {
    GObject* btn = main->GetChild("btn");
    EXPECT_EQ(GRoot::inst().HitTest({150, 150}), btn);
    btn->touchable = false;
    // The point falls through to the full-size background behind the button. An untouchable or
    // hidden widget does not block what lies below it.
    EXPECT_EQ(GRoot::inst().HitTest({150, 150}), main->GetChild("bg"));
    btn->touchable = true, btn->visible = false;
    EXPECT_EQ(GRoot::inst().HitTest({150, 150}), main->GetChild("bg"));
    btn->visible = true;
    // A second view added later is on top.
    GObject* top = UIPackage::CreateObject("T", "Main");
    GRoot::inst().AddChild(*top);
    EXPECT_EQ(GRoot::inst().HitTest({150, 150}), top->asComponent()->GetChild("btn"));
    // This call takes window coordinates with y from the bottom, unlike HitTest above, hence the
    // subtraction.
    EXPECT_TRUE(GRoot::inst().IsPointerOverUI(150, 1920 - 150));
}

TEST_F(GuiFixture, ListScrollsByDragAndClipsItsItems) {
    auto* list = static_cast<GList*>(main->GetChild("list"));
    int rendered = 0;
    // Has to be set before SetNumItems, which is what calls it, once for each of the ten items.
    list->itemRenderer = [&](int, GObject&) { ++rendered; };
    list->SetNumItems(10);
    EXPECT_EQ(rendered, 10);
    EXPECT_FLOAT_EQ(list->contentHeight(), 1000);
    using T = Host::WindowEventType;
    // The finger moves up by 1250 - 1100 = 150, and the content follows it by the same distance.
    Pointer(T::PointerDown, 100, 1250), Pointer(T::PointerMove, 100, 1100), Pointer(T::PointerUp, 100, 1100);
    EXPECT_FLOAT_EQ(list->scrollPos(), 150);
    list->SetScrollPos(1e30f);
    // The limit is content less view: ten items of 100 make 1000, the list shows 300, so 700 is
    // the furthest position. An absurdly large request ends there too.
    EXPECT_FLOAT_EQ(list->scrollPos(), 700);
    // Fills the draw list without a device, so the vertices can be examined directly.
    GRoot::inst().Collect();
    int itemVertices = 0;
    for (const Batch& b : GRoot::inst().drawList().batches())
        for (const Host::Vertex& v : b.vertices)
            if (v.color.r == 255 && v.color.g == 0) {
                // Full red without green marks the list items; the background is dark grey and the
                // button white. Counting them keeps the bounds checks from passing merely because
                // no item was drawn.
                ++itemVertices;
                EXPECT_GE(v.pos.y, 999.99f);  // cut to the list's box
                EXPECT_LE(v.pos.y, 1300.01f);
            }
    EXPECT_GT(itemVertices, 0);
}

TEST_F(GuiFixture, GlobalToLocalFollowsTheWindowSize) {
    // The width allows 540 / 1080 = 0.5 and the height 1200 / 1920 = 0.625. The smaller one is
    // used, which leaves the spare height as bars.
    GRoot::inst().SetWindowSize(540, 1200);  // scale 0.5 by height 960, 120 pixels above and below
    const Vec2 r = GRoot::inst().WindowToRoot({270, 120 + 50});
    EXPECT_FLOAT_EQ(r.x, 540);
    EXPECT_FLOAT_EQ(r.y, 100);
    GObject* btn = main->GetChild("btn");
    // The root point (540, 100) less the button's corner (100, 100) gives (440, 0).
    const Vec2 local = btn->GlobalToLocal(r);
    EXPECT_FLOAT_EQ(local.x, 440);
    EXPECT_FLOAT_EQ(local.y, 0);
}

TEST_F(GuiFixture, OneDrawPerTextureOnTheNullDevice) {
    Host::NullDevice device(1080, 1920);
    device.SetRecording(true);
    GRoot::inst().Render(device);
    int draws = 0;
    // Adds 1 for each draw call, as the comparison converts to an integer. The background and
    // button share one texture and the title needs the other; the box is off stage and the list is
    // empty.
    for (const auto& c : device.calls()) draws += c.kind == Host::DeviceCall::Kind::Draw;
    EXPECT_EQ(draws, 2);  // the atlas and the glyph atlas
}

TEST(GuiPackageTest, BadDescriptionsAreRefused) {
    // Ends inside the open components array, so each body below supplies one component and then
    // the closing brackets. The intact part is the same for all cases, which leaves the body as
    // the cause of a refusal.
    const std::string head = R"({"name":"B","sprites":{"s":{"rect":[0,0,4,4]}},"components":[)";
    const std::pair<const char*, const char*> cases[] = {
        {"not json", "{"},
        {"missing sprite", R"({"name":"M","children":[{"type":"image","name":"a","sprite":"zz"}]}]})"},
        {"child twice", R"({"name":"M","children":[{"type":"image","name":"a"},{"type":"image","name":"a"}]}]})"},
        {"huge size", R"({"name":"M","children":[{"type":"image","name":"a","size":[1e30,1]}]}]})"},
        {"self nesting", R"({"name":"M","children":[{"type":"component","name":"a","src":"M"}]}]})"},
        {"nameless controller", R"({"name":"M","controllers":[{"pages":["a"]}]}]})"},
        {"controller page not a number", R"({"name":"M","controllers":[{"name":"c","pages":["a"],"selected":"x"}]}]})"},
        {"flag not a boolean", R"({"name":"M","children":[{"type":"image","name":"a","visible":"yes"}]}]})"},
        {"text not a text", R"({"name":"M","children":[{"type":"text","name":"a","text":7}]}]})"},
    };
    for (const auto& [what, body] : cases) {
        std::string error;
        EXPECT_EQ(UIPackage::Parse(head + body, WhiteAtlas(), false, &error), nullptr) << what;
        // A refusal must also say why: the text is written through the pointer handed to Parse.
        EXPECT_FALSE(error.empty()) << what;
    }
    // A chain of thirteen components, C0 holding C1 and so on to C12. Each source exists and none
    // leads back, so this is not the self-nesting case again. The null error pointer shows that a
    // caller may decline the message.
    std::string deep = R"({"name":"B","components":[)";
    for (int i = 0; i < 12; ++i)
        deep += R"({"name":"C)" + std::to_string(i) + R"(","children":[{"type":"component","name":"x","src":"C)" +
                std::to_string(i + 1) + R"("}]},)";
    deep += R"({"name":"C12"}]})";
    EXPECT_EQ(UIPackage::Parse(deep, nullptr, false, nullptr), nullptr);
}

TEST(GuiTextTest, InvalidUtf8AndLongTextsAreHandled) {
    std::u32string out;
    EXPECT_FALSE(DecodeUtf8("a\xff\xc0\x80", out));
    // Each of the three bad bytes becomes its own U+FFFD, and the valid letter before them is
    // kept. The result is usable even though the function returns false.
    EXPECT_EQ(out, (std::u32string{U'a', 0xFFFD, 0xFFFD, 0xFFFD}));
    out.clear();
    EXPECT_TRUE(DecodeUtf8("\xe4\xb8\xad", out));
    EXPECT_EQ(out, std::u32string{U'中'});
    ASSERT_TRUE(Font::Instance().loaded());
    const auto quads =
        Font::Instance().Layout(std::string(100000, 'a'), 12, 1000, 1000, AlignType::Left, VertAlignType::Top, true);
    // The text is cut at the limit instead of being refused, so 100000 letters yield exactly that
    // many quads.
    EXPECT_EQ(quads.size(), kMaxTextCodepoints);
}

// Pixels through EGL: a button's title inside its box, a bar at 50%, and each screen package.
TEST_F(GuiFixture, ButtonTitleAndHalfProgressDrawUnderGl) {
    std::unique_ptr<Host::Device> device;
    try {
        device = Host::Device::CreateForRun(true, 1080, 1920);
    } catch (const std::exception& e) {
        GTEST_SKIP() << e.what();
    }
    device->Clear({0, 0, 0, 1});
    GRoot::inst().Render(*device);
    Host::Screenshot::Capture(*device, (Testing::OutputFolder() / "button.png").string());
    // The button is white (300x120 at 100,100 from the top); its title is white too, so look at
    // the row of the title against a dark button.
    auto* btn = static_cast<GButton*>(main->GetChild("btn"));
    btn->SetEnabled(false);  // grey background, white title
    device->Clear({0, 0, 0, 1});
    GRoot::inst().Render(*device);
    // The button's lower edge is 100 + 120 = 220 from the top, which is row 1920 - 220 counted
    // from the bottom, where the rectangle starts.
    const auto px = device->ReadPixels({100, 1920 - 220, 300, 120});
    int bright = 0, outside = 0;
    for (const auto& p : px) bright += p.r > 220;
    // A strip of the dark background to the right of the button, at the same height. A title
    // running out of its box would leave bright pixels here.
    for (const auto& p : device->ReadPixels({420, 1920 - 220, 200, 120})) outside += p.r > 220;
    EXPECT_GT(bright, 200);  // the glyphs of "OK"
    EXPECT_EQ(outside, 0);
}

TEST(GuiScreensTest, EachScreenPackageRendersUnderGl) {
    std::unique_ptr<Host::Device> device;
    try {
        device = Host::Device::CreateForRun(true, 1080, 1920);
    } catch (const std::exception& e) {
        GTEST_SKIP() << e.what();
    }
    const std::string data = Host::CommandLine::DefaultPackagedPath();
    // Has to be set before the package below is added by its plain name rather than from a bundle.
    UIPackage::builtinRoot = data + "/Resources";
    GRoot::inst().Reset();
    for (const char* name : {"Login", "Lobby", "Battle", "BattleEnd", "Reconnect", "Public"}) {
        std::string lower = name;
        // The cast to unsigned char matters because tolower is undefined for negative values,
        // which a plain char may hold.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto bundle = Host::AssetBundle::LoadFromFile(data + "/android/ui/uipanel/" + lower + ".ui");
        ASSERT_NE(bundle, nullptr) << name;
        ASSERT_NE(UIPackage::AddPackage(*bundle), nullptr) << name;
    }
    ASSERT_NE(UIPackage::AddPackage(std::string("UI/LoadingResource")), nullptr);
    for (auto [pkg, comp] : {std::pair{"LoadingResource", "Main"},
                             {"Login", "Main"},
                             {"Lobby", "Main"},
                             {"Battle", "Main"},
                             {"BattleEnd", "Main"},
                             {"Reconnect", "Main"},
                             {"Public", "ModalWait"}}) {
        GObject* view = UIPackage::CreateObject(pkg, comp);
        ASSERT_NE(view, nullptr) << pkg;
        GRoot::inst().AddChild(*view);
        if (std::string(pkg) == "LoadingResource") {
            auto* bar = static_cast<GProgressBar*>(view->asComponent()->GetChild("progressBar"));
            bar->SetValue(50);
        }
        device->Clear({0, 0, 0, 1});
        GRoot::inst().Render(*device);
        Host::Screenshot::Capture(*device, (Testing::OutputFolder() / (std::string(pkg) + ".png")).string());
        if (std::string(pkg) == "LoadingResource") {
            // The bar (140..940 at 1480..1528 from the top) is filled to its middle.
            const auto left = device->ReadPixels({300, 1920 - 1504, 1, 1}).at(0);
            const auto right = device->ReadPixels({800, 1920 - 1504, 1, 1}).at(0);
            EXPECT_GT(left.r, 200);
            EXPECT_LT(right.r, 100);
        }
        // Removes the view before the next one is made, so each screenshot shows a single screen.
        view->Dispose();
    }
    GRoot::inst().Reset();
    UIPackage::RemoveAllPackages();
}

}  // namespace

// A scene object hosted by a graph follows it in window pixels and draws after the widgets, only
// while the graph is shown.
TEST_F(GuiFixture, AGraphPlacesItsHostedObjectAndDrawsItAboveTheWidgetsWhileShown) {
    Host::NullDevice device(540, 960);  // half the design size
    auto& made = Objects::Adopt(std::make_unique<GGraph>());
    auto* graph = static_cast<GGraph*>(&made);
    graph->SetXY(200, 400), graph->SetSize(100, 100);
    auto& holder = Objects::Adopt(std::make_unique<GComponent>());
    // Offset and scale on the parent make the expected numbers depend on the whole chain of
    // parents, not on the graph's own position alone.
    holder.SetXY(100, 0), holder.scaleX = holder.scaleY = 2.0f;
    holder.asComponent()->AddChild(*graph);
    main->AddChild(holder);

    Host::GameObject* fx = Host::GameObject::Create("fx");
    Host::GameObject* child = Host::GameObject::Create("spark");
    child->transform()->SetParent(fx->transform(), false);
    child->transform()->SetLocalPosition({10, -20, 0});  // the graph's point (10, 20)
    auto* sprite = child->AddComponent<Host::SpriteRenderer>();
    sprite->sprite = WhiteAtlas();
    graph->SetNativeObject(std::make_unique<GoWrapper>("fx", fx));
    // The layer was set on the wrapped object's child as well, not just on the object handed to
    // the wrapper.
    EXPECT_EQ(child->layer(), kUILayer);

    device.SetRecording(true);
    GRoot::inst().Render(device);
    // The graph's top left is root (100 + 2 * 200, 2 * 400) = (500, 800): pixels (250, 960 - 400).
    EXPECT_FLOAT_EQ(fx->transform()->position().x, 250);
    EXPECT_FLOAT_EQ(fx->transform()->position().y, 560);
    EXPECT_FLOAT_EQ(fx->transform()->localScale().x, 1.0f);  // 0.5 pixels per unit times 2
    const auto& calls = device.calls();
    // Searches backwards, so the result is the final draw of the frame. If the widgets came after
    // the sprite, the shader name below would not match.
    const auto last = std::find_if(calls.rbegin(), calls.rend(),
                                   [](const Host::DeviceCall& c) { return c.kind == Host::DeviceCall::Kind::Draw; });
    ASSERT_NE(last, calls.rend());
    EXPECT_EQ(last->shader, "Host/Unlit");  // the sprite, after the UI's batches
    ASSERT_FALSE(last->matrices.empty());
    // Where the sprite's centre lands: root (500 + 2 * 10, 800 + 2 * 20) = pixels (260, 960 - 420).
    const auto vp = std::find_if(last, calls.rend(), [](const Host::DeviceCall& c) {
        return c.kind == Host::DeviceCall::Kind::SetViewProjection;
    });
    ASSERT_NE(vp, calls.rend());
    const Host::Vector3 ndc = (vp->viewProjection * last->matrices[0]).MultiplyPoint({0, 0, 0});
    // Turns the range -1 to 1 into pixels by half the target's size, 540 / 2 = 270 here and 960 /
    // 2 = 480 for y.
    EXPECT_NEAR((ndc.x + 1) * 270, 260, 0.01);
    EXPECT_NEAR((ndc.y + 1) * 480, 540, 0.01);

    // Clears the record first, so the count covers one fresh frame. The widgets use another
    // shader, which makes the name enough to pick out the sprite.
    auto sprites = [&] {
        device.ClearCalls();
        GRoot::inst().Render(device);
        return std::count_if(device.calls().begin(), device.calls().end(),
                             [](const Host::DeviceCall& c) { return c.shader == "Host/Unlit"; });
    };
    EXPECT_EQ(sprites(), 1);
    graph->visible = false;
    EXPECT_EQ(sprites(), 0);
    graph->visible = true, main->GetController("c")->SetSelectedIndex(1);
    holder.gearController = "c", holder.gearPages = {0};
    // The gear was written straight into the fields after the page had changed, so the controllers
    // must be applied again for it to take effect.
    main->ApplyControllers();
    EXPECT_EQ(sprites(), 0);  // its parent is on another page
    main->GetController("c")->SetSelectedIndex(0);
    EXPECT_EQ(sprites(), 1);
    child->SetActive(false);
    EXPECT_EQ(sprites(), 0);  // the owner stopped it
    child->SetActive(true);
    Host::GameObject::Destroy(fx);
    // Destroy is followed by this step before the wrapper is examined. Afterwards the wrapper's
    // target must be null, so rendering the graph again finds nothing to draw and does not touch
    // the dead object.
    Host::Scene::Current().RetireDestroyed();
    EXPECT_EQ(graph->wrapper()->wrapTarget(), nullptr);
    EXPECT_EQ(sprites(), 0);
}
