// A hero model loaded from the bundles the build packed, as the battle preload loads it: its prefab's
// animations over its atlas go through the loader into the sprite renderer, whose command buffer the
// scene's camera runs. The picture is left in the test's output folder.
#include "app/AssetBundleFixture.h"
#include "common/DeviceScenes.h"
#include "common/TestOutput.h"
#include "host/Camera.h"
#include "host/CommandLine.h"
#include "host/GameObject.h"
#include "host/Renderer.h"
#include "host/Screenshot.h"
#include "presentation/ClusterRenderManager.h"
#include "presentation/FrameAnimLoader.h"
#include "presentation/FrameSeqRender.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Host::Color32;

class FrameAnimLoaderGlTest : public Testing::AssetBundleFixture {
protected:
    FrameAnimLoaderGlTest() { Host::Application::SetStreamingAssetsPath(Host::CommandLine::DefaultPackagedPath()); }
};

TEST_F(FrameAnimLoaderGlTest, ABundledHeroIsDrawnByTheSpriteRendererThroughTheSceneCamera) {
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(Host::CommandLine::DefaultPackagedPath()) /
                                        "android/model/model"))
        << "the build packs the bundles";
    constexpr int W = 64, H = 64;
    REQUIRE_GL(device, W, H);
    Engine::ResourceManager& rm = Resources(false);
    rm.LoadCommonRes();
    ASSERT_TRUE(FramesUntil([&] { return rm.state() == Engine::STATE_LOADNORMAL; }));

    std::unique_ptr<Engine::FrameAnimComponent> model;
    std::string error = "not loaded";
    rm.AsyncLoadModel(Engine::MODEL_LOAD_TYPE_CHARACTER, "hero_archer", {},
                      [&](Engine::AssetLoader&, Engine::AssetBundleInfo* info, const std::shared_ptr<Host::Asset>& a) {
                          auto prefab = std::dynamic_pointer_cast<Host::Prefab>(a);
                          if (prefab && info && info->assetBundle)
                              model = Engine::FrameAnimLoader::FromBundle(*prefab, *info->assetBundle, &error);
                      });
    ASSERT_TRUE(FramesUntil([&] { return model != nullptr; })) << error;
    // Two skins of an idle and an attack clip in eight directions.
    EXPECT_EQ(model->anims.size(), 32u);

    // A scene camera mapping one world unit to one pixel, world (0, 0) at the bottom left.
    auto* cameraObject = Host::GameObject::Create("BattleCamera");
    auto* camera = cameraObject->AddComponent<Host::Camera>(true);
    cameraObject->transform()->SetPosition({W / 2.0f, H / 2.0f, -10});
    camera->orthographicSize = H / 2.0f;
    camera->renderCamera().backgroundColor = {0, 0, 0, 1};

    Engine::ClusterRenderManager renderer(&camera->renderCamera());
    renderer.SetEnable(true);
    renderer.AddFrameAnimComponents(Engine::RenderLayer::RL_Hero, {model.get()});
    Engine::FrameSeqRender hero;
    hero.SetLayer(Engine::RenderLayer::RL_Hero);
    // Two thirds of a pixel per texel whatever the atlas's pixels per unit (the 48-texel cell spans 32
    // pixels); the pivot (a quarter up the cell) at (32, 24).
    ASSERT_FALSE(model->anims.empty());
    ASSERT_FALSE(model->anims.front().keyframes.empty());
    const float scale = model->anims.front().keyframes.front()->pixelsPerUnit * 2 / 3;
    hero.SetPosition({32, 24, 0});
    hero.SetScale({scale, scale, 1});
    renderer.AddRenderComp(&hero, model.get());
    hero.SetSequence(Util::FName("hero_archer_idle_2"));  // facing right
    hero.Update(0);
    renderer.LateUpdate(0);
    Host::Renderer::RenderScene(*device);

    const auto folder = Testing::OutputFolder();
    EXPECT_TRUE(Host::Screenshot::Capture(*device, (folder / "hero.png").string()));
    auto pixel = [&](int x, int y) { return device->ReadPixels({x, y, 1, 1}).at(0); };
    EXPECT_EQ(pixel(32, 32), Color32(214, 64, 52, 255));  // the body in the generator's colour
    EXPECT_EQ(pixel(5, 60), Color32(0, 0, 0, 255));       // the camera's background
    // The bow (wood) is held on the facing side, the right; the figure is outlined.
    const std::vector<Color32> all = device->ReadPixels({0, 0, W, H});
    auto count = [&](Color32 c, int x0, int x1) {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = x0; x < x1; ++x) n += all[static_cast<std::size_t>(y * W + x)] == c ? 1 : 0;
        return n;
    };
    const Color32 wood(140, 90, 40, 255), ink(22, 20, 30, 255);
    EXPECT_GT(count(wood, 33, W), 3);
    EXPECT_EQ(count(wood, 0, 31), 0);
    EXPECT_GT(count(ink, 0, W), 3);
    EXPECT_EQ(device->drawErrors(), 0u);
    renderer.Dispose();
}

}  // namespace
