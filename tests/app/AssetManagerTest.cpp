/*
 * Checks how asset bundles are counted, shared and released, by running the real managers over
 * small bundle files that the tests write themselves. A test writes its bundles and manifest first
 * and only then creates the manager. Reference counts sit in the bundle cache, which the managers
 * of both folders share and the fixture resets around each test. A load that finds its bundle
 * cached is answered inside the call, while other asynchronous work moves on only as the test
 * steps frames.
 */
#include "app/AssetManager.h"

#include "AssetBundleFixture.h"
#include "common/LogCapture.h"
#include "host/AssetBundle.h"

#include <gtest/gtest.h>

namespace {

using Testing::AssetBundleFixture;

class AssetManagerTest : public AssetBundleFixture {
protected:
    // Each call builds a new resource manager in place of the previous one, so a test calls this
    // once, after writing its files, and keeps the reference.
    Engine::AssetManager& Model() { return *Resources().modelAssetManager(); }
};

TEST_F(AssetManagerTest, ACachedLoadNeverReopensItsFileAndCountsOneMore) {
    Bundle("a.bin", {"x"});
    Manifest({{"a.bin", {}}});
    Engine::AssetManager& model = Model();
    auto first = model.LoadAssetBundle("a.bin");
    ASSERT_TRUE(first);
    // Taken after the first load, so any later difference means that a cached load opened the file
    // again.
    const auto opened = Host::AssetBundle::filesOpened();
    EXPECT_EQ(model.LoadAssetBundle("a.bin"), first);
    bool called = false;
    model.LoadAssetBundleAsyn("a.bin", [&](const std::shared_ptr<Engine::AssetBundleInfo>& info, const std::any&) {
        called = info == first;
    });
    // No frame has been stepped since the request, so the callback must have run inside the call.
    EXPECT_TRUE(called);
    EXPECT_EQ(Host::AssetBundle::filesOpened(), opened);
    // Two synchronous loads and one asynchronous load hold one reference each, so the three
    // unloads below go from 3 to 0.
    EXPECT_EQ(first->ReferencedCount(), 3);
    model.UnloadAssetBundle("a.bin");
    model.UnloadAssetBundle("a.bin");
    model.UnloadAssetBundle("a.bin");
    EXPECT_FALSE(Engine::AssetBundleCache::GetBundleCache("a.bin"));
    // The test's own pointer keeps the info object alive after it leaves the cache, which lets it
    // see that the bundle inside was let go.
    EXPECT_FALSE(first->assetBundle);
}

TEST_F(AssetManagerTest, DoNotReleaseKeepsABundleAtZeroAndSharedNamesShareOneEntry) {
    Bundle("shared.bin", {"x"}, "model");
    // The two files share a name but not their content, so looking for "x" below tells which of
    // them was opened.
    Bundle("shared.bin", {"y"}, "ui");
    Manifest({{"shared.bin", {}}}, "model");
    Manifest({{"shared.bin", {}}}, "ui");
    Engine::ResourceManager& rm = Resources();
    auto fromModel = rm.modelAssetManager()->LoadAssetBundle("shared.bin");
    auto fromUi = rm.uiAssetManager()->LoadAssetBundle("shared.bin");
    ASSERT_TRUE(fromModel);
    EXPECT_EQ(fromUi, fromModel);  // the UI folder's file is never opened
    EXPECT_TRUE(fromUi->assetBundle->Contains("x"));
    EXPECT_EQ(Engine::AssetBundleCache::BundleCount(), 1u);

    // The mark sits on the shared entry, so it holds for both managers: the unloads take the count
    // from 2 to 0, yet the entry and its bundle stay.
    fromModel->bDoNotRelease = true;
    rm.modelAssetManager()->UnloadAssetBundle("shared.bin");
    rm.uiAssetManager()->UnloadAssetBundle("shared.bin");
    EXPECT_EQ(fromModel->ReferencedCount(), 0);
    EXPECT_TRUE(fromModel->assetBundle);
    EXPECT_EQ(Engine::AssetBundleCache::GetBundleCache("shared.bin"), fromModel);
}

TEST_F(AssetManagerTest, AFailedAsyncLoadCallsBackAfterItsDependencies) {
    Bundle("dep.bin", {"d"});
    // The dependency appears only in the list of the broken bundle and has no entry of its own.
    Manifest({{"broken.bin", {"dep.bin"}}});
    // A file of that name exists but holds no complete bundle, so the load fails although the file
    // can be found.
    WriteFile(packaged / "android/model/broken.bin", "QAB1 but nothing else");
    Engine::AssetManager& model = Model();
    Testing::LogCapture log;
    int calls = 0;
    bool depWasIn = false;
    model.LoadAssetBundleAsyn("broken.bin", [&](const std::shared_ptr<Engine::AssetBundleInfo>& info, const std::any&) {
        ++calls;
        EXPECT_FALSE(info);
        // Read inside the callback because the order is what matters: the dependency must already
        // be held when the failure is reported. A check after the wait could not show that.
        depWasIn = Refs("dep.bin") == 1;
    });
    ASSERT_TRUE(FramesUntil([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(depWasIn);
    EXPECT_TRUE(log.Has(Host::LogType::Error, "AssetBundleName file not exist:"));
    EXPECT_TRUE(log.Has(Host::LogType::Error, "AssetBundle: "));
}

TEST_F(AssetManagerTest, ConcurrentLoadsOpenEachFileOnceAndCompleteEveryRequest) {
    Bundle("common.bin", {"c"});
    Bundle("a.bin", {"a"});
    Bundle("b.bin", {"b"});
    Manifest({{"a.bin", {"common.bin"}}, {"b.bin", {"common.bin"}}, {"common.bin", {}}});
    Engine::AssetManager& model = Model();
    const auto opened = Host::AssetBundle::filesOpened();
    std::vector<std::string> done;
    auto record = [&](const std::shared_ptr<Engine::AssetBundleInfo>& info, const std::any& p) {
        done.push_back(std::any_cast<std::string>(p) + (info ? "" : " failed"));
    };
    // The payload is a std::string because the callback casts it to exactly that type; a bare
    // literal would be stored as a char pointer and the cast would throw.
    model.LoadAssetBundleAsyn("a.bin", record, std::string("a1"));
    model.LoadAssetBundleAsyn("b.bin", record, std::string("b"));
    // Asked for before any frame has run, so this request meets the first load of the same bundle
    // still under way and must share its file.
    model.LoadAssetBundleAsyn("a.bin", record, std::string("a2"));
    ASSERT_TRUE(FramesUntil([&] { return done.size() == 3; }));
    EXPECT_EQ(Host::AssetBundle::filesOpened(), opened + 3);  // a, b and common once each
    // Each request holds the dependency once, the second one for a.bin included: a1, b and a2 make
    // 3, though the file was opened once.
    EXPECT_EQ(Refs("common.bin"), 3);
    EXPECT_EQ(Refs("a.bin"), 2);
    EXPECT_EQ(Refs("b.bin"), 1);
    EXPECT_EQ(model.loadsInFlight(), 0u);
    EXPECT_EQ(model.bundleLoadsInProgress(), 0);
}

TEST_F(AssetManagerTest, ABundleLoadedTwiceKeepsItsDependenciesUntilItsLastUnload) {
    Bundle("dep.bin", {"d"});
    Bundle("top.bin", {"t"});
    Manifest({{"top.bin", {"dep.bin"}}, {"dep.bin", {}}});
    Engine::AssetManager& model = Model();
    ASSERT_TRUE(model.LoadAssetBundle("top.bin"));
    ASSERT_TRUE(model.LoadAssetBundle("top.bin"));
    // Every load of the top bundle takes its dependency again, and every unload gives one back, so
    // both counts go 2, 1, 0 together.
    EXPECT_EQ(Refs("dep.bin"), 2);
    model.UnloadAssetBundle("top.bin");
    EXPECT_EQ(Refs("top.bin"), 1);
    EXPECT_EQ(Refs("dep.bin"), 1);  // still held by the second load
    model.UnloadAssetBundle("top.bin");
    EXPECT_FALSE(Engine::AssetBundleCache::GetBundleCache("top.bin"));
    EXPECT_FALSE(Engine::AssetBundleCache::GetBundleCache("dep.bin"));
}

TEST_F(AssetManagerTest, AnAsyncLoadOfACachedBundleRetainsItsDependenciesToo) {
    Bundle("dep.bin", {"d"});
    Bundle("top.bin", {"t"});
    Manifest({{"top.bin", {"dep.bin"}}, {"dep.bin", {}}});
    Engine::AssetManager& model = Model();
    int calls = 0;
    // Only a successful load is counted, so a failed one would leave the total short.
    auto count = [&](const std::shared_ptr<Engine::AssetBundleInfo>& info, const std::any&) { calls += info ? 1 : 0; };
    model.LoadAssetBundleAsyn("top.bin", count);
    // The first load has to finish here; otherwise the second would join a load in progress
    // instead of finding a cached bundle.
    ASSERT_TRUE(FramesUntil([&] { return calls == 1; }));
    model.LoadAssetBundleAsyn("top.bin", count);  // cached: answered at once
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Refs("top.bin"), 2);
    EXPECT_EQ(Refs("dep.bin"), 2);
    model.UnloadAssetBundle("top.bin");
    EXPECT_EQ(Refs("top.bin"), 1);
    EXPECT_EQ(Refs("dep.bin"), 1);  // still held by the second load
    model.UnloadAssetBundle("top.bin");
    EXPECT_FALSE(Engine::AssetBundleCache::GetBundleCache("top.bin"));
    EXPECT_FALSE(Engine::AssetBundleCache::GetBundleCache("dep.bin"));
}

TEST_F(AssetManagerTest, AssetLoadsCallBackInALaterFrameAndAnEmptyNameGivesNoObject) {
    Bundle("a.bin", {"x"});
    Manifest({{"a.bin", {}}});
    Engine::AssetManager& model = Model();
    auto info = model.LoadAssetBundle("a.bin");
    std::vector<std::pair<std::string, bool>> got;
    auto record = [&](const std::shared_ptr<Engine::AssetBundleInfo>&, const std::string& name,
                      const std::shared_ptr<Host::Asset>& asset, const std::any&) { got.emplace_back(name, !!asset); };
    model.LoadAssetBundleNameAsyn(info, "", record);
    model.LoadAssetBundleNameAsyn(info, "x", record);
    model.LoadAssetBundleNameAsyn(info, "missing", record);
    // Even the empty name, which needs no lookup, is not answered inside the call.
    EXPECT_TRUE(got.empty());
    Frame();
    // One frame answers all three requests in the order they were made; a name that is not in the
    // bundle gives a null asset, just as the empty one does.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, bool>>{{"", false}, {"x", true}, {"missing", false}}));
}

TEST_F(AssetManagerTest, TheReleaseMarkClearsBeforeTheCallbackAndWhenStoppedEarly) {
    Manifest({});
    Engine::ResourceManager& rm = Resources();
    std::vector<float> progress;
    bool restarted = false;
    rm.UnloadUnused([&](float p) {
        progress.push_back(p);
        // A release asked for from the callback starts anew.
        if (p == 1.0f && !restarted) {
            restarted = true;
            // The mark must already be down when 1.0 is reported, so that the callback may ask for
            // another release.
            EXPECT_FALSE(Engine::AssetManager::IsUnloadingUnused());
        }
    });
    EXPECT_TRUE(Engine::AssetManager::IsUnloadingUnused());
    std::vector<float> second;
    rm.UnloadUnused([&](float p) { second.push_back(p); });
    // A request made during a release gets 0 and 1 inside the call, with no frame stepped.
    EXPECT_EQ(second, (std::vector<float>{0.0f, 1.0f}));  // one release at a time
    ASSERT_TRUE(FramesUntil([&] { return progress.size() == 2; }, 50));
    EXPECT_FALSE(Engine::AssetManager::IsUnloadingUnused());

    rm.UnloadUnused(nullptr);
    EXPECT_TRUE(Engine::AssetManager::IsUnloadingUnused());
    rm.Cleanup(false);  // stops every routine of the host
    // The stopped routine can no longer clear the mark itself. If it stayed set, later requests
    // would be answered like the second one above, without releasing anything.
    EXPECT_FALSE(Engine::AssetManager::IsUnloadingUnused());
}

}  // namespace
