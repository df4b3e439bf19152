#include "app/UIGLoader.h"

#include "AssetBundleFixture.h"
#include "app/SDKManager.h"
#include "common/LogCapture.h"
#include "gui/GRoot.h"
#include "gui/UIPackage.h"
#include "host/Screenshot.h"

#include <gtest/gtest.h>

namespace {

// A panel with a loader showing an outside image and a loader showing a package sprite.
const char* kPackage = R"({"name":"L","id":"lpkg0001","sprites":{"white":{"rect":[0,0,8,8]}},
 "components":[{"name":"Main","id":"m1","size":[400,400],"children":[
   {"type":"loader","name":"portrait","xy":[0,0],"size":[100,100],"url":"Icon/Hero/h1001.png"},
   {"type":"loader","name":"inner","xy":[100,0],"size":[100,100],"url":"ui://L/white"}]}]})";

class UIGLoaderTest : public Testing::AssetBundleFixture {
protected:
    UIGLoaderTest() {
        sdk.Init();
        manager.Init();
        UI::UIGLoader::Register();
        Gui::UIPackage::RemoveAllPackages();
        Host::BundleWriter w;
        w.Add("h1001", Host::AssetType::Texture, Host::Screenshot::EncodePng(1, 1, {{10, 20, 30, 255}}));
        WriteFile(packaged / "android/res/icon/hero/h1001.bin", w.Finish());
        auto atlas = std::make_shared<Host::Texture2D>(16, 16);
        EXPECT_NE(Gui::UIPackage::AddPackage(kPackage, atlas), nullptr);
    }
    ~UIGLoaderTest() override {
        Gui::GRoot::inst().Reset();
        Gui::UIPackage::RemoveAllPackages();
        Gui::GLoader::SetLoaderExtension(nullptr);
    }
    Gui::GLoader* Loader(Gui::GObject* view, const char* name) {
        Gui::GObject* o = view ? view->asComponent()->GetChild(name) : nullptr;
        return o && o->kind() == Gui::ObjectKind::Loader ? static_cast<Gui::GLoader*>(o) : nullptr;
    }
    Engine::SDKManager sdk;
    Engine::UIGLoaderManager manager;
    Testing::LogCapture log;
};

TEST_F(UIGLoaderTest, PackageLoadersReadOutsideImagesThroughTheTextureManager) {
    Gui::GObject* view = Gui::UIPackage::CreateObject("L", "Main");
    Gui::GLoader* portrait = Loader(view, "portrait");
    ASSERT_NE(portrait, nullptr);
    EXPECT_NE(dynamic_cast<UI::UIGLoader*>(portrait), nullptr);
    ASSERT_TRUE(portrait->content().Valid());
    EXPECT_EQ(portrait->content().texture->GetPixel32(0, 0), Host::Color32(10, 20, 30, 255));
    EXPECT_EQ(manager.HitCount("android/res/icon/hero/h1001.bin"), 1);
    EXPECT_FLOAT_EQ(portrait->width(), 100);  // no automatic sizing for UI images
    // Package items still come from the package, not through the manager.
    ASSERT_NE(Loader(view, "inner"), nullptr);
    EXPECT_TRUE(Loader(view, "inner")->content().Valid());
    EXPECT_EQ(manager.CacheSize(), 0u);

    // Read from its file each time: a second loader finds the file gone and shows nothing.
    std::filesystem::remove(packaged / "android/res/icon/hero/h1001.bin");
    Gui::GLoader* again = Loader(Gui::UIPackage::CreateObject("L", "Main"), "portrait");
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->content().Valid());
    EXPECT_TRUE(log.Has(Host::LogType::Error, "LoadTexture Fail: Icon/Hero/h1001.png"));
    EXPECT_EQ(manager.HitCount("android/res/icon/hero/h1001.bin"), 2);
    EXPECT_TRUE(portrait->content().Valid());  // the first keeps what it shows
}

TEST_F(UIGLoaderTest, FailuresShowNothingAndAreLoggedWithTheUrl) {
    Gui::GLoader* portrait = Loader(Gui::UIPackage::CreateObject("L", "Main"), "portrait");
    ASSERT_NE(portrait, nullptr);
    ASSERT_TRUE(portrait->content().Valid());
    portrait->SetURL("Icon/Hero/missing.png");  // no file: the earlier image is let go
    EXPECT_FALSE(portrait->content().Valid());
    EXPECT_TRUE(log.Has(Host::LogType::Error, "LoadTexture Fail: Icon/Hero/missing.png"));

    // A bundle without the texture of that name counts as a failure too.
    Host::BundleWriter w;
    w.Add("other", Host::AssetType::Texture, Host::Screenshot::EncodePng(1, 1, {{1, 1, 1, 255}}));
    WriteFile(packaged / "android/res/icon/wrong.bin", w.Finish());
    portrait->SetURL("Icon/wrong.png");
    EXPECT_FALSE(portrait->content().Valid());
    EXPECT_TRUE(log.Has(Host::LogType::Error, "LoadTexture Fail: Icon/wrong.png"));

    auto* loader = static_cast<UI::UIGLoader*>(portrait);
    loader->OnLoadSuccess(nullptr);
    EXPECT_FALSE(portrait->content().Valid());
    EXPECT_FALSE(loader->isDisposed());
    portrait->Dispose();
    // Without a manager (before the game instance made one) the loader fails the same way.
    Engine::UIGLoaderManager::Instance = nullptr;
    Gui::GLoader* orphan = Loader(Gui::UIPackage::CreateObject("L", "Main"), "portrait");
    ASSERT_NE(orphan, nullptr);
    EXPECT_FALSE(orphan->content().Valid());
    manager.Init();
}

}  // namespace
