// The blood alert: its timers, the pulse, the overlay in front of the camera, and its load.
#include "presentation/PostProcessChain.h"

#include "app/AssetBundleFixture.h"
#include "common/DeviceScenes.h"
#include "common/LogCapture.h"
#include "host/CommandLine.h"
#include "host/Renderer.h"
#include "host/Scene.h"
#include "host/Transform.h"

#include <gtest/gtest.h>

namespace {

using Engine::PostProcess;
using Engine::PostProcessChain;

// Steps the blood alert by hand and checks its remaining time, its pulse and the overlay hung on
// the camera. AddPostProcess starts or extends the alert, Update advances it, and OnAlertLoaded
// supplies the model; hit and load may come in either order. The chain is a singleton that
// outlives a test, so each fixture disposes it and then releases it. The value here is the length
// of one alert in seconds.
const float kAlert[] = {1.5f};

// Calls OnAlertLoaded directly with a model made in code, so timers and placement are tested
// without bundles or a graphics device.
class PostProcessChainTest : public ::testing::Test {
protected:
    PostProcessChainTest() {
        auto* object = Host::GameObject::Create("BattleCamera");
        camera = object->AddComponent<Host::Camera>(true);
        camera->orthographicSize = 9.6f;
        camera->aspect = 9.0f / 16.0f;
    }
    ~PostProcessChainTest() override {
        // The overlay is a child of the camera, so the chain goes before the scene is cleared.
        // Dispose alone does not free the chain; ReleaseDisposed does.
        chain().Dispose();
        PostProcessChain::ReleaseDisposed();
        Host::Scene::Current().Clear();
    }
    static PostProcessChain& chain() { return *PostProcessChain::Instance(); }
    static Host::Prefab Model() {
        Host::PrefabNode root;
        root.name = "fx_yujing";
        return Host::Prefab("fx_yujing", root);
    }
    Host::Camera* camera;
};

TEST_F(PostProcessChainTest, ASecondHitExtendsTheAlertWithoutRestartingThePulse) {
    const Host::Prefab model = Model();
    chain().OnAlertLoaded(&model, nullptr, camera);
    chain().AddPostProcess(PostProcess::BloodAlert, kAlert);
    ASSERT_TRUE(chain().AlertRenderer()->enabled());
    chain().Update(0.5f);
    chain().Update(0.5f);
    EXPECT_NEAR(chain().Info(PostProcess::BloodAlert).remain, 0.5f, 1e-6f);
    chain().AddPostProcess(PostProcess::BloodAlert, kAlert);
    // The second hit sets the remaining time back to 1.5 s and does not add to the 0.5 s left. The
    // pulse runs on its own time, which stays at 1.0 s, so the colour does not jump.
    EXPECT_NEAR(chain().Info(PostProcess::BloodAlert).remain, 1.5f, 1e-6f);
    EXPECT_NEAR(chain().Info(PostProcess::BloodAlert).time, 1.0f, 1e-6f);
    // 1.0 s x 1.5 = 1.5 on a ping-pong of 0.8: falling, at 0.1.
    EXPECT_NEAR(chain().TintColor().a, 0.1f, 1e-5f);
    chain().Update(0.2f);  // 1.8 on the ping-pong: rising again from 0 at 1.6
    EXPECT_NEAR(chain().TintColor().a, 0.2f, 1e-5f);

    // Uses up exactly what is left: 1.5 - 0.2 = 1.3 s.
    chain().Update(1.3f);
    EXPECT_FALSE(chain().IsActive(PostProcess::BloodAlert));
    EXPECT_FALSE(chain().AlertRenderer()->enabled());
    EXPECT_EQ(chain().Info(PostProcess::BloodAlert).time, 0.0f) << "the next alert starts transparent";
}

TEST_F(PostProcessChainTest, TheOverlaySitsInFrontOfTheCameraScaledToItsView) {
    const Host::Prefab model = Model();
    chain().OnAlertLoaded(&model, nullptr, camera);
    Host::GameObject* fx = chain().AlertObject();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->transform()->parent(), camera->transform());
    EXPECT_EQ(fx->transform()->localPosition().z, 3.0f) << "in front of the camera";
    EXPECT_FALSE(chain().AlertRenderer()->enabled()) << "hidden until a hit";
    chain().AddPostProcess(PostProcess::BloodAlert, kAlert);
    chain().Update(0.1f);
    const Host::Vector3 s = fx->transform()->localScale();
    EXPECT_NEAR(s.x, 0.15f, 1e-6f);
    EXPECT_NEAR(s.y, 0.15f, 1e-6f);
    EXPECT_EQ(s.z, 0.0f);
    chain().Clear();
    // Clear switches the whole object off, whereas an alert that runs out only disables its
    // renderer.
    EXPECT_FALSE(fx->activeSelf());
}

TEST_F(PostProcessChainTest, AHitBeforeTheLoadShowsAtTheLoadAndAFailedLoadLeavesOnlyTheTimers) {
    chain().AddPostProcess(PostProcess::BloodAlert, kAlert);
    chain().Update(0.2f);
    EXPECT_TRUE(chain().IsActive(PostProcess::BloodAlert));
    chain().OnAlertLoaded(nullptr, nullptr, camera);  // the load failed
    EXPECT_EQ(chain().AlertObject(), nullptr);
    chain().Update(0.2f);
    // The timers ran on through the failed load: 1.5 - 0.2 - 0.2 = 1.1 s.
    EXPECT_NEAR(chain().Info(PostProcess::BloodAlert).remain, 1.1f, 1e-6f);

    const Host::Prefab model = Model();
    chain().OnAlertLoaded(&model, nullptr, camera);
    ASSERT_NE(chain().AlertRenderer(), nullptr);
    // The alert is still active when the model arrives, so the overlay shows at once, without
    // waiting for an Update.
    EXPECT_TRUE(chain().AlertRenderer()->enabled());
}

// The real load from the packaged bundles: a scene disposed while "fx_yujing" loads gets nothing
// made on its camera; one that waits gets the overlay.
class PostProcessChainLoadTest : public Testing::AssetBundleFixture {
protected:
    PostProcessChainLoadTest() { Host::Application::SetStreamingAssetsPath(Host::CommandLine::DefaultPackagedPath()); }
    ~PostProcessChainLoadTest() override {
        // Instance() makes a new chain when there is no live one, so asking it without this check
        // could create one just to dispose it.
        if (PostProcessChain::HasInstance()) PostProcessChain::Instance()->Dispose();
        PostProcessChain::ReleaseDisposed();
    }
};

TEST_F(PostProcessChainLoadTest, ADisposedChainGetsNoOverlayWhenTheLoadCompletes) {
    auto* camera = Host::GameObject::Create("Main")->AddComponent<Host::Camera>(true);
    Resources();
    PostProcessChain* disposed = PostProcessChain::Instance();
    // No frame has run since the chain was made, so its load is still under way when it is
    // disposed. The pointer may still be read below, because the object lives until
    // ReleaseDisposed.
    disposed->Dispose();
    PostProcessChain* live = PostProcessChain::Instance();
    ASSERT_TRUE(FramesUntil([&] { return live->AlertObject() != nullptr; }));
    EXPECT_EQ(live->AlertObject()->transform()->parent(), camera->transform());
    EXPECT_EQ(disposed->AlertObject(), nullptr);
    // Only the live chain's overlay is on the camera.
    EXPECT_EQ(camera->transform()->childCount(), 1);
}

}  // namespace

namespace {

TEST_F(PostProcessChainLoadTest, TheLoadedOverlayCoversTheViewOfTheCameraItIsIn) {
    // 36 x 64 has the camera's 9:16 aspect.
    constexpr int W = 36, H = 64;
    REQUIRE_GL(device, W, H);
    auto* cameraObject = Host::GameObject::Create("Main");
    cameraObject->transform()->SetPosition({0, 0, -10});
    auto* camera = cameraObject->AddComponent<Host::Camera>(true);
    camera->orthographicSize = 9.6f;
    camera->aspect = 9.0f / 16.0f;
    // Opaque black, so a pixel that is not black must come from the overlay.
    camera->renderCamera().backgroundColor = {0, 0, 0, 1};
    Engine::ResourceManager& rm = Resources(false);
    rm.LoadCommonRes();
    ASSERT_TRUE(FramesUntil([&] { return rm.state() == Engine::STATE_LOADNORMAL; }));
    PostProcessChain* chain = PostProcessChain::Instance();
    ASSERT_TRUE(FramesUntil([&] { return chain->AlertObject() != nullptr; }));
    chain->AddPostProcess(PostProcess::BloodAlert, kAlert);
    // 0.533 s x 1.5 = 0.8, the top of the ping-pong. About 0.97 s of the alert is left, which the
    // later step of 2.0 s more than uses up.
    chain->Update(0.8f / 1.5f);  // the pulse at its height
    EXPECT_NEAR(chain->TintColor().a, 0.8f, 1e-5f);
    Host::Renderer::RenderScene(*device);
    EXPECT_EQ(device->drawErrors(), 0u);
    // The first frame of "fx_yujing" is a red disc in the middle of its cell, doubled by the shader.
    const Host::Color32 centre = device->ReadPixels({W / 2, H / 2, 1, 1}).at(0);
    EXPECT_EQ(centre, Host::Color32(255, 80, 80, 255));
    chain->Update(2.0f);  // the alert ends: the overlay is hidden
    Host::Renderer::RenderScene(*device);
    // The plain background again, in the same pixel that was red before.
    EXPECT_EQ(device->ReadPixels({W / 2, H / 2, 1, 1}).at(0), Host::Color32(0, 0, 0, 255));
}

}  // namespace
