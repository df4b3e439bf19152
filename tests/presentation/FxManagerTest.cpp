// The sprite effect pools and the trail puffs on the null device: render flag, path rule, deferred
// recycling, the two kinds of pool, a missing model, puff reuse.
#include "presentation/FxManager.h"

#include "battle/data/BattleDataMgr.h"
#include "common/LogCapture.h"
#include "common/SpriteAtlases.h"
#include "config/ConfigFxProperty.pb.h"
#include "config/TableFixture.h"
#include "engine/battleworld/BattleEntity.h"
#include "presentation/ClusterRenderManager.h"
#include "presentation/ParticleSystemManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Engine::FxEffect;
using Engine::FxManager;
using Engine::RenderLayer;

// Supplies two models by atlas name and null for any other name, which is how the tests get an
// effect without a model. The manager is declared last because its callbacks reach into the
// renderer and models; it is thus destroyed while they still exist.
class FxManagerTest : public ::testing::Test {
protected:
    const Engine::FrameAnimComponent* Model(std::string_view atlas) const {
        if (atlas == "hit") return hitModel.get();
        if (atlas == "puff") return puffModel.get();
        return nullptr;
    }

    Testing::ShadowResources resources;
    Host::RenderCamera camera;
    std::unique_ptr<Engine::ClusterRenderManager> renderer = std::make_unique<Engine::ClusterRenderManager>(&camera);
    // "a" lasts 3 frames and ends; "ring" loops.
    std::unique_ptr<Engine::FrameAnimComponent> hitModel = [] {
        auto m = Testing::QuadModel(Testing::MakeAtlas(8, 8), {"a"}, 3, false);
        m->anims.push_back(Testing::Anim("ring", {Testing::QuadSprite(m->Atlas(), 0, 0, 1, 1)}, true));
        return m;
    }();
    std::unique_ptr<Engine::FrameAnimComponent> puffModel = [] {
        auto m = Testing::QuadModel(Testing::MakeAtlas(16, 16), {"once"}, 2, false);
        m->anims.push_back(Testing::Anim("looped", {Testing::QuadSprite(m->Atlas(), 0, 0, 1, 1)}, true));
        return m;
    }();
    FxManager fx{[this](std::string_view atlas) { return Model(atlas); }, [this] { return renderer.get(); }};
};

// An empty path is refused silently, while one with no slash or two slashes is refused with a
// logged error.
TEST_F(FxManagerTest, ParsePathTakesExactlyOneSlash) {
    struct Case {
        const char* path;
        bool ok;
        const char* atlas;
        const char* clip;
        bool logged;
    };
    const Case cases[] = {{"", false, "", "", false},
                          {"a", false, "", "", true},
                          {"a/b", true, "a", "b", false},
                          {"a/b/c", false, "", "", true}};
    for (const Case& c : cases) {
        Testing::LogCapture log;
        // Non-empty starting values show that a refusal clears both outputs rather than leaving
        // them as they were.
        std::string atlas = "x", clip = "y";
        EXPECT_EQ(FxManager::ParsePath(c.path, atlas, clip), c.ok) << c.path;
        EXPECT_EQ(atlas, c.atlas) << c.path;
        EXPECT_EQ(clip, c.clip) << c.path;
        const auto errors = log.Texts(Host::LogType::Error);
        EXPECT_EQ(errors, c.logged ? std::vector<std::string>{std::string("FX path format is error,path:") + c.path}
                                   : std::vector<std::string>{})
            << c.path;
    }
}

// With play rendering off, CreatePlay returns null unless its fourth argument forces the effect;
// the third argument is looping. Forcing does not override the path rule, so "hit" without a clip
// still gives null.
TEST_F(FxManagerTest, RenderingOffMakesNoEffectUnlessForced) {
    Engine::BattleEntity world(2);
    world.SetPlayRender(false);
    EXPECT_EQ(fx.CreatePlay("hit/a", {}, false, false, RenderLayer::RL_Effect), nullptr);
    FxEffect* forced = fx.CreatePlay("hit/a", {}, true, true, RenderLayer::RL_Effect);
    ASSERT_NE(forced, nullptr);
    EXPECT_TRUE(forced->HasSprite());
    EXPECT_EQ(fx.Count(), 1);
    EXPECT_EQ(fx.CreatePlay("hit", {}, true, true, RenderLayer::RL_Effect), nullptr);
}

// Recycle hides the effect at once but puts it in the pool only at the next Update. Until then
// CreatePlay cannot hand it out again, so an effect is not reused in the frame that released it.
TEST_F(FxManagerTest, RecyclingWaitsForTheNextUpdateAndHappensOnce) {
    FxEffect* first = fx.CreatePlay("hit/ring", {1, 2, 0}, true, false, RenderLayer::RL_Effect);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->RenderComp().Entity(), nullptr);
    fx.Recycle(first);
    fx.Recycle(first);  // twice in one frame: pooled once
    EXPECT_FALSE(first->Enable());
    EXPECT_EQ(first->RenderComp().Entity(), nullptr);  // hidden at once
    // Same frame: the recycled effect is not in the pool yet, so a new one is made.
    FxEffect* second = fx.CreatePlay("hit/ring", {}, true, false, RenderLayer::RL_Effect);
    EXPECT_NE(second, first);
    fx.Update(0.016f);
    EXPECT_EQ(fx.PooledCount("hit", false), 1u);
    // Only `second` is still live here; the pooled effect no longer counts.
    EXPECT_EQ(fx.Count(), 1);
    FxEffect* third = fx.CreatePlay("hit/ring", {}, true, false, RenderLayer::RL_Effect);
    EXPECT_EQ(third, first);
    EXPECT_TRUE(third->Enable());
    EXPECT_NE(third->RenderComp().Entity(), nullptr);
    FxEffect* fourth = fx.CreatePlay("hit/ring", {}, true, false, RenderLayer::RL_Effect);
    EXPECT_NE(fourth, first);  // one recycle, one reuse: the pool never hands it out twice
    EXPECT_NE(fourth, second);
}

// Any layer other than RL_Effect ends up on RL_BkgEffect, so asking for RL_Hero gives a ground
// effect. Ground and front effects of one atlas have separate pools, chosen by the flag of
// PooledCount.
TEST_F(FxManagerTest, AnyLayerButTheFrontOneIsAGroundEffectWithItsRotationReset) {
    FxEffect* ground = fx.CreatePlay("hit/ring", {}, true, false, RenderLayer::RL_Hero);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->Layer(), RenderLayer::RL_BkgEffect);
    EXPECT_EQ(renderer->GetLayer(RenderLayer::RL_BkgEffect)->Count(), 1);
    ground->SetRotation(90.0f);
    fx.Recycle(ground);
    fx.Update(0.016f);
    EXPECT_EQ(fx.PooledCount("hit", true), 1u);
    EXPECT_EQ(fx.PooledCount("hit", false), 0u);
    // Asking for the ground layer directly draws from the same pool as the RL_Hero request did.
    // The 90 degrees set earlier must be gone, or the next user would inherit them.
    FxEffect* again = fx.CreatePlay("hit/ring", {}, true, false, RenderLayer::RL_BkgEffect);
    EXPECT_EQ(again, ground);
    EXPECT_EQ(again->RenderComp().Rotation(), Host::Quaternion::identity());
}

// An effect whose atlas has no model is still created, just without a sprite. As a one-shot it has
// nothing to play and ends at the first update; as a loop it stays live and counted until someone
// recycles it.
TEST_F(FxManagerTest, AOneShotRecyclesItselfAtItsEndAndAtOnceWithoutAModel) {
    FxEffect* missing = fx.CreatePlay("nomodel/a", {}, false, false, RenderLayer::RL_Effect);
    FxEffect* looping = fx.CreatePlay("nomodel/b", {}, true, false, RenderLayer::RL_Effect);
    FxEffect* hit = fx.CreatePlay("hit/a", {}, false, false, RenderLayer::RL_Effect);
    ASSERT_TRUE(missing && looping && hit);
    EXPECT_FALSE(missing->HasSprite());
    fx.Update(0.016f);
    EXPECT_FALSE(missing->Enable());
    EXPECT_TRUE(looping->Enable());  // stays, invisible, until its owner recycles it
    EXPECT_TRUE(hit->Enable());
    // An update moves at most one frame, so a three-frame clip needs several; ten leave room to
    // reach the end and be recycled.
    for (int i = 0; i < 10; ++i) fx.Update(0.05f);
    EXPECT_FALSE(hit->Enable());
    EXPECT_EQ(fx.Count(), 1);
    EXPECT_EQ(fx.GetTestInfo(), "\npath:nomodel/b,count:1");
}

// Equal paths merge into one line even when they were not created in a row: "hit/ring" is used
// first, third and fourth, giving 3, and stays ahead of "puff/looped".
TEST_F(FxManagerTest, TestInfoCountsLiveEffectsByAtlasAndClipInOrderOfFirstUse) {
    for (const char* path : {"hit/ring", "puff/looped", "hit/ring", "hit/ring"})
        fx.CreatePlay(path, {}, true, false, RenderLayer::RL_Effect);
    EXPECT_EQ(fx.GetTestInfo(), "\npath:hit/ring,count:3\npath:puff/looped,count:1");
}

// Covers three states at once: an effect waiting to be pooled, a live ground effect, and the
// records in the render unit. The manager must still work afterwards, so a new effect can be
// created.
TEST_F(FxManagerTest, DisposeEmptiesEveryPool) {
    FxEffect* a = fx.CreatePlay("hit/ring", {}, true, false, RenderLayer::RL_Effect);
    fx.CreatePlay("hit/ring", {}, true, false, RenderLayer::RL_BkgEffect);
    fx.Recycle(a);
    fx.Dispose();
    EXPECT_EQ(fx.Count(), 0);
    EXPECT_EQ(fx.PooledCount("hit", false), 0u);
    EXPECT_EQ(renderer->GetLayer(RenderLayer::RL_Effect)->GetRenderUnit(0)->Count(), 0);
    EXPECT_NE(fx.CreatePlay("hit/ring", {}, true, false, RenderLayer::RL_Effect), nullptr);
}

// Puffs have no owner to stop them, so a clip authored as looping is played once; otherwise it
// would never return to the pool. An atlas without a model gives null here, unlike CreatePlay,
// which returns an effect without a sprite.
TEST_F(FxManagerTest, PuffsArePooledPerAtlasAndPlayOnceEvenWhenAuthoredLooping) {
    Engine::ParticleSystemManager puffs{[this](std::string_view atlas) { return Model(atlas); },
                                        [this] { return renderer.get(); }};
    Engine::FrameSeqRender* first = puffs.Create("puff", "once", {1, 0, 0}, Host::Quaternion::identity());
    Engine::FrameSeqRender* looped = puffs.Create("puff", "looped", {2, 0, 0}, Host::Quaternion::identity());
    ASSERT_TRUE(first && looped);
    EXPECT_FALSE(looped->IsLoop());
    EXPECT_EQ(puffs.Create("none", "once", {}, Host::Quaternion::identity()), nullptr);
    for (int i = 0; i < 10; ++i) puffs.Update(0.05f);
    EXPECT_EQ(puffs.LiveCount(), 0u);
    EXPECT_EQ(puffs.PooledCount("puff"), 2u);
    EXPECT_EQ(first->Entity(), nullptr);
    Engine::FrameSeqRender* reused = puffs.Create("puff", "once", {3, 0, 0}, Host::Quaternion::identity());
    // Both puffs are back in the pool and either may be handed out; the test does not fix the
    // order. What counts is that it is one of them, with a new record and position, and that one
    // stays pooled.
    EXPECT_TRUE(reused == first || reused == looped);
    EXPECT_NE(reused->Entity(), nullptr);
    EXPECT_EQ(reused->Position().x, 3.0f);
    EXPECT_EQ(puffs.PooledCount("puff"), 1u);
}

// Writes two effect rows and makes camp 0 the player's own. Row 1 has another path for the
// opposing camp and a scale; row 2 has only a path.
class FxCampPathTest : public Testing::TableFixture {
protected:
    void SetUp() override {
        TableFixture::SetUp();
        Config::ConfigFxProperty rows;
        auto* own = Testing::AddRow(rows, 1);
        own->set_path("hit/ring");
        own->set_otherpath("hit/a");
        own->set_scale(0.5f);
        Testing::AddRow(rows, 2)->set_path("hit/a");
        WritePackaged(rows);
        BattleDataMgr::Instance()->SetOwnCamp(0);
    }
    void TearDown() override {
        // The battle data is a singleton that outlives the test, so its camp must be cleared here
        // before the base class takes its tables down.
        BattleDataMgr::Instance()->Dispose();
        TableFixture::TearDown();
    }
    // No model or renderer callback is needed, as these tests look only at paths and scales. The
    // manager is constructed before SetUp writes the rows, so it must read them at lookup and not
    // in its constructor.
    FxManager fx{nullptr, nullptr};
};

// The path is swapped only when the camp is not the own one and the row has a non-empty otherPath.
// In every other case, including a path without a row, the input comes back unchanged.
TEST_F(FxCampPathTest, TheOtherCampSeesTheRowsOtherPath) {
    struct Case {
        const char* path;
        int camp;
        const char* shown;
    };
    const Case cases[] = {{"hit/ring", 1, "hit/a"},     // other camp, a row with otherPath
                          {"hit/ring", 0, "hit/ring"},  // own camp
                          {"hit/a", 1, "hit/a"},        // a row with an empty otherPath
                          {"none/x", 1, "none/x"}};     // no row
    for (const Case& c : cases) EXPECT_EQ(fx.GetCampFxPath(c.path, c.camp), c.shown) << c.path << " " << c.camp;
}

// The row's single scale is applied to all three axes, even though this effect has no model to
// draw. Repeated lookups must return the same row, and an unknown path gives null.
TEST_F(FxCampPathTest, ARowScalesTheEffectsOfItsPath) {
    const auto* row = fx.GetFxProperty("hit/ring");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(fx.GetFxProperty("hit/ring"), row);
    EXPECT_EQ(fx.GetFxProperty("none/x"), nullptr);
    FxEffect* scaled = fx.CreatePlay("hit/ring", {}, true, true, RenderLayer::RL_Effect);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->RenderComp().Scale(), (Host::Vector3{0.5f, 0.5f, 0.5f}));
}

}  // namespace
