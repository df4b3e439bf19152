// The bundles the build packed beside the tests hold what the views load by name.
#include "AssetBundleFixture.h"
#include "app/SDKManager.h"
#include "app/UIEffects.h"
#include "config/ConfigDataGroupBase.h"
#include "config/StaticConfigUtil.h"
#include "gui/GObject.h"
#include "host/CommandLine.h"
#include "host/Renderer.h"
#include "host/SkeletonAnimation.h"
#include "presentation/HUDElements.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

class GameContentTest : public Testing::AssetBundleFixture {
protected:
    // The base constructor has just pointed the path at an empty folder of its own, so this has to
    // run after it. The base destructor puts back the path from before both changes.
    GameContentTest() { Host::Application::SetStreamingAssetsPath(Host::CommandLine::DefaultPackagedPath()); }
    std::shared_ptr<Host::Asset> Load(std::uint8_t type, const std::string& name) {
        // The manager is made on first use and then kept, so a test needs no set-up call, but it
        // may use `resources` directly only after a first load.
        if (!resources) Resources();
        // Gives the general asset type; the tests cast it, and a missing asset and one of another
        // kind both end up as null.
        return resources->GetModelSync(type, name);
    }
    // The properties of the first component of that type on the prefab's node at `path`.
    static Json Component(const Host::Prefab& prefab, const std::string& path, const std::string& type) {
        const Host::PrefabNode* node = prefab.Find(path);
        // A missing node and a missing component both give a JSON null, so a caller that needs to
        // know which it was must look up the node itself.
        if (!node) return nullptr;
        for (const auto& c : node->components)
            if (c.type == type) return Json::parse(c.properties);
        return nullptr;
    }
    static std::set<std::string> AnimNames(const Json& frameAnim) {
        std::set<std::string> names;
        // A null value passed in makes the lookup of "anims" throw, so a model without the
        // component fails its test instead of giving an empty set.
        for (const Json& a : frameAnim["anims"]) names.insert(a["name"].get<std::string>());
        return names;
    }
};

TEST_F(GameContentTest, HeroAndMonsterModelsHoldTheirClipsForEveryFacingAndSkin) {
    auto archer = std::dynamic_pointer_cast<Host::Prefab>(Load(Engine::MODEL_LOAD_TYPE_CHARACTER, "hero_archer"));
    ASSERT_TRUE(archer);
    const auto clips = AnimNames(Component(*archer, "", "FrameAnimComponent"));
    // Eight facings, numbered 0 to 7, times four prefixes make 32 clips; the last one looked up is
    // "hero_archer2_atk_7".
    for (int dir = 0; dir < 8; ++dir)
        for (const std::string prefix :
             {"hero_archer_idle_", "hero_archer_atk_", "hero_archer2_idle_", "hero_archer2_atk_"})
            EXPECT_TRUE(clips.count(prefix + std::to_string(dir))) << prefix << dir;
    auto bat = std::dynamic_pointer_cast<Host::Prefab>(Load(Engine::MODEL_LOAD_TYPE_CHARACTER, "monster_bat"));
    ASSERT_TRUE(bat);
    const auto batClips = AnimNames(Component(*bat, "", "FrameAnimComponent"));
    // The bat's clip names do not start with its model name, unlike the archer's, and only two of
    // them are sampled.
    EXPECT_TRUE(batClips.count("fly_run_3"));
    EXPECT_TRUE(batClips.count("fly_atk_7"));
    auto fx = std::dynamic_pointer_cast<Host::Prefab>(Load(Engine::MODEL_LOAD_TYPE_EFFECT, "fx_hero"));
    ASSERT_TRUE(fx);
    EXPECT_TRUE(AnimNames(Component(*fx, "", "FrameAnimComponent")).count("archer_shot"));
}

// The merge, buy, push-back and link effects are played by the path a global holds: each names a clip of
// its effect model.
TEST_F(GameContentTest, EveryEffectPathOfTheGlobalsNamesAClipOfItsModel) {
    Engine::SDKManager sdk;
    sdk.Init();  // the tables are read through it
    for (int id : {200000, 200001, 200002, 200003, 200100, 200200, 200201, 200202}) {
        const std::string* path = StaticConfigUtil::GetGlobal(id);
        ASSERT_NE(path, nullptr) << id;
        // The part before the first slash is the model and the rest is the clip:
        // "fx_hero/archer_shot" splits at 7 into "fx_hero" and "archer_shot".
        const auto slash = path->find('/');
        // Without a slash the position is npos, and npos + 1 wraps to 0, so the whole path would
        // be taken for both the model and the clip.
        ASSERT_NE(slash, std::string::npos) << *path;
        auto fx = std::dynamic_pointer_cast<Host::Prefab>(Load(Engine::MODEL_LOAD_TYPE_EFFECT, path->substr(0, slash)));
        ASSERT_TRUE(fx) << *path;
        EXPECT_TRUE(AnimNames(Component(*fx, "", "FrameAnimComponent")).count(path->substr(slash + 1))) << *path;
    }
    // The fixture's destructor does not drop the config groups, so the test does it before the
    // next one starts.
    Engine::ConfigDataGroupBase::DisposeAll();
}

TEST_F(GameContentTest, TheHudPackageMapHeroBedAndHeroTempHaveTheirNamedParts) {
    auto hud = std::dynamic_pointer_cast<Host::Prefab>(Load(Engine::MODEL_LOAD_TYPE_EFFECT, "hudpackage"));
    ASSERT_TRUE(hud);
    // Read as the battle reads it: glyphs, images and bars by key, the curves by name.
    auto bundle = resources->modelAssetManager()->LoadAssetBundle("effect/hudpackage.bin");
    ASSERT_TRUE(bundle);
    std::string error;
    auto package = Engine::HUDPackageComponent::FromBundle(*hud, *bundle->assetBundle, &error);
    ASSERT_TRUE(package) << error;
    // Sets, so that neither the order nor a repeated key in the package matters to the checks.
    std::set<std::string> glyphs, images, bars, curves;
    for (const auto& g : package->textInfos) glyphs.insert(g.key);
    for (const auto& i : package->imageInfos) images.insert(i.key);
    for (const auto& b : package->progressInfos) bars.insert(b.key);
    for (const auto& k : package->keyframeInfos) curves.insert(k.name);
    for (const char* n : {"0", "5", "9", "Circle"}) EXPECT_TRUE(glyphs.count(n)) << n;
    EXPECT_TRUE(images.count("state_icon"));
    // Bars and curves must match exactly, so adding one to the package means changing this test;
    // glyphs and images are only checked for the names listed.
    EXPECT_EQ(bars, (std::set<std::string>{"boss", "normal"}));
    EXPECT_EQ(curves, (std::set<std::string>{"move", "scale", "baojiscale", "alpha"}));

    auto map = std::dynamic_pointer_cast<Host::Prefab>(Load(Engine::MODEL_LOAD_TYPE_TERRAIN, "Map_PVP1"));
    ASSERT_TRUE(map);
    for (const char* path : {"CampBg", "CampBg/ImgBoss", "CampBg/ImgBoss/TextBoss", "MapGrid/CampA/Points/1",
                             "MapGrid/CampA/Points/4", "MapGrid/CampB/Cells", "MapGrid/CampB/SuperPoint"})
        EXPECT_TRUE(map->Find(path)) << path;
    // Not null proves two things at once: the node exists and it carries a sprite renderer.
    EXPECT_FALSE(Component(*map, "CampBg", "SpriteRenderer").is_null());

    auto bed = std::dynamic_pointer_cast<Host::Prefab>(Load(Engine::MODEL_LOAD_TYPE_CHARACTER, "HeroBed"));
    ASSERT_TRUE(bed);
    EXPECT_TRUE(bed->Find("Lev"));
    EXPECT_TRUE(AnimNames(Component(*bed, "", "FrameAnimComponent")).count("lev"));
    auto temp = std::dynamic_pointer_cast<Host::Prefab>(Load(Engine::MODEL_LOAD_TYPE_CHARACTER, "HeroTemp"));
    ASSERT_TRUE(temp);
    EXPECT_TRUE(AnimNames(Component(*temp, "", "FrameAnimComponent")).count("b"));

    auto shadow = std::dynamic_pointer_cast<Host::MaterialAsset>(Load(0, "common/commonshadow"));
    ASSERT_TRUE(shadow);
    // The material's shader has the same name as the asset it was loaded by.
    EXPECT_EQ(shadow->shaderName(), "common/commonshadow");
}

TEST_F(GameContentTest, TheResultSkeletonPlaysItsDrawnFramesInAWidgetAndCompletesOnce) {
    std::vector<std::string> completed;
    // Prefabs come through Load, so the first play also creates the resource manager. The second
    // function records each finished clip in `completed`, which is declared earlier and so
    // outlives the manager.
    UI::SpineManager spines(
        [this](std::string_view url) {
            return std::dynamic_pointer_cast<const Host::Prefab>(
                Load(Engine::MODEL_LOAD_TYPE_EFFECT, std::string(url)));
        },
        [&](const std::string& animation) { completed.push_back(animation); });
    for (const char* clip : {"win", "lose"}) {
        // Emptied for each clip, so the completion of "win" cannot pass for that of "lose".
        completed.clear();
        Gui::GGraph holder;
        spines.Play(holder, "fx_ui_result", clip, false);
        Host::GameObject* hosted = UI::HostedEffects::Hosted(holder);
        ASSERT_NE(hosted, nullptr) << clip;
        // The hosted object is only a parent; the skeleton and the sprite renderer are both on its
        // single child.
        ASSERT_EQ(hosted->transform()->children().size(), 1u);
        Host::GameObject* node = hosted->transform()->children()[0]->gameObject();
        auto* skeleton = node->GetComponent<Host::TimedSkeletonAnimation>();
        auto* sprite = node->GetComponent<Host::SpriteRenderer>();
        ASSERT_NE(skeleton, nullptr);
        ASSERT_NE(sprite, nullptr);
        // The hosted tree's renderers are the UI's to draw.
        std::vector<Host::Drawable> drawn;
        holder.wrapper()->CollectDrawables(drawn);
        EXPECT_EQ(drawn.size(), 1u) << clip;
        ASSERT_TRUE(sprite->atlasSprite);
        // The first frame shows as soon as the clip is played, before any time has been advanced.
        EXPECT_EQ(sprite->atlasSprite->name, std::string(clip) + "_0");
        // Frame 4 at 0.45 s fits frames of a tenth of a second, where the fifth frame covers 0.4
        // to 0.5 s.
        skeleton->Advance(0.45f);
        EXPECT_EQ(sprite->atlasSprite->name, std::string(clip) + "_4");
        EXPECT_TRUE(completed.empty());
        // Brings the total to 0.95 s, past the end of the clip: it stays on frame 7 instead of
        // going back to frame 0, and completion is reported exactly once.
        skeleton->Advance(0.5f);
        EXPECT_EQ(sprite->atlasSprite->name, std::string(clip) + "_7");
        EXPECT_EQ(completed, (std::vector<std::string>{clip}));
        // The holder is local to the loop body, so the effect is stopped before its widget is
        // destroyed.
        spines.Stop(holder, true);
    }
}

}  // namespace
