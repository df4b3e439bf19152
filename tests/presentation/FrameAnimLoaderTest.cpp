// The loader's reading of a model's animation list over its sprite set, and what it refuses.
#include "presentation/FrameAnimLoader.h"

#include "common/SpriteAtlases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Engine::FrameAnimLoader;

// Builds a sprite set whose sprites differ only by name: one quad on one texture, renamed for each
// entry. Sharing the texture matters, because the loader refuses frames cut from anything but the
// set's own texture.
std::shared_ptr<Host::SpriteSet> Set(const std::shared_ptr<Host::Texture2D>& texture,
                                     const std::vector<std::string>& names) {
    auto textureAsset = std::make_shared<Host::TextureAsset>("hero_tex", texture);
    std::vector<Host::Sprite> sprites;
    for (const std::string& name : names) {
        Host::Sprite s = *Testing::QuadSprite(texture, -0.5f, 0, 0.5f, 1);
        s.name = name;
        sprites.push_back(std::move(s));
    }
    return std::make_shared<Host::SpriteSet>("hero_atlas", textureAsset, std::move(sprites));
}

// Wraps one component in a single-node prefab. The properties stay raw JSON text, so a test can
// also pass text that does not parse.
Host::Prefab Model(const std::string& type, const std::string& properties) {
    Host::PrefabNode root;
    root.name = "hero";
    root.components.push_back({type, properties});
    return Host::Prefab("hero", root);
}

TEST(FrameAnimLoaderTest, ReadsEveryAnimationOverTheSetsSprites) {
    auto set = Set(Testing::MakeAtlas(64, 32), {"idle_0", "idle_1", "atk_0"});
    // "idle" names idle_0 twice to show that a sprite may recur among the key frames. "atk" leaves
    // out loop and interval to bring out their defaults.
    const Host::Prefab prefab = Model("FrameAnimComponent", R"({"atlas": "hero_atlas", "anims": [
        {"name": "idle", "loop": true, "interval": 0.1, "frames": ["idle_0", "idle_1", "idle_0"]},
        {"name": "atk", "frames": ["atk_0"]}]})");
    EXPECT_EQ(FrameAnimLoader::AtlasName(prefab), "hero_atlas");
    std::string error;
    auto model = FrameAnimLoader::FromPrefab(prefab, set, &error);
    ASSERT_NE(model, nullptr) << error;
    ASSERT_EQ(model->anims.size(), 2u);
    const Engine::AnimStruct& idle = model->anims[0];
    EXPECT_EQ(idle.name, "idle");
    EXPECT_TRUE(idle.loop);
    EXPECT_FLOAT_EQ(idle.interval, 0.1f);
    ASSERT_EQ(idle.keyframes.size(), 3u);
    // The key frames are the set's own sprites, not copies.
    EXPECT_EQ(idle.keyframes[0].get(), set->Find("idle_0"));
    EXPECT_EQ(idle.keyframes[1].get(), set->Find("idle_1"));
    EXPECT_EQ(idle.keyframes[2].get(), set->Find("idle_0"));
    // Neither field was given for "atk", so these are the defaults: no loop and 0.033 seconds a
    // frame.
    const Engine::AnimStruct& atk = model->anims[1];
    EXPECT_FALSE(atk.loop);
    EXPECT_FLOAT_EQ(atk.interval, 0.033f);
    EXPECT_EQ(model->Atlas(), set->texture()->texture());
}

TEST(FrameAnimLoaderTest, RefusesWhatTheRendererCouldNotCompile) {
    auto texture = Testing::MakeAtlas(64, 32);
    auto set = Set(texture, {"a", "b"});
    // A set whose sprite "b" is cut from another texture.
    std::vector<Host::Sprite> sprites = set->sprites();
    // The vector is a copy of the set's sprites, so changing its entry here leaves `set` intact
    // for the other cases. "b" keeps its name and is still found by it; the refusal comes from the
    // texture alone.
    sprites[1].texture = Testing::MakeAtlas(64, 32);
    auto mixed = std::make_shared<Host::SpriteSet>("mixed", set->texture(), sprites);
    struct Case {
        const char* what;
        std::string type;
        std::string properties;
        std::shared_ptr<Host::SpriteSet> atlas;
        const char* error;
    };
    // Each row expects a fragment of the message, which ties the refusal to its reason. The first
    // row also has an empty list but must report the missing component, so that check comes before
    // the one for animations. Text that is not JSON counts as a missing component too.
    const Case cases[] = {
        {"another component", "SpriteRenderer", R"({"anims": []})", set, "no FrameAnimComponent"},
        {"not JSON", "FrameAnimComponent", "{anims", set, "no FrameAnimComponent"},
        {"no animations", "FrameAnimComponent", R"({"anims": []})", set, "without animations"},
        {"a frame the set lacks", "FrameAnimComponent", R"({"anims": [{"name": "x", "frames": ["a", "c"]}]})", set,
         "no sprite c"},
        {"a frame that is no name", "FrameAnimComponent", R"({"anims": [{"name": "x", "frames": [3]}]})", set,
         "not a sprite name"},
        {"a zero interval", "FrameAnimComponent", R"({"anims": [{"name": "x", "interval": 0, "frames": ["a"]}]})", set,
         "interval"},
        {"an empty first animation", "FrameAnimComponent",
         R"({"anims": [{"name": "x", "frames": []}, {"name": "y", "frames": ["a"]}]})", set, "first animation"},
        {"two textures", "FrameAnimComponent", R"({"anims": [{"name": "x", "frames": ["a", "b"]}]})", mixed,
         "no texture of the set"},
        {"no atlas", "FrameAnimComponent", R"({"anims": [{"name": "x", "frames": ["a"]}]})", nullptr, "no atlas"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so a message left by the previous row cannot satisfy this
        // one.
        std::string error;
        EXPECT_EQ(FrameAnimLoader::FromPrefab(Model(c.type, c.properties), c.atlas, &error), nullptr) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace
