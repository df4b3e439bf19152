/*
 * Runs the resource manager against small bundles that each test writes to disk and lists in a
 * manifest, then steps frames until the expected completions have arrived. Requests go in by type
 * and name, share one queue entry per bundle, and answer through a recorded delegate, so the tests
 * can compare order as well as results. The later tests follow the load counts and cache entries
 * through per-frame unloads, scene cleanup and synchronous loads. The manifest has to be written
 * before the manager is fetched, and normal requests move only once common loading has ended.
 */
#include "app/ResourceManager.h"

#include "AssetBundleFixture.h"
#include "common/LogCapture.h"
#include "engine/ShaderMgr.h"
#include "host/AssetBundle.h"
#include "host/GameObject.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Engine::AssetBundleInfo;
using Engine::AssetLoader;
using Testing::AssetBundleFixture;

// Adds a completion log to the bundle fixture. Tests compare the whole list, so a missing, doubled
// or reordered completion fails them.
class ResourceManagerTest : public AssetBundleFixture {
protected:
    // A completion that records "{param}:{asset name or none}".
    Engine::LoadDelegate Record() {
        // The delegate captures the fixture, so it must not run after the test ends. The any_cast
        // throws unless param holds exactly a std::string, which is why the requests pass
        // std::string("1") and not a bare literal.
        return [this](AssetLoader& r, AssetBundleInfo* info, const std::shared_ptr<Host::Asset>& asset) {
            done.push_back(std::any_cast<std::string>(r.param) + ":" +
                           (asset  ? asset->name()
                            : info ? "bundle"
                                   : "none"));
        };
    }
    std::vector<std::string> done;
};

TEST_F(ResourceManagerTest, NamesFollowTheTypeTable) {
    using R = Engine::ResourceManager;
    // The name is lowercased and put into the pattern of its type: "Hero1001" becomes
    // character/hero1001.bin.
    EXPECT_EQ(R::GetAssetBundleName(Engine::MODEL_LOAD_TYPE_CHARACTER, "Hero1001"), "character/hero1001.bin");
    EXPECT_EQ(R::GetAssetBundleName(Engine::MODEL_LOAD_TYPE_UIEFFECT, "Fx"), "effect/ui/fx.bin");
    EXPECT_EQ(R::GetAssetBundleName(Engine::MODEL_LOAD_TYPE_CONFIG_CAMERASHAKE, "S"), "configobject/camerashake/s.bin");
    EXPECT_EQ(R::GetUIAssetBundleName(Engine::MODEL_LOAD_TYPE_UILANG, "EN"), "uilang/en.ui");
    // A type without a table entry, like the invalid type below, gives no folder: just the
    // lowercased name with .bin.
    EXPECT_EQ(R::GetAssetBundleName(77, "Odd"), "odd.bin");
    EXPECT_EQ(R::GetAssetBundleName(Engine::MODEL_LOAD_TYPE_INVALID, "X"), "x.bin");
    // Keeps what follows the last slash with its case unchanged; a name without a slash comes back
    // whole.
    EXPECT_EQ(R::GetRealAssetName("fx/hit/Spark"), "Spark");
    EXPECT_EQ(R::GetRealAssetName("Spark"), "Spark");
}

TEST_F(ResourceManagerTest, TwoRequestsBeforeALoadGiveOneLoadOneCountAndTwoCompletions) {
    Bundle("character/hero.bin", {"hero"});
    Manifest({{"character/hero.bin", {}}});
    Engine::ResourceManager& rm = Resources();
    // filesOpened is a running total across tests, so only the difference from this starting value
    // means anything.
    const auto opened = Host::AssetBundle::filesOpened();
    rm.AsyncLoadModel(Engine::MODEL_LOAD_TYPE_CHARACTER, "Hero", std::string("1"), Record(), "hero");
    rm.AsyncLoadModel(Engine::MODEL_LOAD_TYPE_CHARACTER, "Hero", std::string("2"), Record(), "hero");
    // The second request joined the entry of the first, so one bundle is active with two
    // completions attached.
    EXPECT_EQ(rm.ActiveCount(), 1u);
    ASSERT_TRUE(FramesUntil([&] { return done.size() == 2; }));
    EXPECT_EQ(done, (std::vector<std::string>{"2:hero", "1:hero"}));  // the later request first
    EXPECT_EQ(Host::AssetBundle::filesOpened(), opened + 1);
    // The count follows loads and not requests: two completions, one count, hence one release to
    // give it back.
    EXPECT_EQ(rm.LoadCount("character/hero.bin"), 1);
    EXPECT_EQ(rm.ActiveCount(), 0u);
}

TEST_F(ResourceManagerTest, CompletionsGroupByAssetInTheOrderOfTheirFirstRequest) {
    Host::BundleWriter w;
    for (const char* n : {"a", "b"}) w.Add(n, Host::AssetType::Text, n);
    // Written by hand, since this test needs a single bundle that holds two assets.
    WriteFile(packaged / "android/model/effect/fx.bin", w.Finish());
    Manifest({{"effect/fx.bin", {}}});
    Engine::ResourceManager& rm = Resources();
    Testing::LogCapture log;
    // The digit only tells requests apart. The asset is the first letter, so "b1" asks for fx/b,
    // while the one starting with m keeps all seven letters of "missing".
    for (const char* req : {"b1", "a1", "b2", "missing", "a2"}) {
        const std::string asset = std::string(req).substr(0, req[0] == 'm' ? 7 : 1);
        rm.AsyncLoadModel(Engine::MODEL_LOAD_TYPE_EFFECT, "fx", std::string(req), Record(), "fx/" + asset);
    }
    ASSERT_TRUE(FramesUntil([&] { return done.size() == 5; }));
    // The groups come as b, a, missing, by first request; inside a group the later request answers
    // first, so b2 precedes b1. A missing asset still completes, with neither asset nor bundle
    // info, so a caller is not left waiting.
    EXPECT_EQ(done, (std::vector<std::string>{"b2:b", "b1:b", "a2:a", "a1:a", "missing:none"}));
    EXPECT_TRUE(log.Has(Host::LogType::Error, "assetBundle assetname is null! fx/missing"));
}

TEST_F(ResourceManagerTest, CommonLoadingHoldsBackNormalRequestsUntilTheShaderBundleIsIn) {
    Host::BundleWriter shaders;
    shaders.Add(
        "Universal", Host::AssetType::Shader,
        R"({"name":"test/CommonUniversal","vertex":"#version 330 core\nvoid main(){}","fragment":"#version 330 core\nvoid main(){}"})");
    WriteFile(packaged / "android/model/shader/shader.bin", shaders.Finish());
    Bundle("a.bin", {"a"});
    Bundle("c.bin", {"c"});
    Manifest({{"a.bin", {}}, {"c.bin", {}}, {"shader/shader.bin", {}}});
    // Passing false leaves the manager in its common-loading state, where requests without the
    // common flag are held.
    Engine::ResourceManager& rm = Resources(false);
    EXPECT_EQ(rm.state(), Engine::STATE_LOADCOMMON);
    rm.AsyncLoadModel(0, "a", std::string("normal"), Record());
    // The last argument marks this request as common, so it passes the hold and only "a" is
    // counted as waiting. With an empty asset name the asset is looked up by the request's own
    // name, here "c".
    rm.AsyncLoadModel(0, "c", std::string("common"), Record(), "", 0, false, true);
    EXPECT_EQ(rm.WaitingCount(), 1u);
    ASSERT_TRUE(FramesUntil([&] { return !done.empty(); }));
    EXPECT_EQ(done, std::vector<std::string>{"common:c"});
    // That something does not happen cannot be waited for, so a fixed number of extra frames gives
    // the held request its chance to slip through.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(done.size(), 1u);  // still waiting

    // Loads the shader bundle; when it is in, the state moves to normal and the held request is
    // released.
    rm.LoadCommonRes();
    ASSERT_TRUE(FramesUntil([&] { return done.size() == 2; }));
    EXPECT_EQ(done[1], "normal:a");
    EXPECT_EQ(rm.state(), Engine::STATE_LOADNORMAL);
    EXPECT_TRUE(Engine::ShaderMgr::Instance()->loaded());
    EXPECT_TRUE(Engine::ShaderMgr::Find("test/CommonUniversal"));
    // The second argument asks for the count kept for common loads, which is separate from the
    // normal count read for a.bin.
    EXPECT_EQ(rm.LoadCount("shader/shader.bin", true), 1);
    EXPECT_EQ(rm.LoadCount("c.bin", true), 1);
    EXPECT_EQ(rm.LoadCount("a.bin"), 1);

    // A scene change unloads the normal bundles only.
    rm.Cleanup(false);
    EXPECT_FALSE(Engine::AssetBundleCache::GetBundleCache("a.bin"));
    EXPECT_TRUE(Engine::AssetBundleCache::GetBundleCache("c.bin"));
    EXPECT_TRUE(Engine::AssetBundleCache::GetBundleCache("shader/shader.bin"));
    // Passing true drops the common bundles as well, and the shader manager goes back to not
    // loaded, so shaders have to be loaded again afterwards.
    rm.Cleanup(true);
    EXPECT_FALSE(Engine::AssetBundleCache::GetBundleCache("c.bin"));
    EXPECT_FALSE(Engine::AssetBundleCache::GetBundleCache("shader/shader.bin"));
    EXPECT_FALSE(Engine::ShaderMgr::Instance()->loaded());
}

TEST_F(ResourceManagerTest, RequestsHeldBackDuringCommonLoadingKeepTheirOrderWhenItEnds) {
    std::map<std::string, std::vector<std::string>> manifest;
    for (const char* b : {"b1", "b2", "b3", "b4", "c"}) {
        Bundle(std::string(b) + ".bin", {b});
        manifest[std::string(b) + ".bin"] = {};
    }
    Manifest(manifest);
    Engine::ResourceManager& rm = Resources(false);
    rm.AsyncLoadModel(0, "c", std::string("c"), Record(), "", 0, false, true);  // common: starts at once
    for (const char* b : {"b1", "b2", "b3"}) rm.AsyncLoadModel(0, b, std::string(b), Record());
    rm.AsyncLoadModel(0, "b4", std::string("b4"), Record(), "", 0, true);  // priority: first of those held
    rm.AsyncLoadModel(0, "b2", std::string("b2 again"), Record());         // joins its held request
    // Five requests were held but four entries wait, because the second b2 joined the first.
    EXPECT_EQ(rm.WaitingCount(), 4u);
    // Ticks the loader directly instead of running a frame, so c.bin is still in flight when the
    // queue is read.
    rm.LoadAssetBundleByTick();
    // Ends the common phase by hand, without a shader bundle, so the hand-over of the held
    // requests can be seen alone.
    rm.OnCommonResLoaded();
    std::vector<std::string> queue;
    for (const auto& entry : rm.activeQueue())
        queue.push_back(entry->strAssetBundle + (entry->nState == Engine::STATE_LOADING ? " loading" : ""));
    // After the common load in flight, in the order they were held (the priority one first).
    EXPECT_EQ(queue, (std::vector<std::string>{"c.bin loading", "b4.bin", "b1.bin", "b2.bin", "b3.bin"}));
    EXPECT_EQ(rm.WaitingCount(), 0u);
    // Six completions from five bundles: b2 answers twice.
    ASSERT_TRUE(FramesUntil([&] { return done.size() == 6; }));
}

TEST_F(ResourceManagerTest, AtMostTwoStartsPerFrameAndAPriorityRequestJumpsTheQueue) {
    std::map<std::string, std::vector<std::string>> manifest;
    for (const char* b : {"b1", "b2", "b3", "b4"}) {
        Bundle(std::string(b) + ".bin", {b});
        manifest[std::string(b) + ".bin"] = {};
    }
    Manifest(manifest);
    Engine::ResourceManager& rm = Resources();
    for (const char* b : {"b1", "b2", "b3"}) rm.AsyncLoadModel(0, b, std::string(b), Record());
    rm.AsyncLoadModel(0, "b4", std::string("b4"), Record(), "", 0, true);
    // A single tick with four requests queued: the priority request b4 and then b1 start, which
    // uses up the two starts, and b2 and b3 stay queued.
    rm.LoadAssetBundleByTick();
    std::vector<std::string> queue;
    for (const auto& entry : rm.activeQueue())
        queue.push_back(entry->strAssetBundle + (entry->nState == Engine::STATE_LOADING ? " loading" : ""));
    EXPECT_EQ(queue, (std::vector<std::string>{"b4.bin loading", "b1.bin loading", "b2.bin", "b3.bin"}));
    ASSERT_TRUE(FramesUntil([&] { return done.size() == 4; }));
}

TEST_F(ResourceManagerTest, CompletionsBoundToADeadOwnerAreSkipped) {
    Bundle("a.bin", {"a"});
    Manifest({{"a.bin", {}}});
    Engine::ResourceManager& rm = Resources();
    Host::GameObject* owner = Host::GameObject::Create("view");
    Host::GameObject* survivor = Host::GameObject::Create("other");
    // The last argument ties the completion to an object. Both requests share one load, so the
    // death of one owner must not cost the other its answer.
    rm.AsyncLoadModel(0, "a", std::string("dead"), Record(), "", 0, false, false, owner);
    rm.AsyncLoadModel(0, "a", std::string("alive"), Record(), "", 0, false, false, survivor);
    Host::GameObject::Destroy(owner);
    // Waits for the queue to empty and not for a number of completions, since the skipped one
    // never reaches the list.
    ASSERT_TRUE(FramesUntil([&] { return rm.ActiveCount() == 0; }));
    EXPECT_EQ(done, std::vector<std::string>{"alive:a"});
}

TEST_F(ResourceManagerTest, PerFrameUnloadsGiveBackEveryReferenceTheyTookAndWaitForLoads) {
    Bundle("a.bin", {"a"});
    Manifest({{"a.bin", {}}});
    Engine::ResourceManager& rm = Resources();
    ASSERT_TRUE(rm.SyncLoadModel(0, "a"));
    ASSERT_TRUE(rm.SyncLoadModel(0, "a"));
    // Each synchronous load adds one to the load count and one reference on the bundle, even when
    // it is already cached.
    EXPECT_EQ(rm.LoadCount("a.bin"), 2);
    EXPECT_EQ(Refs("a.bin"), 2);
    // ClearModel only asks for a release; the next frame carries it out and lowers both counts by
    // one.
    rm.ClearModel("a.bin");
    Frame();
    EXPECT_EQ(rm.LoadCount("a.bin"), 1);
    EXPECT_EQ(Refs("a.bin"), 1);
    rm.ClearModel("a.bin");
    // One load is left against two releases. The count must stop at 0 and not reach -1, or the
    // next load would be counted wrongly.
    rm.ClearModel("a.bin");  // more releases than loads
    Frame();
    EXPECT_EQ(rm.LoadCount("a.bin"), 0);
    EXPECT_FALSE(Engine::AssetBundleCache::GetBundleCache("a.bin"));

    // An unload asked for while the bundle is queued waits for its load.
    rm.AsyncLoadModel(0, "a", std::string("q"), Record());
    rm.ClearModel("a.bin");
    // Runs the unload step alone, with no load step before it, so the bundle is still queued and
    // the release must stay pending.
    rm.UnLoadAssetBundleByTick();
    EXPECT_EQ(rm.PendingUnloads(), 1);
    ASSERT_TRUE(FramesUntil([&] { return !done.empty() && rm.PendingUnloads() == 0; }));
    EXPECT_FALSE(Engine::AssetBundleCache::GetBundleCache("a.bin"));
}

TEST_F(ResourceManagerTest, SyncLoadsLogWhatIsMissingAndGetModelSyncKeepsItsObject) {
    Bundle("a.bin", {"a"});
    Manifest({{"a.bin", {}}});
    Engine::ResourceManager& rm = Resources();
    Testing::LogCapture log;
    EXPECT_FALSE(rm.SyncLoadModel(0, "nothing"));
    EXPECT_TRUE(log.Has(Host::LogType::Error, "assetBundle bundle is null!  nothing.bin"));
    // This bundle exists but holds only "x", so the file opens and the lookup of asset "b" fails.
    // That is a different error from the missing file above.
    Bundle("b.bin", {"x"});
    EXPECT_FALSE(rm.SyncLoadModel(0, "b"));
    EXPECT_TRUE(log.Has(Host::LogType::Error, "assetBundle assetname is null!  b"));
    EXPECT_EQ(rm.LoadCount("b.bin"), 1);  // the bundle stays counted

    auto kept = rm.GetModelSync(0, "a");
    ASSERT_TRUE(kept);
    Frame();  // its bundle is given back at once
    EXPECT_FALSE(Engine::AssetBundleCache::GetBundleCache("a.bin"));
    // The first object is still held by kept, so a fresh load would have another address. Equal
    // pointers show that the manager returned its stored object, even though the bundle has left
    // the cache.
    EXPECT_EQ(rm.GetModelSync(0, "a"), kept);
    EXPECT_EQ(static_cast<Host::TextAsset&>(*kept).text(), "text of a");
}

TEST_F(ResourceManagerTest, AUiBundleHandedToItsCallerLeavesTheCache) {
    Bundle("dep.ui", {"d"}, "ui");
    Bundle("uipanel/main.ui", {"main"}, "ui");
    Manifest({}, "model");
    Manifest({{"uipanel/main.ui", {"dep.ui"}}}, "ui");
    Engine::ResourceManager& rm = Resources();
    auto info = rm.SyncLoadBundleUI(Engine::MODEL_LOAD_TYPE_UIPANEL, "Main");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->assetBundle->Contains("main"));
    // Neither the panel nor its dependency dep.ui stays cached, yet the returned info still has a
    // usable bundle, which from here on belongs to the caller.
    EXPECT_EQ(Engine::AssetBundleCache::BundleCount(), 0u);
    Testing::LogCapture log;
    EXPECT_FALSE(rm.SyncLoadBundleUI(Engine::MODEL_LOAD_TYPE_UIPANEL, "None"));
    EXPECT_TRUE(log.Has(Host::LogType::Error, "ui assetBundle bundle is null!: None"));
}

TEST_F(ResourceManagerTest, InstalledBundlesWinAndBadNamesAreRefused) {
    Bundle("a.bin", {"packaged"});
    Manifest({{"a.bin", {}}});
    Host::BundleWriter w;
    w.Add("installed", Host::AssetType::Text, "new");
    // Same bundle name under the installed root but with a different asset inside, so the contents
    // tell which of the two files was opened.
    WriteFile(installed / "android/model/a.bin", w.Finish());
    Engine::ResourceManager& rm = Resources();
    auto info = rm.modelAssetManager()->LoadAssetBundle("a.bin");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->assetBundle->Contains("installed"));
    // Puts a real file one level above the model folder, so the refusal of "../secret.bin" comes
    // from the name and not from a file that is absent.
    WriteFile(packaged / "android/secret.bin", w.Finish());
    Testing::LogCapture log;
    EXPECT_FALSE(rm.modelAssetManager()->LoadAssetBundle("../secret.bin"));
    EXPECT_FALSE(rm.modelAssetManager()->LoadAssetBundle("a\\b.bin"));
}

}  // namespace
