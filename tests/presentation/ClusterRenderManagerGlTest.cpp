// The sprite renderer's draws through a real GL device (EGL, offscreen): the sprite program's
// slice choice, corner discard, colour modes, the shadow pass and the layer order, by their pixels.
#include "common/DeviceScenes.h"
#include "common/SpriteAtlases.h"
#include "common/TestOutput.h"
#include "host/Screenshot.h"
#include "presentation/ClusterRenderManager.h"
#include "presentation/FrameSeqRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using Engine::ClusterRenderManager;
using Engine::FrameSeqRender;
using Engine::RenderLayer;
using Host::Color32;

constexpr int W = 64;
constexpr int H = 64;

void ExpectPixel(Host::Device& device, int x, int y, Color32 expected, int tolerance = 2) {
    const Color32 p = device.ReadPixels({x, y, 1, 1}).at(0);
    EXPECT_NEAR(p.r, expected.r, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(p.g, expected.g, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(p.b, expected.b, tolerance) << "at " << x << "," << y;
}

class ClusterRenderManagerGlTest : public ::testing::Test {
protected:
    ClusterRenderManagerGlTest() {
        camera = DeviceScenes::PixelCamera(W, H);
        camera.backgroundColor = {1, 1, 1, 1};
        renderer.SetEnable(true);
    }

    // A registered instance on `layer`, playing `sequence`, its local unit square scaled to `size`
    // pixels with its bottom centre at (x, y).
    std::unique_ptr<FrameSeqRender> Sprite(RenderLayer layer, const Engine::FrameAnimComponent* model,
                                           const char* sequence, float x, float y, float size = 16) {
        auto sprite = std::make_unique<FrameSeqRender>();
        sprite->SetLayer(layer);
        sprite->SetPosition({x, y, 0});
        sprite->SetScale({size, size, 1});
        renderer.AddRenderComp(sprite.get(), model);
        if (sequence) sprite->SetSequence(Util::FName(sequence));
        sprite->Update(0);
        return sprite;
    }

    void Draw(Host::Device& device) {
        renderer.LateUpdate(0);
        const Host::RenderCamera* cameras[] = {&camera};
        device.RenderFrame(cameras, {});
    }

    Testing::ShadowResources resources;
    Host::RenderCamera camera;
    ClusterRenderManager renderer{&camera};
};

TEST_F(ClusterRenderManagerGlTest, EachInstanceSamplesItsOwnAtlasSlice) {
    REQUIRE_GL(device, W, H);
    auto red = Testing::QuadModel(Testing::MakeAtlas(4, 4, {255, 0, 0, 255}), {"red"});
    auto blue = Testing::QuadModel(Testing::MakeAtlas(4, 4, {0, 0, 255, 255}), {"blue"});
    auto a = Sprite(RenderLayer::RL_Effect, red.get(), "red", 16, 8);
    auto b = Sprite(RenderLayer::RL_Effect, blue.get(), "blue", 48, 8);
    ASSERT_EQ(a->UnitIndex(), b->UnitIndex());
    ASSERT_EQ(b->TextureIndex(), 1);
    Draw(*device);
    ExpectPixel(*device, 16, 16, {255, 0, 0, 255});
    ExpectPixel(*device, 48, 16, {0, 0, 255, 255});
    ExpectPixel(*device, 32, 16, {255, 255, 255, 255});
    ExpectPixel(*device, 16, 30, {255, 255, 255, 255});
}

TEST_F(ClusterRenderManagerGlTest, CornersPastTheFrameCountDrawNothing) {
    REQUIRE_GL(device, W, H);
    auto atlas = Testing::MakeAtlas(4, 4, {0, 160, 0, 255});
    // "wide": two squares side by side (12 corners); "narrow": the left square only (6 corners).
    auto wide = std::make_shared<Host::Sprite>(*Testing::QuadSprite(atlas, -0.5f, 0, 0.5f, 1));
    for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) wide->triangles.push_back(static_cast<std::uint16_t>(i + 4));
    for (auto v : {Host::Vector2{1, 0}, Host::Vector2{1, 1}, Host::Vector2{2, 1}, Host::Vector2{2, 0}}) {
        wide->vertices.push_back(v);
        wide->uv.push_back({0.5f, 0.5f});
    }
    Engine::FrameAnimComponent model;
    // "right" follows "narrow" in the frame data: only the corner count keeps "narrow" off it.
    model.anims.push_back(Testing::Anim("narrow", {Testing::QuadSprite(atlas, -0.5f, 0, 0.5f, 1)}));
    model.anims.push_back(Testing::Anim("right", {Testing::QuadSprite(atlas, 1, 0, 2, 1)}));
    model.anims.push_back(Testing::Anim("wide", {wide}));
    auto narrow = Sprite(RenderLayer::RL_Common, &model, "narrow", 16, 4, 10);
    auto full = Sprite(RenderLayer::RL_Common, &model, "wide", 16, 34, 10);
    ASSERT_EQ(renderer.GetLayer(RenderLayer::RL_Common)->GetRenderUnit(0)->MaxTriangles(), 12);
    Draw(*device);
    ExpectPixel(*device, 16, 9, {0, 160, 0, 255});
    ExpectPixel(*device, 26, 9, {255, 255, 255, 255});  // the second square is not drawn
    ExpectPixel(*device, 16, 39, {0, 160, 0, 255});
    ExpectPixel(*device, 26, 39, {0, 160, 0, 255});
}

TEST_F(ClusterRenderManagerGlTest, AddedAndMultipliedColours) {
    REQUIRE_GL(device, W, H);
    auto grey = Testing::QuadModel(Testing::MakeAtlas(4, 4, {128, 128, 128, 255}), {"grey"});
    auto plain = Sprite(RenderLayer::RL_Effect, grey.get(), "grey", 10, 4, 12);
    auto added = Sprite(RenderLayer::RL_Effect, grey.get(), "grey", 32, 4, 12);
    auto multiplied = Sprite(RenderLayer::RL_Effect, grey.get(), "grey", 54, 4, 12);
    added->SetAddColor({100, 0, 200, 255});
    multiplied->SetMulColor({255, 0, 128, 0});
    Draw(*device);
    ExpectPixel(*device, 10, 10, {128, 128, 128, 255});
    ExpectPixel(*device, 32, 10, {228, 128, 255, 255});  // blue saturates
    ExpectPixel(*device, 54, 10, {128, 0, 64, 255});
}

TEST_F(ClusterRenderManagerGlTest, HeroesCastAFlattenedShadowUnderTheirSprite) {
    REQUIRE_GL(device, W, H);
    auto model = Testing::QuadModel(Testing::MakeAtlas(4, 4, {0, 0, 255, 255}), {"idle"});
    // Sprite plane: x in [-0.5, 0.5], y in [0, 1]; the shadow maps y to 0.1 - 0.3 y and shears
    // x by -0.3 y, so at scale 20 it covers rows 14 to 22 below the sprite's rows 20 to 40.
    auto hero = Sprite(RenderLayer::RL_Hero, model.get(), "idle", 32, 20, 20);
    Draw(*device);
    const Color32 shadow{179, 179, 179, 255};  // black at 0.3 over white
    ExpectPixel(*device, 32, 17, shadow);
    ExpectPixel(*device, 32, 21, {0, 0, 255, 255});  // the sprite over its own shadow
    ExpectPixel(*device, 32, 30, {0, 0, 255, 255});
    ExpectPixel(*device, 32, 12, {255, 255, 255, 255});
    // A monster does the same; a common sprite has no shadow.
    auto common = Sprite(RenderLayer::RL_Common, model.get(), "idle", 10, 40, 10);
    Draw(*device);
    ExpectPixel(*device, 10, 39, {255, 255, 255, 255});
}

TEST_F(ClusterRenderManagerGlTest, LayersDrawInOrder) {
    REQUIRE_GL(device, W, H);
    auto red = Testing::QuadModel(Testing::MakeAtlas(4, 4, {255, 0, 0, 255}), {"a"});
    auto green = Testing::QuadModel(Testing::MakeAtlas(4, 4, {0, 255, 0, 255}), {"a"});
    auto blue = Testing::QuadModel(Testing::MakeAtlas(4, 4, {0, 0, 255, 255}), {"a"});
    // Registered against the drawing order, so only the layers can put them right.
    auto front = Sprite(RenderLayer::RL_Effect, blue.get(), "a", 40, 40);
    auto monsterA = Sprite(RenderLayer::RL_Monster, green.get(), "a", 40, 40);
    auto monsterB = Sprite(RenderLayer::RL_Monster, green.get(), "a", 16, 10);
    auto back = Sprite(RenderLayer::RL_BkgEffect, red.get(), "a", 16, 10);
    Draw(*device);
    ExpectPixel(*device, 16, 18, {0, 255, 0, 255});  // a monster over a background effect
    ExpectPixel(*device, 40, 48, {0, 0, 255, 255});  // an effect over a monster
}

// Cells of a 64 x 64 atlas: 4 discs of different colours on transparent ground, one per frame.
std::shared_ptr<Host::Texture2D> DiscAtlas(Color32 tint) {
    auto atlas = std::make_shared<Host::Texture2D>(64, 64);
    atlas->filterMode = Host::FilterMode::Point;
    std::vector<Color32> pixels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int cell = (y / 32) * 2 + x / 32;
            const float dx = static_cast<float>(x % 32) - 15.5f, dy = static_cast<float>(y % 32) - 15.5f;
            const float radius = 8.0f + 2.0f * static_cast<float>(cell);
            if (dx * dx + dy * dy > radius * radius) continue;
            const auto shade = static_cast<std::uint8_t>(120 + 40 * cell);
            pixels[static_cast<std::size_t>(y * 64 + x)] = {static_cast<std::uint8_t>(tint.r * shade / 255),
                                                            static_cast<std::uint8_t>(tint.g * shade / 255),
                                                            static_cast<std::uint8_t>(tint.b * shade / 255), 255};
        }
    atlas->SetPixels32(pixels);
    return atlas;
}

std::unique_ptr<Engine::FrameAnimComponent> DiscModel(Color32 tint) {
    auto atlas = DiscAtlas(tint);
    std::vector<std::shared_ptr<const Host::Sprite>> frames;
    for (int cell = 0; cell < 4; ++cell) {
        const float u = 0.5f * static_cast<float>(cell % 2), v = 0.5f * static_cast<float>(cell / 2);
        frames.push_back(Testing::QuadSprite(atlas, -0.5f, 0, 0.5f, 1, u, v, u + 0.5f, v + 0.5f));
    }
    auto model = std::make_unique<Engine::FrameAnimComponent>();
    model->anims.push_back(Testing::Anim("pulse", std::move(frames), true, 0.1f));
    return model;
}

// Animated sprites in every layer, with shadows, written as a PNG for a person to look at.
TEST(ClusterRenderManagerSceneTest, ABattleFrameInEveryLayer) {
    constexpr int SW = 320, SH = 240;
    REQUIRE_GL(device, SW, SH);
    Testing::ShadowResources resources;
    Host::RenderCamera camera = DeviceScenes::PixelCamera(SW, SH);
    camera.backgroundColor = {0.55f, 0.7f, 0.45f, 1};
    ClusterRenderManager renderer(&camera);
    renderer.SetEnable(true);
    const std::pair<RenderLayer, Color32> layers[] = {{RenderLayer::RL_BkgEffect, {255, 200, 60, 255}},
                                                      {RenderLayer::RL_Hero, {60, 120, 255, 255}},
                                                      {RenderLayer::RL_Monster, {230, 50, 50, 255}},
                                                      {RenderLayer::RL_Effect, {255, 255, 255, 255}},
                                                      {RenderLayer::RL_Common, {160, 60, 220, 255}}};
    std::vector<std::unique_ptr<Engine::FrameAnimComponent>> models;
    std::vector<std::unique_ptr<FrameSeqRender>> sprites;
    for (std::size_t l = 0; l < std::size(layers); ++l) {
        models.push_back(DiscModel(layers[l].second));
        for (int i = 0; i < 5; ++i) {
            const float x = 30.0f + 60.0f * static_cast<float>(i) + 8.0f * static_cast<float>(l);
            const float y = 30.0f + 36.0f * static_cast<float>(l);
            auto shadow = std::make_unique<FrameSeqRender>();
            shadow->SetLayer(RenderLayer::RL_EffectShadow);
            shadow->SetPosition({x, y + 2, 0});
            shadow->SetScale({100, 40, 1});
            renderer.AddRenderComp(shadow.get(), nullptr);
            shadow->Update(0);
            sprites.push_back(std::move(shadow));
            auto sprite = std::make_unique<FrameSeqRender>();
            sprite->SetLayer(layers[l].first);
            sprite->SetPosition({x, y, 0});
            sprite->SetScale({40, 40, 1});
            sprite->SetSortingOrder(-static_cast<int>(y));
            renderer.AddRenderComp(sprite.get(), models.back().get());
            sprite->SetSequence(Util::FName("pulse"));
            sprite->SetLoop(true);
            sprites.push_back(std::move(sprite));
        }
    }
    // A few frames of play: each sprite starts a step later than its left neighbour.
    for (int frame = 0; frame < 6; ++frame) {
        for (std::size_t i = 0; i < sprites.size(); ++i)
            if (frame >= static_cast<int>(i % 10) / 2) sprites[i]->Update(0.11f);
        renderer.LateUpdate(0.11f);
        const Host::RenderCamera* cameras[] = {&camera};
        device->RenderFrame(cameras, {});
    }
    const std::filesystem::path png = Testing::OutputFolder() / "battle-sprites.png";
    ASSERT_TRUE(Host::Screenshot::Capture(*device, png.string()));
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
    // The common layer's first sprite is on top of everything at its centre.
    const Color32 centre = device->ReadPixels({30 + 32, 30 + 36 * 4 + 20, 1, 1}).at(0);
    EXPECT_GT(centre.b, centre.g);
    EXPECT_GT(centre.r, centre.g);
    // Ground shadows darken the grass beside a sprite's feet.
    const Color32 grass = device->ReadPixels({5, 5, 1, 1}).at(0);
    const Color32 shade = device->ReadPixels({30, 32, 1, 1}).at(0);
    EXPECT_LT(shade.g, grass.g);
    EXPECT_EQ(renderer.CommandBuffer().size(), 8u);  // shadows, 5 layers, 2 shadow passes
}

}  // namespace
