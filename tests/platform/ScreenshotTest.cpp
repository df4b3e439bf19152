/*
 * Checks that a PNG written from a device holds the pixels that were drawn, and that writing
 * reports failure. The first test draws a small scene, reads it back as the reference, captures it
 * to a temporary file and compares the file, decoded by stb_image, pixel by pixel. The second
 * calls the writer directly with a bad path and with too few pixels.
 */
#include "host/Screenshot.h"

#include "common/DeviceScenes.h"
#include "common/LogCapture.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

namespace {

using namespace Host;

// The process id keeps test processes that run at once apart; within one process the same name
// gives the same path again.
std::filesystem::path TempPng(const char* name) {
    return std::filesystem::temp_directory_path() / (std::string("h9-screenshot-") + std::to_string(::getpid()) + name);
}

TEST(ScreenshotTest, PngDecodesToTheDrawnPixels) {
    REQUIRE_GL(device, 24, 16);
    // A frame with a different colour in each corner shows rows and columns kept in place.
    Material material("Host/Unlit");
    material.SetColor("_Color", {1, 1, 1, 1});
    MaterialPropertyBlock block;
    block.SetVectorArray("_color", {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}});
    const std::vector<Matrix4x4> matrices{DeviceScenes::At(2, 2, 4), DeviceScenes::At(22, 2, 4),
                                          DeviceScenes::At(2, 14, 4)};
    const auto quad = DeviceScenes::UnitQuad();
    device->Clear({0.25f, 0.5f, 0.75f, 1});
    device->SetViewProjection(DeviceScenes::PixelCamera(24, 16).ViewProjection(24, 16));
    device->DrawMeshInstanced(*quad, 0, material, 0, matrices, 3, &block);
    const std::vector<Color32> drawn = device->ReadPixels({0, 0, 24, 16});
    const auto path = TempPng("-drawn.png");
    ASSERT_TRUE(Screenshot::Capture(*device, path.string()));
    int w = 0, h = 0, channels = 0;
    // The last argument asks for four channels whatever the file holds, so the step of 4 bytes a
    // pixel below is right.
    unsigned char* decoded = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(w, 24);
    ASSERT_EQ(h, 16);
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            // ReadPixels gives the bottom row first. Its row 0 is row 15 of the file, so pixel (0,
            // 0) is at byte (15 x 24 + 0) x 4 = 1440.
            const unsigned char* p = decoded + ((15 - y) * 24 + x) * 4;  // the image is stored top row first
            const Color32 expected = drawn[static_cast<std::size_t>(y * 24 + x)];
            if (!(Color32{p[0], p[1], p[2], p[3]} == expected)) ++wrong;
        }
    stbi_image_free(decoded);
    std::filesystem::remove(path);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(drawn[0], (Color32{255, 0, 0, 255}));  // bottom left is the red quad
}

TEST(ScreenshotTest, UnwritablePathFailsWithAnError) {
    const Testing::LogCapture log;
    const std::vector<Color32> pixels(4, Color32{1, 2, 3, 4});
    EXPECT_FALSE(Screenshot::WritePng("/nonexistent-folder/x.png", 2, 2, pixels));
    EXPECT_TRUE(log.Has(LogType::Error, "cannot write \"/nonexistent-folder/x.png\""));
    EXPECT_FALSE(Screenshot::WritePng(TempPng("-short.png").string(), 3, 2, pixels));  // 4 pixels are not 3 x 2
    EXPECT_FALSE(std::filesystem::exists(TempPng("-short.png")));
}

}  // namespace
