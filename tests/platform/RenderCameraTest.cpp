/*
 * Checks the orthographic camera's mapping between world units and target pixels, first as plain
 * arithmetic and then against drawn pixels. WorldToScreenPoint and ScreenToWorldPoint must undo
 * each other, and ViewProjection, which the device draws with, must agree with them. Screen points
 * start at the bottom left, and their z is the distance in front of the camera.
 */
#include "host/RenderCamera.h"

#include "common/DeviceScenes.h"
#include "host/Device.h"

#include <gtest/gtest.h>

namespace {

using namespace Host;

// The rect is given in fractions of the target, so {0.25, 0.5, 0.5, 0.5} is a part half as wide
// and half as high as the target.
struct CameraCase {
    Vector3 position;
    float size;
    Rect rect;
    Vector3 world;
};

TEST(RenderCameraTest, WorldToScreenAndBackRoundTrips) {
    const CameraCase cases[] = {
        {{0, 0, -10}, 5, {0, 0, 1, 1}, {0, 0, 0}},        {{0, 0, -10}, 5, {0, 0, 1, 1}, {-2.8f, 4.9f, 3}},
        {{12, -7, -20}, 9.6f, {0, 0, 1, 1}, {15, -1, 5}}, {{3, 3, -10}, 2, {0.25f, 0.5f, 0.5f, 0.5f}, {3.5f, 2.1f, 0}},
        {{0, 0, -10}, 5, {0, 0, 1, 1}, {40, -40, 0}},  // outside the view still maps back
    };
    for (const CameraCase& c : cases) {
        RenderCamera camera;
        camera.position = c.position;
        camera.orthographicSize = c.size;
        camera.rect = c.rect;
        const Vector3 screen = camera.WorldToScreenPoint(c.world, 1080, 1920);
        const Vector3 back = camera.ScreenToWorldPoint(screen, 1080, 1920);
        EXPECT_NEAR(back.x, c.world.x, 1e-3f);
        EXPECT_NEAR(back.y, c.world.y, 1e-3f);
        EXPECT_NEAR(back.z, c.world.z, 1e-3f);
        EXPECT_NEAR(screen.z, c.world.z - c.position.z, 1e-4f);  // distance in front of the camera
    }
}

TEST(RenderCameraTest, ScreenPointsOfTheViewCorners) {
    RenderCamera camera;
    camera.position = {0, 0, -10};
    // The orthographic size is half the view height: 960 gives 1920 units over 1920 pixels.
    camera.orthographicSize = 960;  // 1 unit per pixel on a 1080 x 1920 target
    const Vector3 centre = camera.WorldToScreenPoint({0, 0, 0}, 1080, 1920);
    EXPECT_FLOAT_EQ(centre.x, 540);
    EXPECT_FLOAT_EQ(centre.y, 960);
    const Vector3 topRight = camera.WorldToScreenPoint({540, 960, 0}, 1080, 1920);
    EXPECT_FLOAT_EQ(topRight.x, 1080);
    EXPECT_FLOAT_EQ(topRight.y, 1920);
    camera.rect = {0.5f, 0, 0.5f, 1};  // the right half: half the width at the same height
    EXPECT_EQ(camera.PixelRect(1080, 1920), (RectInt{540, 0, 540, 1920}));
    // The view centre moves to the middle of the right half: 540 + 540 / 2 = 810.
    EXPECT_FLOAT_EQ(camera.WorldToScreenPoint({0, 0, 0}, 1080, 1920).x, 810);
}

// The projection the device draws with puts a world point on the pixel WorldToScreenPoint names.
TEST(RenderCameraTest, DrawnPointLandsOnItsScreenPoint) {
    REQUIRE_GL(device, 64, 48);
    RenderCamera camera;
    camera.position = {1.5f, -2, -10};
    camera.orthographicSize = 3;
    const Vector3 world{2.7f, -3.1f, 0};
    // A size of 3 shows 6 units over 48 pixels, 8 pixels per unit. The point lands at x = 32 + 1.2
    // * 8 = 41.6 and y = 24 - 1.1 * 8 = 15.2, which is pixel (41, 15).
    const Vector3 screen = camera.WorldToScreenPoint(world, 64, 48);
    Material material("Host/Unlit");
    material.SetColor("_Color", {1, 1, 1, 1});
    MaterialPropertyBlock block;
    block.SetVectorArray("_color", {{1, 0.5f, 0, 1}});
    const auto quad = DeviceScenes::UnitQuad();
    device->Clear({0, 0, 0, 1});
    device->SetViewProjection(camera.ViewProjection(64, 48));
    device->DrawMesh(*quad, 0, material, DeviceScenes::At(world.x, world.y, 0.2f), &block);  // 1.6 pixels wide
    const auto px = static_cast<int>(screen.x), py = static_cast<int>(screen.y);
    EXPECT_EQ(device->ReadPixels({px, py, 1, 1}).at(0), (Color32{255, 128, 0, 255}));
    // The quad reaches only 0.8 pixels from its centre, so three pixels to the side or below must
    // still show the clear colour.
    EXPECT_EQ(device->ReadPixels({px + 3, py, 1, 1}).at(0), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(device->ReadPixels({px, py - 3, 1, 1}).at(0), (Color32{0, 0, 0, 255}));
}

}  // namespace
