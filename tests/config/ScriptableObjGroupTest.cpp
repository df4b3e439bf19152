// The asset cache by id over the resource manager. No asset bundles exist yet, so a recording
// resource manager hands out the assets; one test runs over the real manager.
#include "config/ScriptableObjGroup.h"

#include "app/ResourceManager.h"
#include "common/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace {

// Two distinct types, so that a test can hand the cache an object that is not of the type it asked
// for.
struct HeroAsset : Host::Object {};
struct OtherAsset : Host::Object {};

// Answers each load from a table of names: a HeroAsset, an OtherAsset, or nothing.
class RecordingResources : public Engine::ResourceManager {
public:
    // The first character of the name picks the result: "15" gives a HeroAsset, "25" an
    // OtherAsset, "35" and "-4" give null. The requested class is only recorded, not obeyed, which
    // is how an asset of the wrong type reaches the cache. The name must not be empty, because
    // front() reads its first character.
    Host::Object* SyncLoadModel(std::type_index assetClass, const std::string& name) override {
        loads.push_back(name);
        classes.push_back(assetClass);
        std::unique_ptr<Host::Object> asset;
        if (name.front() == '1')
            asset = std::make_unique<HeroAsset>();
        else if (name.front() == '2')
            asset = std::make_unique<OtherAsset>();
        else
            return nullptr;
        // The list owns the asset. The raw pointer handed out stays valid when the vector grows,
        // since only the unique_ptr moves.
        assets.push_back(std::move(asset));
        return assets.back().get();
    }
    std::vector<std::string> loads;
    std::vector<std::type_index> classes;
    std::vector<std::unique_ptr<Host::Object>> assets;
};

class ScriptableObjGroupTest : public ::testing::Test {
protected:
    ScriptableObjGroupTest() : previous_(Engine::ResourceManager::Instance) {
        Engine::ScriptableObjGroupBase::DisposeAll();
        resources.Init();
    }
    // Disposing can queue unloads on the resource manager, so it happens here, while the resources
    // member is still alive.
    ~ScriptableObjGroupTest() override {
        Engine::ScriptableObjGroupBase::DisposeAll();
        Engine::ResourceManager::Instance = previous_;
    }
    static Engine::ScriptableObjGroup<HeroAsset>* Heroes() { return Engine::ScriptableObjGroup<HeroAsset>::Instance(); }

    Engine::ResourceManager* previous_;
    RecordingResources resources;
};

TEST_F(ScriptableObjGroupTest, GetLoadsOnceByDecimalIdAndCachesOnlyAssetsOfItsType) {
    HeroAsset* hero = Heroes()->Get(15);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(Heroes()->Get(15), hero);
    EXPECT_EQ(resources.loads, (std::vector<std::string>{"15"}));
    EXPECT_EQ(resources.classes.front(), std::type_index(typeid(HeroAsset)));

    // Another type, or nothing: null and not cached, so each request asks again.
    for (int id : {25, 35, -4}) {
        const std::size_t before = resources.loads.size();
        EXPECT_EQ(Heroes()->Get(id), nullptr) << id;
        EXPECT_EQ(Heroes()->Get(id), nullptr) << id;
        EXPECT_EQ(resources.loads.size(), before + 2) << id;
        // The id is asked for as plain decimal text, sign included: -4 becomes "-4".
        EXPECT_EQ(resources.loads.back(), std::to_string(id));
    }
    EXPECT_EQ(Engine::ScriptableObjGroupBase::dicConfigData().size(), 1u);
    // Another asset type has a cache of its own.
    OtherAsset* other = Engine::ScriptableObjGroup<OtherAsset>::Instance()->Get(20);
    ASSERT_NE(other, nullptr);
    // The cache hands out the loader's own object, not a copy of it.
    EXPECT_EQ(static_cast<Host::Object*>(other), resources.assets.back().get());
    EXPECT_EQ(Engine::ScriptableObjGroupBase::dicConfigData().size(), 2u);
}

TEST_F(ScriptableObjGroupTest, UnLoadClearsTheModelOfEveryCachedIdAndEmptiesTheCache) {
    ASSERT_NE(Heroes()->Get(10), nullptr);
    ASSERT_NE(Heroes()->Get(11), nullptr);
    EXPECT_EQ(Heroes()->Get(20), nullptr);  // never cached, so never cleared
    Heroes()->UnLoad();
    // One unload each for 10 and 11; they stay pending until the tick below works them off.
    EXPECT_EQ(resources.PendingUnloads(), 2);
    resources.UnLoadAssetBundleByTick();
    EXPECT_EQ(resources.PendingUnloads(), 0);

    // With the earlier loads forgotten, a single "10" proves that the emptied cache went back to
    // the loader.
    resources.loads.clear();
    ASSERT_NE(Heroes()->Get(10), nullptr);
    EXPECT_EQ(resources.loads, (std::vector<std::string>{"10"}));

    // The restart's DisposeAll unloads through Dispose.
    Engine::ScriptableObjGroupBase::DisposeAll();
    // Only 10 was cached again after the first unload, hence one and not two.
    EXPECT_EQ(resources.PendingUnloads(), 1);
    EXPECT_TRUE(Engine::ScriptableObjGroupBase::dicConfigData().empty());
}

TEST_F(ScriptableObjGroupTest, AnAssetFreedByItsLoaderLoadsAnew) {
    HeroAsset* first = Heroes()->Get(12);
    ASSERT_NE(first, nullptr);
    // Destroys the asset while the cache still knows its id. The next Get must notice this instead
    // of returning a dangling pointer.
    resources.assets.clear();
    HeroAsset* second = Heroes()->Get(12);
    ASSERT_NE(second, nullptr);
    // The load count is the proof here. Comparing the two pointers would prove nothing, because a
    // new object may get the old address.
    EXPECT_EQ(resources.loads.size(), 2u);
    EXPECT_EQ(Heroes()->Get(12), second);
}

TEST_F(ScriptableObjGroupTest, WithoutAResourceManagerOrABundleGetAnswersNullAndLogs) {
    Testing::LogCapture logs;
    Engine::ResourceManager::Instance = nullptr;
    EXPECT_EQ(Heroes()->Get(12), nullptr);
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "no resource manager"));
    Heroes()->UnLoad();  // nothing cached, nothing to tell

    Engine::ResourceManager real;
    real.Init();
    logs.Clear();
    EXPECT_EQ(Heroes()->Get(12), nullptr);
    EXPECT_EQ(logs.Texts(Host::LogType::Error), std::vector<std::string>{"assetBundle bundle is null!  12.bin"});
    EXPECT_EQ(real.SyncLoadModel(std::type_index(typeid(HeroAsset)), "Hero/Big"), nullptr);
    // The bundle name is the asset name in lower case plus ".bin", so "Hero/Big" is looked up as
    // "hero/big.bin".
    EXPECT_TRUE(logs.Has(Host::LogType::Error, "assetBundle bundle is null!  hero/big.bin"));
    Heroes()->UnLoad();
    EXPECT_EQ(real.PendingUnloads(), 0);
}

}  // namespace
