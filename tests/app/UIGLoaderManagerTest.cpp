/*
 * Checks how image urls turn into bundle reads and which textures stay in memory afterwards. The
 * fixture writes small bundles into the packaged folder, the tests request them by url, and a
 * recording target gathers what is delivered. Requests are counted per bundle path, and those
 * counts decide which textures a full cache keeps, so the number and order of loads in a test
 * matter.
 */
#include "app/UIGLoaderManager.h"

#include "AssetBundleFixture.h"
#include "app/SDKManager.h"
#include "host/Screenshot.h"

#include <gtest/gtest.h>

namespace {

class RecordingLoader : public Engine::UIGLoaderTarget {
public:
    bool isDisposed() const override { return disposed; }
    void SetAutoSize(bool value) override { autoSize = value; }
    // A failed load arrives as a null texture and is stored too, so the size of results counts
    // deliveries, not successes.
    void OnTextureLoaded(std::shared_ptr<Host::Texture2D> texture) override { results.push_back(std::move(texture)); }
    bool disposed = false;
    bool autoSize = false;
    std::vector<std::shared_ptr<Host::Texture2D>> results;
};

class UIGLoaderManagerTest : public Testing::AssetBundleFixture {
protected:
    UIGLoaderManagerTest() {
        sdk.Init();
        manager.Init();
    }
    // "android/res/{path}" holding one 1x1 texture named `name`.
    void Image(const std::string& path, const std::string& name, Host::Color32 colour) {
        Host::BundleWriter w;
        w.Add(name, Host::AssetType::Texture, Host::Screenshot::EncodePng(1, 1, {colour}));
        WriteFile(packaged / "android/res" / path, w.Finish());
    }
    Engine::SDKManager sdk;
    Engine::UIGLoaderManager manager;
    RecordingLoader loader;
};

TEST_F(UIGLoaderManagerTest, NamesMapToTheirBundleAndTextureAndAreReadEachTime) {
    Image("icon/hero/h1001.bin", "h1001", {10, 20, 30, 255});
    // Only the last dot starts the extension: "a.b/c.d.png" reads "a.b/c.d.bin" and looks for the
    // texture "c.d". In the other url the folders are lowercased, so "Icon/Hero" is found under
    // "icon/hero".
    Image("a.b/c.d.bin", "c.d", {1, 2, 3, 255});
    manager.SyncLoadUIRes(&loader, "Icon/Hero/h1001.png", false, false, false);
    manager.SyncLoadUIRes(&loader, "a.b/c.d.png", true, true, false);
    manager.SyncLoadUIRes(&loader, "Icon/Hero/missing.png", false, false, false);
    ASSERT_EQ(loader.results.size(), 3u);
    ASSERT_TRUE(loader.results[0]);
    EXPECT_EQ(loader.results[0]->GetPixel32(0, 0), Host::Color32(10, 20, 30, 255));
    ASSERT_TRUE(loader.results[1]);
    EXPECT_EQ(loader.results[1]->filterMode, Host::FilterMode::Point);
    // Still true after the later failed load, which passed false for its flags, so that load did
    // not reset it.
    EXPECT_TRUE(loader.autoSize);
    EXPECT_FALSE(loader.results[2]);
    EXPECT_EQ(manager.HitCount("android/res/icon/hero/h1001.bin"), 1);
    EXPECT_EQ(manager.CacheSize(), 0u);  // nothing saved: the next load reads the file again

    RecordingLoader disposed;
    disposed.disposed = true;
    // A disposed target is given nothing, and a null target must be tolerated.
    manager.SyncLoadUIRes(&disposed, "Icon/Hero/h1001.png", false, false, true);
    manager.SyncLoadUIRes(nullptr, "Icon/Hero/h1001.png", false, false, true);
    EXPECT_TRUE(disposed.results.empty());
}

TEST_F(UIGLoaderManagerTest, AFullCacheKeepsEntriesAskedForAtLeastAsOften) {
    manager.nResCacheLimit = 2;
    Image("a.bin", "a", {1, 0, 0, 255});
    Image("b.bin", "b", {2, 0, 0, 255});
    Image("c.bin", "c", {3, 0, 0, 255});
    manager.SyncLoadUIRes(&loader, "a.png", false, false, true);
    manager.SyncLoadUIRes(&loader, "b.png", false, false, true);
    // A tie does not evict, so c stays out, but its request is still counted.
    manager.SyncLoadUIRes(&loader, "c.png", false, false, true);  // 1 hit: a and b have 1 each
    EXPECT_TRUE(manager.IsCached("android/res/a.bin"));
    EXPECT_TRUE(manager.IsCached("android/res/b.bin"));
    EXPECT_FALSE(manager.IsCached("android/res/c.bin"));
    // The refused load counted, so c now has 2 against 1 for a and b, enough to evict one of them.
    manager.SyncLoadUIRes(&loader, "c.png", false, false, true);  // 2 hits: takes a's place
    EXPECT_FALSE(manager.IsCached("android/res/a.bin"));
    EXPECT_TRUE(manager.IsCached("android/res/c.bin"));

    // A cached texture is served without its file.
    std::filesystem::remove(packaged / "android/res/c.bin");
    // The file is gone, so a red value of 3 can only come from the cache, even though this call
    // does not ask for saving.
    manager.SyncLoadUIRes(&loader, "c.png", false, false, false);
    ASSERT_TRUE(loader.results.back());
    EXPECT_EQ(loader.results.back()->GetPixel32(0, 0).r, 3);
    // Dispose drops the counts along with the textures.
    manager.Dispose();
    EXPECT_EQ(manager.CacheSize(), 0u);
    EXPECT_EQ(manager.HitCount("android/res/c.bin"), 0);
}

}  // namespace
