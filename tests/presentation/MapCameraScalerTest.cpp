// Camera fitting for any screen, and the zooms with their callbacks.
#include "presentation/MapCameraScaler.h"

#include "host/GameObject.h"
#include "host/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Drives a scaler over one camera and reads the result back from that camera's orthographicSize.
// Start and Fit settle the resting size, a Play call sets a zoom going, and Tick moves it along
// the curve. The curve here runs straight from 0 to 1 in 0.8 s, so sizes between the ends can be
// worked out by hand.
class MapCameraScalerTest : public ::testing::Test {
protected:
    MapCameraScalerTest() {
        camera = Host::GameObject::Create("BattleCamera")->AddComponent<Host::Camera>(true);
        scaler.cameras = {camera};
        scaler.curve = Host::AnimationCurve::Linear(0, 0, 0.8f, 1);
    }
    ~MapCameraScalerTest() override { Host::Scene::Current().Clear(); }

    Host::Camera* camera;
    MapCameraScaler scaler;
};

TEST_F(MapCameraScalerTest, TheFitKeepsTheReferenceWidthVisible) {
    struct Case {
        int w, h;
        float fit;
    };
    // The fit is 10.8 / (2 x aspect): 1080x2400 has aspect 0.45 and gives 12.0, 1536x2048 has 0.75
    // and gives 7.2.
    for (const Case& c : {Case{1080, 1920, 9.6f}, Case{1080, 2400, 12.0f}, Case{1536, 2048, 7.2f}}) {
        MapCameraScaler s;
        s.cameras = {camera};
        s.Start();
        s.Fit(c.w, c.h);
        EXPECT_NEAR(s.FitSize(), c.fit, 1e-4f) << c.w << "x" << c.h;
        EXPECT_NEAR(camera->orthographicSize, c.fit, 1e-4f) << c.w << "x" << c.h;
        // 10.8 world units across, whatever the aspect.
        EXPECT_NEAR(2 * s.FitSize() * camera->aspect, 10.8f, 1e-4f) << c.w << "x" << c.h;
    }
    // A screen without height (a minimised window) keeps the last fit.
    scaler.Start();
    scaler.Fit(1080, 2400);
    scaler.Fit(1080, 0);
    EXPECT_NEAR(scaler.FitSize(), 12.0f, 1e-4f);
    EXPECT_TRUE(std::isfinite(camera->orthographicSize));
}

TEST_F(MapCameraScalerTest, ZoomInJumpsOutThenComesBackAlongTheCurveAndCallsBackInItsLastFrame) {
    scaler.Start();
    scaler.Fit(1080, 1920);
    EXPECT_FLOAT_EQ(scaler.LastTime(), 0.8f);
    std::vector<float> sizeAtCallback;
    scaler.PlayInAnimation([&] { sizeAtCallback.push_back(camera->orthographicSize); });
    EXPECT_NEAR(camera->orthographicSize, 10.6f, 1e-5f);
    scaler.Tick(0.3f);
    // The zoom starts one unit above the 9.6 fit. After 0.3 s of 0.8 s the curve stands at 0.375,
    // so that much of the unit is gone.
    EXPECT_NEAR(camera->orthographicSize, 10.6f - 0.375f, 1e-5f);
    scaler.Tick(0.3f);
    EXPECT_TRUE(sizeAtCallback.empty());
    scaler.Tick(0.3f);  // 0.9 s: past the curve's end
    ASSERT_EQ(sizeAtCallback.size(), 1u);
    // The callback ran before the final size was applied.
    EXPECT_NEAR(sizeAtCallback[0], 10.6f - 0.75f, 1e-5f);
    EXPECT_NEAR(camera->orthographicSize, 9.6f, 1e-6f);
    EXPECT_EQ(scaler.AnimState(), 0);
    scaler.Tick(0.3f);
    EXPECT_EQ(sizeAtCallback.size(), 1u);
}

TEST_F(MapCameraScalerTest, AZoomThatIsReplacedOrCorrectedStillRunsItsCallback) {
    scaler.Start();
    scaler.Fit(1080, 1920);
    int ended = 0;
    // The end of a battle waits on the zoom-out: a correction must not lose it.
    scaler.PlayOutAnimation([&] { ++ended; });
    scaler.Tick(0.3f);
    scaler.CorrectInSize();
    // The callback runs inside CorrectInSize, with no Tick in between, and the later Tick must not
    // run it again.
    EXPECT_EQ(ended, 1);
    EXPECT_NEAR(camera->orthographicSize, 10.6f, 1e-6f);
    scaler.Tick(1.0f);
    EXPECT_EQ(ended, 1);

    scaler.PlayOutAnimation([&] { ++ended; });
    int zoomedIn = 0;
    scaler.PlayInAnimation([&] { ++zoomedIn; });
    // Starting the zoom-in ends the zoom-out before it, so its callback has already run when
    // PlayInAnimation returns.
    EXPECT_EQ(ended, 2);
    scaler.Tick(1.0f);
    EXPECT_EQ(zoomedIn, 1);
}

TEST_F(MapCameraScalerTest, AZoomWithoutCurveKeysEndsAtOnceAtItsTarget) {
    scaler.curve = Host::AnimationCurve();
    scaler.Start();
    scaler.Fit(1080, 1920);
    // Without keys the duration is 0, so the first Tick, however short, is already past the end.
    EXPECT_EQ(scaler.LastTime(), 0.0f);
    int ended = 0;
    scaler.PlayOutAnimation([&] { ++ended; });
    scaler.Tick(0.016f);
    EXPECT_EQ(ended, 1);
    EXPECT_NEAR(camera->orthographicSize, 10.6f, 1e-6f);
}

}  // namespace
