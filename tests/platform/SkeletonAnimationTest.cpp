// The timed skeleton: a clip's frames from a bundled sprite set shown by time through the object's sprite
// renderer, completion once for a one-shot and at each loop, the set-up pose, template decoding; under
// EGL the frame of the moment drawn at its place.
#include "host/SkeletonAnimation.h"

#include "common/DeviceScenes.h"
#include "common/LogCapture.h"
#include "common/TestOutput.h"
#include "host/AssetBundle.h"
#include "host/Camera.h"
#include "host/FrameLoop.h"
#include "host/GameObject.h"
#include "host/NullDevice.h"
#include "host/Renderer.h"
#include "host/Scene.h"
#include "host/Screenshot.h"
#include "host/Transform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Host::Color32;

// Four frames of 16 x 16 pixels side by side, each in its own colour, and a grey set-up pose.
const Color32 kFrameColours[] = {{230, 40, 40, 255}, {40, 220, 40, 255}, {40, 60, 230, 255}, {240, 220, 30, 255}};
constexpr Color32 kPose{128, 128, 128, 255};

std::string AtlasPng() {
    std::vector<Color32> pixels(80 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 80; ++x)
            pixels[static_cast<std::size_t>(y * 80 + x)] = x < 64 ? kFrameColours[x / 16] : kPose;
    return Host::Screenshot::EncodePng(80, 16, pixels);
}

// A bundle as the art generator writes a skeleton: texture, sprite set and a prefab naming both.
std::unique_ptr<Host::AssetBundle> SkeletonBundle() {
    Host::BundleWriter w;
    w.Add("fx_ui_tex", Host::AssetType::Texture, AtlasPng());
    w.Add("fx_ui_atlas", Host::AssetType::SpriteSet,
          R"({"texture":"fx_ui_tex","pixelsPerUnit":16,"sprites":[
              {"name":"win_0","rect":[0,0,16,16]},{"name":"win_1","rect":[16,0,16,16]},
              {"name":"win_2","rect":[32,0,16,16]},{"name":"win_3","rect":[48,0,16,16]},
              {"name":"pose","rect":[64,0,16,16]}]})");
    w.Add("fx_ui", Host::AssetType::Prefab,
          R"({"name":"fx_ui","components":[{"type":"SkeletonAnimation","atlas":"fx_ui_atlas","setup":"pose",
              "clips":{"win":{"length":0.4,"frames":["win_0","win_1","win_2","win_3"]},"idle":0.5}}]})");
    return Host::AssetBundle::LoadFromMemory(w.Finish());
}

class SkeletonAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        bundle = SkeletonBundle();
        ASSERT_TRUE(bundle);
        prefab = bundle->LoadAsset<Host::Prefab>("fx_ui");
        ASSERT_TRUE(prefab);
        object = prefab->Instantiate();
        skeleton = object->GetComponent<Host::TimedSkeletonAnimation>();
        renderer = object->GetComponent<Host::SpriteRenderer>();
        ASSERT_NE(skeleton, nullptr);
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override { Host::Scene::Current().Clear(); }

    // The name of the sprite the renderer draws now, "" when it draws nothing.
    std::string Shown() const {
        Host::Drawable d;
        if (!renderer->Collect(d)) return "";
        EXPECT_EQ(d.mesh->vertices().at(0).uv, renderer->atlasSprite->uv.at(0));
        return renderer->atlasSprite->name;
    }

    std::unique_ptr<Host::AssetBundle> bundle;
    std::shared_ptr<Host::Prefab> prefab;
    Host::GameObject* object = nullptr;
    Host::TimedSkeletonAnimation* skeleton = nullptr;
    Host::SpriteRenderer* renderer = nullptr;
};

TEST_F(SkeletonAnimationTest, AOneShotShowsItsFramesByTimeAndCompletesOnce) {
    std::vector<std::string> done;
    skeleton->AddCompleteHandler([&](const std::string& name) { done.push_back(name); });
    EXPECT_EQ(Shown(), "pose");
    EXPECT_FALSE(skeleton->SetAnimation(0, "lose", false));
    EXPECT_FALSE(skeleton->SetAnimation(1, "win", false));
    // Through the frame loop, as the program plays it: 30 ms a frame once the loop runs.
    Host::FrameLoop loop(std::make_unique<Host::SteppedClock>(0.03));
    loop.Step(1);
    ASSERT_TRUE(skeleton->SetAnimation(0, "win", false));
    struct Step {
        int frames;
        const char* shown;
        std::size_t completions;
    };
    const Step steps[] = {{0, "win_0", 0}, {1, "win_0", 0}, {3, "win_1", 0}, {4, "win_2", 0},
                          {3, "win_3", 0}, {3, "win_3", 1}, {10, "win_3", 1}};
    for (const Step& s : steps) {
        loop.Step(s.frames);
        EXPECT_EQ(Shown(), s.shown) << "at " << skeleton->time() << " s";
        EXPECT_EQ(done.size(), s.completions) << "at " << skeleton->time() << " s";
    }
    EXPECT_EQ(done, (std::vector<std::string>{"win"}));
    // A looping play completes at each end and starts over at its first frame.
    skeleton->SetAnimation(0, "win", true);
    skeleton->Advance(0.45f);
    EXPECT_EQ(Shown(), "win_0");
    skeleton->Advance(0.4f);
    EXPECT_EQ(done.size(), 3u);
    // A clip with no frames keeps time and shows the set-up pose; cleared tracks show it too.
    skeleton->SetAnimation(0, "idle", false);
    EXPECT_EQ(Shown(), "pose");
    skeleton->Advance(0.6f);
    EXPECT_EQ(done.back(), "idle");
    skeleton->SetAnimation(0, "win", false);
    skeleton->Advance(0.25f);
    skeleton->ClearTracks();
    EXPECT_EQ(Shown(), "pose");
    EXPECT_EQ(skeleton->frameIndex(), -1);
}

TEST_F(SkeletonAnimationTest, TheSetUpPoseRestartsTheClipAndDrawsOnTheNullDevice) {
    skeleton->SetAnimation(0, "win", false);
    skeleton->Advance(0.3f);
    EXPECT_EQ(Shown(), "win_3");
    skeleton->SetToSetupPose();
    EXPECT_EQ(Shown(), "win_0");
    // One draw of the atlas cut, in the transparent queue, as the device receives it.
    Host::NullDevice device(64, 64);
    device.SetRecording(true);
    Host::RenderCamera camera = DeviceScenes::PixelCamera(64, 64);
    const Host::RenderCamera* cameras[] = {&camera};
    Host::Renderer::RenderScene(device, cameras);
    int draws = 0;
    for (const Host::DeviceCall& call : device.calls())
        if (call.kind == Host::DeviceCall::Kind::Draw) {
            ++draws;
            EXPECT_EQ(call.shader, "Host/Unlit");
            EXPECT_EQ(call.blendMode, Host::BlendMode::Alpha);
        }
    EXPECT_EQ(draws, 1);
}

TEST(SkeletonTemplateTest, FormsAndErrors) {
    Host::SkeletonTemplate t;
    ASSERT_TRUE(Host::TimedSkeletonAnimation::ParseTemplate(
        R"({"atlas":"a","clips":{"x":1.5,"y":{"length":0.2,"frames":["f0","f1"]}}})", t, nullptr));
    EXPECT_EQ(t.atlas, "a");
    EXPECT_EQ(t.clips.at("x").length, 1.5f);
    EXPECT_EQ(t.clips.at("y").frames, (std::vector<std::string>{"f0", "f1"}));
    for (const char* bad :
         {R"({"clips":{"a":-1}})", R"({"clips":{"a":{"frames":["f"]}}})",
          R"({"clips":{"a":{"length":1,"frames":[3]}}})", R"({"atlas":4,"clips":{}})", R"([])", R"({"clips":[]})"}) {
        std::string why;
        EXPECT_FALSE(Host::TimedSkeletonAnimation::ParseTemplate(bad, t, &why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

TEST(SkeletonBundleTest, ASkeletonWhoseSpriteSetIsMissingKeepsTimeAndDrawsNothing) {
    Host::BundleWriter w;
    w.Add("fx", Host::AssetType::Prefab,
          R"({"name":"fx","components":[{"type":"SkeletonAnimation","atlas":"gone","clips":{"win":0.5}}]})");
    auto bundle = Host::AssetBundle::LoadFromMemory(w.Finish());
    Testing::LogCapture log;
    auto prefab = bundle->LoadAsset<Host::Prefab>("fx");
    ASSERT_TRUE(prefab);
    EXPECT_EQ(log.Texts(Host::LogType::Error).size(), 1u);
    Host::GameObject* object = prefab->Instantiate();
    auto* skeleton = object->GetComponent<Host::TimedSkeletonAnimation>();
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(object->GetComponent<Host::SpriteRenderer>(), nullptr);
    EXPECT_TRUE(skeleton->SetAnimation(0, "win", false));
    Host::Scene::Current().Clear();
}

TEST_F(SkeletonAnimationTest, UnderGlTheFrameOfTheMomentIsDrawnAtItsPlace) {
    constexpr int W = 64, H = 64;
    REQUIRE_GL(device, W, H);
    // One unit is 16 pixels at this camera: the 16-pixel frame covers a unit about the object.
    auto* cameraObject = Host::GameObject::Create("Camera");
    cameraObject->transform()->SetPosition({0, 0, -10});
    auto* camera = cameraObject->AddComponent<Host::Camera>(true);
    camera->orthographicSize = 2;
    camera->aspect = 1;
    camera->renderCamera().backgroundColor = {0, 0, 0, 1};
    object->transform()->SetPosition({-1, 0, 0});
    skeleton->SetAnimation(0, "win", false);
    skeleton->Advance(0.25f);  // the third frame
    Host::Renderer::RenderScene(*device);
    EXPECT_EQ(device->drawErrors(), 0u);
    EXPECT_TRUE(Host::Screenshot::Capture(*device, (Testing::OutputFolder() / "skeleton.png").string()));
    auto near = [](Color32 a, Color32 b) {
        return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
    };
    // The object's unit square: x 8..24, y 24..40 in pixels; the rest stays black.
    const Color32 at = device->ReadPixels({16, 32, 1, 1}).at(0);
    EXPECT_TRUE(near(at, kFrameColours[2])) << int(at.r) << "," << int(at.g) << "," << int(at.b);
    const Color32 beside = device->ReadPixels({48, 32, 1, 1}).at(0);
    EXPECT_TRUE(near(beside, {0, 0, 0, 255})) << int(beside.r) << "," << int(beside.g) << "," << int(beside.b);
    // The last frame, once the one-shot ended.
    skeleton->Advance(1.0f);
    Host::Renderer::RenderScene(*device);
    const Color32 last = device->ReadPixels({16, 32, 1, 1}).at(0);
    EXPECT_TRUE(near(last, kFrameColours[3])) << int(last.r) << "," << int(last.g) << "," << int(last.b);
}

}  // namespace
