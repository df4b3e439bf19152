// A sprite of a generated atlas, loaded through the resource manager from the bundles the build
// installed beside the tests, drawn by the GL device: its pixels have the generator's colours.
#include "AssetBundleFixture.h"
#include "common/DeviceScenes.h"
#include "engine/ShaderMgr.h"
#include "host/CommandLine.h"
#include "host/Material.h"
#include "host/MaterialPropertyBlock.h"
#include "host/Mesh.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

std::filesystem::path ProgramFolder() { return Host::CommandLine::DefaultPackagedPath(); }

class BundlePixelTest : public Testing::AssetBundleFixture {
protected:
    BundlePixelTest() { Host::Application::SetStreamingAssetsPath(ProgramFolder().string()); }
};

TEST_F(BundlePixelTest, AGeneratedHeroSpriteDrawsInItsColours) {
    ASSERT_TRUE(std::filesystem::exists(ProgramFolder() / "android/model/model")) << "the build packs the bundles";
    constexpr int W = 64, H = 64;
    REQUIRE_GL(device, W, H);
    Engine::ResourceManager& rm = Resources(false);
    rm.LoadCommonRes();
    ASSERT_TRUE(FramesUntil([&] { return rm.state() == Engine::STATE_LOADNORMAL; }));
    EXPECT_TRUE(Engine::ShaderMgr::Find("quor/Universal"));
    EXPECT_TRUE(Engine::ShaderMgr::Find("MyParticles/Alpha Blended"));

    std::shared_ptr<Host::Prefab> prefab;
    std::shared_ptr<Host::SpriteSet> atlas;
    rm.AsyncLoadModel(Engine::MODEL_LOAD_TYPE_CHARACTER, "hero_archer", {},
                      [&](Engine::AssetLoader&, Engine::AssetBundleInfo*, const std::shared_ptr<Host::Asset>& a) {
                          prefab = std::dynamic_pointer_cast<Host::Prefab>(a);
                      });
    rm.AsyncLoadModel(
        Engine::MODEL_LOAD_TYPE_CHARACTER, "hero_archer", {},
        [&](Engine::AssetLoader&, Engine::AssetBundleInfo*, const std::shared_ptr<Host::Asset>& a) {
            atlas = std::dynamic_pointer_cast<Host::SpriteSet>(a);
        },
        "hero_archer/hero_archer_atlas");
    ASSERT_TRUE(FramesUntil([&] { return prefab && atlas; }));

    // The first frame of the idle clip facing right, as the prefab's animation names it.
    const auto component = nlohmann::json::parse(prefab->root().components.at(0).properties);
    std::string frame;
    for (const auto& anim : component["anims"])
        if (anim["name"] == "hero_archer_idle_2") frame = anim["frames"][0];
    const Host::Sprite* sprite = atlas->Find(frame);
    ASSERT_NE(sprite, nullptr) << frame;

    Host::Mesh mesh;
    std::vector<Host::Vertex> vertices;
    for (std::size_t i = 0; i < sprite->vertices.size(); ++i)
        vertices.push_back({{sprite->vertices[i].x, sprite->vertices[i].y, 0}, {255, 255, 255, 255}, sprite->uv[i]});
    mesh.SetVertices(vertices);
    mesh.SetIndices(std::span<const std::uint16_t>(sprite->triangles));
    Host::Material material("Host/Unlit");
    material.SetColor("_Color", {1, 1, 1, 1});
    material.SetFloat("_UseTexture", 1.0f);
    material.SetTexture("_MainTex", std::shared_ptr<const Host::Texture2D>(atlas->texture()->texture()));

    // Two thirds of a pixel per texel whatever the atlas's pixels per unit: the 48-texel cell spans 32
    // pixels; the pivot (a quarter up) at (32, 24).
    device->Clear({0, 0, 0, 0});
    device->SetViewProjection(DeviceScenes::PixelCamera(W, H).ViewProjection(W, H));
    Host::MaterialPropertyBlock white;
    white.SetVectorArray("_color", std::vector<Host::Vector4>{{1, 1, 1, 1}});
    device->DrawMesh(mesh, 0, material, DeviceScenes::At(32, 24, sprite->pixelsPerUnit * 2 / 3), &white);
    auto pixel = [&](int x, int y) { return device->ReadPixels({x, y, 1, 1}).at(0); };
    EXPECT_EQ(pixel(32, 32), Host::Color32(214, 64, 52, 255));  // the body
    EXPECT_EQ(pixel(17, 17).a, 0);                              // the cell's corner stays clear
    EXPECT_EQ(pixel(5, 5), Host::Color32(0, 0, 0, 0));          // outside the sprite
    // The bow (wood) is held on the facing side, the right.
    const std::vector<Host::Color32> all = device->ReadPixels({0, 0, W, H});
    auto wood = [&](int x0, int x1) {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = x0; x < x1; ++x)
                n += all[static_cast<std::size_t>(y * W + x)] == Host::Color32(140, 90, 40, 255);
        return n;
    };
    EXPECT_GT(wood(33, W), 3);
    EXPECT_EQ(wood(0, 31), 0);
}

}  // namespace
