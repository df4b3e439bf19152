/*
 * Draws small scenes on a GL device and compares the pixels read back with colours worked out by
 * hand. In the direct-draw tests control runs from Clear through SetViewProjection to a draw call
 * and then a readback, with a camera that maps one world unit to one pixel. Custom shaders go into
 * ShaderLibrary under a name before the draw whose material asks for that name. RenderFrame tests
 * add cameras, command buffers and drawables, and check their order. Where pixels are not the
 * point, a NullDevice stands beside or in place of GL, and recorded calls, thrown exceptions or
 * error counts are compared.
 */
#include "host/GlDevice.h"

#include "common/DeviceScenes.h"
#include "common/LogCapture.h"
#include "host/NullDevice.h"
#include "host/Shader.h"
#include "host/ShaderLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Host;
using DeviceScenes::At;

// Reads a one-pixel rectangle, so the single element is the answer. The bounds-checked at() turns
// an empty readback into an exception instead of an invalid read.
Color32 PixelAt(Device& device, int x, int y) { return device.ReadPixels({x, y, 1, 1}).at(0); }

// Compares the four channels separately, so a failure names the channel that is off as well as the
// place. The default tolerance of 1 absorbs rounding from float colours to bytes; callers pass 0
// where the colours are exact, and 2 where blending adds rounding of its own.
void ExpectPixel(Device& device, int x, int y, Color32 expected, int tolerance = 1) {
    const Color32 p = PixelAt(device, x, y);
    EXPECT_NEAR(p.r, expected.r, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(p.g, expected.g, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(p.b, expected.b, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(p.a, expected.a, tolerance) << "at " << x << "," << y;
}

// Gives the shader its tint and turns texturing off, but leaves out the per-instance _color.
// Callers have to supply that through a property block or on the material, since a checked draw
// without it throws std::invalid_argument.
Material Unlit(const Color& tint = {1, 1, 1, 1}) {
    Material m("Host/Unlit");
    m.SetColor("_Color", tint);
    m.SetFloat("_UseTexture", 0.0f);
    return m;
}

// Uses one pixel per instance, so an instance with a wrong matrix, a wrong colour or a wrong index
// shows up as a wrong pixel.
TEST(GlDeviceTest, ThreeThousandInstancesLandOnTheirPixels) {
    constexpr int W = 100, H = 30;
    REQUIRE_GL(device, W, H);
    const auto quad = DeviceScenes::UnitQuad();
    const Material material = Unlit();
    std::vector<Matrix4x4> matrices;
    std::vector<Vector4> colours;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The half unit puts the quad's centre on the pixel's centre, so a quad one unit wide
            // covers exactly that pixel and touches no neighbour.
            matrices.push_back(At(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
            // Encodes the position in the colour: x = 5, y = 2 is instance 205 and gets red 10 and
            // green 16. The largest values, 99 * 2 = 198 and 29 * 8 = 232, still fit a byte, and
            // dividing by 255 lets them come back as the same bytes.
            colours.push_back({static_cast<float>(x * 2) / 255, static_cast<float>(y * 8) / 255, 1.0f, 1.0f});
        }
    MaterialPropertyBlock block;
    block.SetVectorArray("_color", colours);
    const RenderCamera camera = DeviceScenes::PixelCamera(W, H);
    // Transparent black differs from each expected colour in blue and alpha, so a pixel that no
    // instance reached cannot pass by accident.
    device->Clear({0, 0, 0, 0});
    device->SetViewProjection(camera.ViewProjection(W, H));
    device->DrawMeshInstanced(*quad, 0, material, 0, matrices, W * H, &block);
    // The readback is row by row from y = 0, the order in which the instances were pushed, so
    // index y * W + x names both the pixel and its instance.
    const std::vector<Color32> pixels = device->ReadPixels({0, 0, W, H});
    int wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Color32 expected{static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y * 8), 255, 255};
            // The counter rises for each mismatch but messages stop after the fourth, so a total
            // failure does not print 3000 lines. The count itself is checked after the loop.
            if (!(pixels[static_cast<std::size_t>(y * W + x)] == expected) && ++wrong < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is not instance " << y * W + x << "'s colour";
        }
    EXPECT_EQ(wrong, 0);
}

// The corner data of each instance comes from a float texture, the mesh only numbers its corners.
TEST(GlDeviceTest, VertexShaderReadsCornersFromAFloatDataTexture) {
    // The vertex shader adds the corner number in inPosition.x to the instance's first texel in
    // _offset.x, then splits the sum into column t % 256 and row t / 256. A corner number at or
    // above _offset.y goes to clip position (2, 2, 2, 1). That is outside the clip volume, so
    // triangles made of such corners vanish.
    ShaderLibrary::Register({"Test/DataCorners", R"(#version 330 core
layout(location = 0) in vec3 inPosition;
in mat4 _instanceMatrix;
in vec4 _offset;
uniform mat4 _ViewProj;
uniform sampler2D _dataTex;
void main() {
    int t = int(_offset.x) + int(inPosition.x);
    vec4 corner = texelFetch(_dataTex, ivec2(t % 256, t / 256), 0);
    gl_Position = float(inPosition.x) < _offset.y ? _ViewProj * _instanceMatrix * vec4(corner.xy, 0.0, 1.0) : vec4(2.0, 2.0, 2.0, 1.0);
}
)",
                             R"(#version 330 core
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = _Color; }
)"});
    REQUIRE_GL(device, 32, 32);
    // Two frames of 6 corners: a square at (2..6, 2..6), and one at (20..30, 10..14) from texel 300
    // on, which crosses into the second row of the texture.
    auto data = std::make_shared<Texture2D>(256, 256, TextureFormat::RGBAFloat);
    data->filterMode = FilterMode::Point;
    std::vector<Vector4> texels(256 * 256);
    // Writes six consecutive texels as two triangles that share the diagonal from (x0, y0) to (x1,
    // y1). It fills the local array through a reference, so the calls must come before SetPixels
    // hands the data to the texture.
    auto square = [&texels](int first, float x0, float y0, float x1, float y1) {
        const Vector4 c[6] = {{x0, y0, 0, 0}, {x0, y1, 0, 0}, {x1, y1, 0, 0},
                              {x0, y0, 0, 0}, {x1, y1, 0, 0}, {x1, y0, 0, 0}};
        for (int k = 0; k < 6; ++k) texels[static_cast<std::size_t>(first + k)] = c[k];
    };
    square(0, 2, 2, 6, 6);
    // Texels 253 to 255 end row 0 and 256 to 258 are columns 0 to 2 of row 1. The second square is
    // therefore complete only if the shader's row and column split works.
    square(253, 20, 10, 30, 14);
    data->SetPixels(texels);
    Mesh mesh;
    // Twelve vertices for frames of six corners: numbers 6 to 11 are spare, which exercises the
    // shader's discard branch for both instances.
    std::vector<Vertex> vertices(12);
    std::vector<std::uint16_t> indices(12);
    for (int v = 0; v < 12; ++v) {
        // The x coordinate is the corner's number, not a place. The real position comes from the
        // texture.
        vertices[static_cast<std::size_t>(v)].pos = {static_cast<float>(v), 0, 0};
        indices[static_cast<std::size_t>(v)] = static_cast<std::uint16_t>(v);
    }
    mesh.SetVertices(vertices);
    mesh.SetIndices(indices);
    Material material("Test/DataCorners");
    material.SetTexture("_dataTex", std::shared_ptr<const Texture2D>(data));
    material.SetColor("_Color", {0, 1, 0, 1});
    MaterialPropertyBlock block;
    // One entry per instance: the first texel, then the number of corners in use. The two
    // instances differ in nothing else, as both matrices are the identity and the texels already
    // hold world coordinates.
    block.SetVectorArray("_offset", {{0, 6, 0, 0}, {253, 6, 0, 0}});
    const std::vector<Matrix4x4> matrices{Matrix4x4::identity(), Matrix4x4::identity()};
    device->Clear({0, 0, 0, 1});
    device->SetViewProjection(DeviceScenes::PixelCamera(32, 32).ViewProjection(32, 32));
    device->DrawMeshInstanced(mesh, 0, material, 0, matrices, 2, &block);
    const Color32 green{0, 255, 0, 255}, black{0, 0, 0, 255};
    // The green probes lie one pixel inside opposite corners of each square, so they fall in both
    // of its triangles or on their shared diagonal. The black probes lie just past an edge or
    // between the squares.
    ExpectPixel(*device, 3, 3, green);
    ExpectPixel(*device, 5, 5, green);
    ExpectPixel(*device, 21, 11, green);
    ExpectPixel(*device, 29, 13, green);
    ExpectPixel(*device, 7, 3, black);
    ExpectPixel(*device, 12, 12, black);  // the 6 spare corners of each instance are discarded
    ExpectPixel(*device, 25, 15, black);
}

TEST(GlDeviceTest, DrawSamplesTheInstancesSliceOfATextureArray) {
    // The third texture coordinate selects the layer, and _texIndex is a per-instance input, so
    // one draw call can show a different slice for each quad.
    ShaderLibrary::Register({"Test/ArraySlice", R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 2) in vec2 inUV;
in mat4 _instanceMatrix;
in float _texIndex;
uniform mat4 _ViewProj;
out vec3 uvw;
void main() {
    gl_Position = _ViewProj * _instanceMatrix * vec4(inPosition, 1.0);
    uvw = vec3(inUV, _texIndex);
}
)",
                             R"(#version 330 core
in vec3 uvw;
uniform sampler2DArray _TexArr;
out vec4 fragColor;
void main() { fragColor = texture(_TexArr, uvw); }
)"});
    REQUIRE_GL(device, 30, 10);
    const Color32 slices[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    auto array = std::make_shared<Texture2DArray>(4, 4, 3);
    array->filterMode = FilterMode::Point;
    for (int k = 0; k < 3; ++k) {
        Texture2D atlas(4, 4);
        // Sixteen equal texels fill the 4 by 4 slice. With a uniform slice the place of sampling
        // inside it does not matter, and the probes can ask for the exact colour.
        atlas.SetPixels32(std::vector<Color32>(16, slices[k]));
        array->CopyFrom(k, atlas);
    }
    Material material("Test/ArraySlice");
    material.SetTexture("_TexArr", std::shared_ptr<const Texture2DArray>(array));
    MaterialPropertyBlock block;
    // No instance gets the slice of its own number: 0 takes slice 2, 1 takes 0 and 2 takes 1. A
    // device that passed the instance number, or slice 0 for all, would fail.
    block.SetFloatArray("_texIndex", {2.0f, 0.0f, 1.0f});
    // Quads ten units wide centred at 5, 15 and 25 tile the 30 pixel target without overlap.
    const std::vector<Matrix4x4> matrices{At(5, 5, 10), At(15, 5, 10), At(25, 5, 10)};
    const auto quad = DeviceScenes::UnitQuad();
    device->Clear({0, 0, 0, 1});
    device->SetViewProjection(DeviceScenes::PixelCamera(30, 10).ViewProjection(30, 10));
    device->DrawMeshInstanced(*quad, 0, material, 0, matrices, 3, &block);
    ExpectPixel(*device, 5, 5, slices[2], 0);
    ExpectPixel(*device, 15, 5, slices[0], 0);
    ExpectPixel(*device, 25, 5, slices[1], 0);
}

TEST(GlDeviceTest, AlphaAndAdditiveBlending) {
    REQUIRE_GL(device, 20, 10);
    const auto quad = DeviceScenes::UnitQuad();
    Material alpha = Unlit({1, 0, 0, 0.5f});
    alpha.blendMode = BlendMode::Alpha;
    Material additive = Unlit({0, 0, 1, 0.5f});
    additive.blendMode = BlendMode::Additive;
    // The same half alpha as the two blended materials, but with the blend mode left at its
    // default, so the expected 128 in the alpha channel shows that the source is written unmixed.
    Material opaque = Unlit({0, 1, 0, 0.5f});
    MaterialPropertyBlock white;
    // A single DrawMesh still reads _color as an instance input, hence an array of one. White
    // leaves the tint unchanged.
    white.SetVectorArray("_color", {{1, 1, 1, 1}});
    device->Clear({0.2f, 0.2f, 0.2f, 1});
    device->SetViewProjection(DeviceScenes::PixelCamera(20, 10).ViewProjection(20, 10));
    // The quads cover x 0 to 5, 7.5 to 12.5 and 15 to 20. They never overlap, so each one blends
    // with the clear colour alone and their order has no effect.
    device->DrawMesh(*quad, 0, alpha, At(2.5f, 5, 5), &white);
    device->DrawMesh(*quad, 0, additive, At(10, 5, 5), &white);
    device->DrawMesh(*quad, 0, opaque, At(17.5f, 5, 5), &white);
    // The clear grey is 0.2 * 255 = 51. Red is 0.5 * 255 + 0.5 * 51 = 153 and the others 0.5 * 51,
    // about 26. Alpha has to stay 255: weighting it like the colours would give 0.5 * 0.5 + 0.5 =
    // 0.75, or 191.
    ExpectPixel(*device, 2, 5, {153, 26, 26, 255}, 2);   // half red over grey
    ExpectPixel(*device, 10, 5, {51, 51, 178, 255}, 2);  // grey plus half blue
    ExpectPixel(*device, 17, 5, {0, 255, 0, 128}, 2);    // opaque replaces, alpha included
}

// Opaque first, then the camera's command buffers, then the transparent drawables by sorting
// order; a camera of higher depth (the UI) draws last even when listed first.
struct FrameScene {
    std::shared_ptr<Mesh> quad = DeviceScenes::UnitQuad();
    Material red = Unlit({1, 0, 0, 1});
    Material green = Unlit({0, 1, 0, 1});
    Material blue = Unlit({0, 0, 1, 1});
    Material yellow = Unlit({1, 1, 0, 1});
    Material ui = Unlit({1, 0, 1, 1});
    MaterialPropertyBlock white;
    CommandBuffer buffer;
    RenderCamera world = DeviceScenes::PixelCamera(40, 10);
    RenderCamera uiCamera = DeviceScenes::PixelCamera(40, 10);
    // The entries hold the addresses of the quad, the materials and the property block of this
    // same object. A scene must therefore stay alive and in place while it is drawn, and a copy
    // would still point into the original.
    std::vector<Drawable> drawables;
    std::vector<Matrix4x4> bufferMatrices{At(10, 5, 8), At(20, 5, 8)};

    FrameScene() {
        // Two entries because the command buffer draws two instances with this block. The single
        // drawables share it.
        white.SetVectorArray("_color", {{1, 1, 1, 1}, {1, 1, 1, 1}});
        blue.renderQueue = yellow.renderQueue = RenderQueue::Transparent;
        blue.blendMode = yellow.blendMode = BlendMode::Alpha;
        world.backgroundColor = {0, 0, 0, 1};
        uiCamera.depth = 10;
        // Clearing here would wipe the world camera's image from the shared target before the UI
        // is drawn over it.
        uiCamera.clearColor = false;
        // Bit 5 selects the layer of the magenta quad. The world camera takes the complement of
        // this mask, so no drawable is seen by both cameras.
        uiCamera.cullingMask = 1u << 5;
        // Fractions of the target: on 40 by 10 pixels this is x 30 to 40 over the full height.
        uiCamera.rect = {0.75f, 0, 0.25f, 1};
        world.cullingMask = ~(1u << 5);
        world.AddCommandBuffer(CameraEvent::BeforeForwardAlpha, &buffer);
        // Green covers x 6 to 14, on top of the wide red quad, and x 16 to 24, beneath the
        // transparent ones. The two instances thus test the buffer's place in the order from both
        // sides.
        buffer.DrawMeshInstanced(*quad, 0, green, 0, bufferMatrices, 2, &white);
        // Listed transparent-first to show that listing order does not decide.
        drawables.push_back({quad.get(), 0, &blue, At(20, 5, 2), 0, 2, &white});
        drawables.push_back({quad.get(), 0, &yellow, At(20, 5, 6), 0, 1, &white});
        drawables.push_back({quad.get(), 0, &red, At(10, 5, 8), 0, 0, &white});
        drawables.push_back({quad.get(), 0, &red, At(3, 5, 4), 0, 0, &white});
        drawables.push_back({quad.get(), 0, &ui, At(20, 5, 40), 5, 0, &white});  // culled by the world camera
        // The UI camera shows world x 15..25 in the right quarter of the target.
        uiCamera.position = {20, 5, -10};
        // Half the visible height in world units: 10 units over a viewport of 10 by 10 pixels, so
        // one unit stays one pixel here too.
        uiCamera.orthographicSize = 5;
    }
    void Draw(Device& device) {
        // Listed against the depth order on purpose. If the list order were followed, the world
        // camera would clear the target after the UI had been drawn.
        const RenderCamera* cameras[] = {&uiCamera, &world};
        device.RenderFrame(cameras, drawables);
    }
};

// The quads around x = 20 are nested: green spans 16 to 24, yellow 17 to 23 and blue 19 to 21.
// Probes at 16, 18 and 20 therefore meet one, two and three layers and show which was drawn last
// at each depth of overlap.
TEST(GlDeviceTest, FrameOrderOpaqueCommandBuffersTransparentThenUi) {
    REQUIRE_GL(device, 40, 10);
    FrameScene scene;
    scene.Draw(*device);
    ExpectPixel(*device, 3, 5, {255, 0, 0, 255}, 0);     // opaque alone
    ExpectPixel(*device, 10, 5, {0, 255, 0, 255}, 0);    // the command buffer over the opaque red
    ExpectPixel(*device, 16, 5, {0, 255, 0, 255}, 0);    // the command buffer alone
    ExpectPixel(*device, 18, 5, {255, 255, 0, 255}, 0);  // transparent over the command buffer
    ExpectPixel(*device, 20, 5, {0, 0, 255, 255}, 0);    // sorting order 2 over order 1
    ExpectPixel(*device, 28, 5, {0, 0, 0, 255}, 0);      // the layer-5 quad is culled by the world camera
    ExpectPixel(*device, 35, 5, {255, 0, 255, 255}, 0);  // the UI camera, listed first, drew last
}

TEST(GlDeviceTest, NullDeviceRecordsTheSameCallsAsGl) {
    REQUIRE_GL(gl, 40, 10);
    NullDevice null(40, 10);
    // Switched on before the frame, so that calls() holds it from the first viewport on and can be
    // compared index by index.
    gl->SetRecording(true);
    FrameScene scene;
    scene.Draw(*gl);
    gl->Present();
    scene.Draw(null);
    null.Present();
    // Must be fatal: the loop below uses one index for both lists and would run past the end of a
    // shorter one.
    ASSERT_EQ(gl->calls().size(), null.calls().size());
    for (std::size_t i = 0; i < gl->calls().size(); ++i)
        EXPECT_TRUE(SameCall(gl->calls()[i], null.calls()[i]))
            << i << ": " << gl->calls()[i].ToString() << " vs " << null.calls()[i].ToString();
    // Two cameras: viewport, clear only for the world camera, projection, then the draws.
    std::vector<std::string> kinds;
    // Keeps the text before the opening bracket, which is the kind of call. Without a bracket find
    // returns npos and substr keeps the whole string.
    for (const DeviceCall& c : null.calls()) kinds.push_back(c.ToString().substr(0, c.ToString().find('(')));
    const std::vector<std::string> expected{
        "SetViewport", "Clear",       "SetViewProjection", "Draw", "Draw",   "Draw", "Draw",
        "Draw",        "SetViewport", "SetViewProjection", "Draw", "Present"};
    EXPECT_EQ(kinds, expected);
    // Index 5 because the viewport, clear and projection take 0 to 2 and the two red quads 3 and
    // 4. Adding an opaque drawable to the scene would move it.
    EXPECT_EQ(null.calls()[5].count, 2);  // the command buffer's instanced draw
    EXPECT_EQ(null.calls()[5].matrices, scene.bufferMatrices);
}

// The mesh, texture and material die at the end of each round while the device lives on. A new
// object may then get the address of a freed one, and a device that mistook it for the old one
// would show the previous round's colour.
TEST(GlDeviceTest, ReleasedMeshesAndTexturesAreReplacedCleanly) {
    REQUIRE_GL(device, 10, 10);
    const RenderCamera camera = DeviceScenes::PixelCamera(10, 10);
    MaterialPropertyBlock white;
    white.SetVectorArray("_color", {{1, 1, 1, 1}});
    for (int round = 0; round < 3; ++round) {
        const auto quad = DeviceScenes::UnitQuad();
        auto texture = std::make_shared<Texture2D>(1, 1);
        // Red is 0, 80 and 160 in the three rounds, so a stale texture cannot match the exact
        // comparison below.
        const Color32 colour{static_cast<std::uint8_t>(80 * round), 200, 10, 255};
        texture->SetPixels32(std::vector<Color32>{colour});
        Material textured("Host/Unlit");
        textured.SetColor("_Color", {1, 1, 1, 1});
        textured.SetFloat("_UseTexture", 1.0f);
        textured.SetTexture("_MainTex", std::shared_ptr<const Texture2D>(texture));
        device->Clear({0, 0, 0, 1});
        device->SetViewProjection(camera.ViewProjection(10, 10));
        device->DrawMesh(*quad, 0, textured, At(5, 5, 10), &white);
        device->Present();
        ExpectPixel(*device, 5, 5, colour, 0);
    }
}

// A texture changed in rectangles is uploaded by those rectangles: every change since the
// device's copy shows, however many rectangles there were, and a whole change uploads it all.
TEST(GlDeviceTest, ChangedRegionsOfATextureReachTheDevice) {
    REQUIRE_GL(device, 10, 10);
    const RenderCamera camera = DeviceScenes::PixelCamera(10, 10);
    MaterialPropertyBlock white;
    white.SetVectorArray("_color", {{1, 1, 1, 1}});
    const auto quad = DeviceScenes::UnitQuad();
    auto texture = std::make_shared<Texture2D>(2, 2);
    // Each of the 2 by 2 texels covers 5 by 5 pixels. Point filtering keeps them from mixing, so
    // pixel (7, 2) shows texel (1, 0) and (2, 7) shows texel (0, 1) exactly.
    texture->filterMode = FilterMode::Point;
    const Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, grey{90, 90, 90, 255};
    texture->SetPixels32(std::vector<Color32>(4, red));
    texture->Apply();
    Material textured("Host/Unlit");
    textured.SetColor("_Color", {1, 1, 1, 1});
    textured.SetFloat("_UseTexture", 1.0f);
    textured.SetTexture("_MainTex", std::shared_ptr<const Texture2D>(texture));
    auto draw = [&] {
        device->Clear({0, 0, 0, 1});
        device->SetViewProjection(camera.ViewProjection(10, 10));
        device->DrawMesh(*quad, 0, textured, At(5, 5, 10), &white);
        device->Present();
    };
    draw();
    ExpectPixel(*device, 7, 7, red, 0);

    RectInt region;
    // Stands for the version the device holds after the first draw. Later questions ask what has
    // changed since this number.
    const std::uint64_t uploaded = texture->version();
    EXPECT_FALSE(texture->ChangedRegionSince(uploaded, region));  // no region yet: all
    texture->SetPixel32(1, 1, green);
    texture->ApplyRegion({1, 1, 1, 1});
    texture->SetPixel32(0, 0, blue);
    texture->ApplyRegion({0, 0, 1, 1});
    ASSERT_TRUE(texture->ChangedRegionSince(uploaded, region));
    // The union of the two single-texel rectangles. It also takes in the two unchanged texels
    // between them, so uploading it must leave those red.
    EXPECT_EQ(region, (RectInt{0, 0, 2, 2}));
    EXPECT_FALSE(texture->ChangedRegionSince(uploaded - 1, region));  // older than the first region
    draw();
    ExpectPixel(*device, 7, 7, green, 0);
    ExpectPixel(*device, 2, 2, blue, 0);
    ExpectPixel(*device, 7, 2, red, 0);

    texture->ApplyRegion({5, 5, 3, 3});  // outside: nothing changes
    // A whole change followed by a small one, with no draw in between. Sending just the last
    // rectangle would leave texel (0, 1) red instead of grey.
    texture->SetPixels32(std::vector<Color32>(4, grey));
    texture->Apply();
    texture->SetPixel32(1, 0, green);
    texture->ApplyRegion({1, 0, 1, 1});
    draw();  // the whole change since the device's copy reaches it, not only the last rectangle
    ExpectPixel(*device, 2, 7, grey, 0);
    ExpectPixel(*device, 7, 2, green, 0);
}

}  // namespace

// A draw must give exactly the properties its shader has (the optional ones may be left out), on
// either backend, directly and through a camera's command buffer.
TEST(DrawPropertiesTest, BothBackendsRefuseAPropertyTheShaderLacksOrOneItNeeds) {
    const auto quad = DeviceScenes::UnitQuad();
    const std::vector<Matrix4x4> matrices{At(1, 1), At(2, 2)};
    struct Case {
        const char* what;
        bool valid;
        // A plain function pointer, so the lambdas below cannot capture anything. Each receives a
        // material and block that already form a valid draw and changes them for its one case.
        void (*setUp)(Material&, MaterialPropertyBlock&);
    } cases[] = {
        {"everything given", true, [](Material&, MaterialPropertyBlock&) {}},
        {"per-instance colour from the material", true,
         [](Material& m, MaterialPropertyBlock& b) {
             // Removes the per-instance array, so the material's single value has to serve both
             // instances. The block is then empty and the draw gets a null pointer in its place.
             b.Clear();
             m.SetColor("_color", {1, 1, 1, 1});
         }},
        {"optional texture given", true,
         [](Material& m, MaterialPropertyBlock&) {
             m.SetTexture("_MainTex", std::make_shared<const Texture2D>(2, 2));
             m.SetFloat("_UseTexture", 1.0f);
         }},
        {"material names a property the shader lacks", false,
         [](Material& m, MaterialPropertyBlock&) { m.SetFloat("_Glow", 1.0f); }},
        {"block names an array the shader lacks", false,
         [](Material&, MaterialPropertyBlock& b) {
             // Two values for two instances: the length fits the draw, which leaves the unknown
             // name as the reason for refusal.
             b.SetFloatArray("_texIndex", {0, 1});
         }},
        {"block names a value the shader lacks", false,
         [](Material&, MaterialPropertyBlock& b) {
             b.SetVector("_Tint", {1, 1, 1, 1});
         }},
        {"tint missing", false, [](Material& m, MaterialPropertyBlock&) { m = Material("Host/Unlit"); }},
        {"per-instance colour missing", false, [](Material&, MaterialPropertyBlock& b) { b.Clear(); }},
    };
    std::vector<std::unique_ptr<Device>> devices;
    // The null device is in the list unconditionally, so the rules are tested even where no GL
    // context can be made.
    devices.push_back(std::make_unique<NullDevice>(8, 8));
    std::string why;
    if (auto gl = DeviceScenes::MakeGl(8, 8, why)) devices.push_back(std::move(gl));
    for (auto& device : devices) {
#ifdef NDEBUG
        // The default depends on the build: checks are off when NDEBUG is defined and on
        // otherwise. It has to be read before the loop below starts to switch the setting.
        EXPECT_FALSE(device->checkProperties()) << device->backendName();
#else
        EXPECT_TRUE(device->checkProperties()) << device->backendName();
#endif
        for (const Case& c : cases) {
            Material material = Unlit();
            MaterialPropertyBlock block;
            block.SetVectorArray("_color", {{1, 1, 1, 1}, {1, 1, 1, 1}});
            c.setUp(material, block);
            const MaterialPropertyBlock* properties = block.isEmpty() ? nullptr : &block;
            // Needed for each case, because an invalid case ends with checks turned off and the
            // next would inherit that.
            device->SetCheckProperties(true);
            CommandBuffer buffer;
            buffer.DrawMeshInstanced(*quad, 0, material, 0, matrices, 2, properties);
            RenderCamera camera;
            camera.AddCommandBuffer(CameraEvent::BeforeForwardAlpha, &buffer);
            const RenderCamera* cameras[] = {&camera};
            if (c.valid) {
                EXPECT_NO_THROW(device->DrawMeshInstanced(*quad, 0, material, 0, matrices, 2, properties))
                    << device->backendName() << ": " << c.what;
                EXPECT_NO_THROW(device->RenderFrame(cameras, {})) << device->backendName() << ": " << c.what;
            } else {
                EXPECT_THROW(device->DrawMeshInstanced(*quad, 0, material, 0, matrices, 2, properties),
                             std::invalid_argument)
                    << device->backendName() << ": " << c.what;
                // A frame skips the draw instead of ending.
                const std::uint64_t errors = device->drawErrors();
                EXPECT_NO_THROW(device->RenderFrame(cameras, {})) << device->backendName() << ": " << c.what;
                EXPECT_EQ(device->drawErrors(), errors + 1) << device->backendName() << ": " << c.what;
                // Unchecked, the same draw goes through.
                device->SetCheckProperties(false);
                EXPECT_NO_THROW(device->DrawMeshInstanced(*quad, 0, material, 0, matrices, 2, properties))
                    << device->backendName() << ": " << c.what;
            }
        }
    }
    // Placed last so that the null device's expectations have already run when the test reports
    // itself as skipped.
    if (devices.size() == 1) GTEST_SKIP() << "checked on the null device only; EGL: " << why;
}

TEST(DrawPropertiesTest, AShaderDeclaresItsUniformsAndInstanceInputs) {
    // The declarations carry both comment styles and a default value, which must not disturb how
    // names are read. The last list marks _Mask as a property that a draw may leave out.
    ShaderLibrary::Register({"Test/Declared",
                             R"(#version 330 core
layout(location = 0) in vec3 inPosition;
in mat4 _instanceMatrix;  // the device's
in float _phase; /* an instance input */
uniform mat4 _ViewProj;
uniform float _Speed = 1.0;
void main() { gl_Position = _ViewProj * _instanceMatrix * vec4(inPosition * _phase * _Speed, 1.0); }
)",
                             R"(#version 330 core
uniform vec4 _Color;
uniform sampler2D _Mask;
out vec4 fragColor;
void main() { fragColor = _Color * texture(_Mask, vec2(0.0)); }
)",
                             {"_Mask"}});
    const auto properties = ShaderLibrary::Properties("Test/Declared");
    ASSERT_NE(properties, nullptr);
    // Sorts the IDs because their numeric order need not follow the order of the names. The
    // equality checks below therefore also require the library's own lists to be in ascending
    // order.
    auto ids = [](std::initializer_list<const char*> names) {
        std::vector<int> out;
        for (const char* n : names) out.push_back(Shader::PropertyToID(n));
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(properties->declared, ids({"_instanceMatrix", "_phase", "_ViewProj", "_Speed", "_Color", "_Mask"}));
    // What remains of the declared names without _instanceMatrix and _ViewProj, which the caller
    // does not set as properties, and without the optional _Mask. _Speed stays needed although the
    // shader gives it a default.
    EXPECT_EQ(properties->needed, ids({"_phase", "_Speed", "_Color"}));
    EXPECT_EQ(ShaderLibrary::Properties("no/such/shader"), nullptr);
}

namespace {

// A draw that fails (here a program registered while no device could check it, so it fails at its
// first draw) is skipped with one log line per cause; the other draws of the frame and later frames
// go on.
TEST(GlDeviceTest, AFailingDrawIsSkippedAndLoggedOnceAndTheFrameGoesOn) {
    constexpr int W = 8, H = 8;
    // The vertex shader lacks a semicolon, so it can never compile. Registration must still
    // succeed here, which moves the failure to the draw.
    ASSERT_TRUE(
        ShaderLibrary::Register({"Test/NeverBuilds", "#version 330 core\nvoid main() { gl_Position = vec4(0.0) }\n",
                                 "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n"}));
    REQUIRE_GL(device, W, H);
    Testing::LogCapture log;
    const auto quad = DeviceScenes::UnitQuad();
    const Material broken("Test/NeverBuilds");
    const Material green = Unlit({0, 1, 0, 1});
    MaterialPropertyBlock white;
    white.SetVectorArray("_color", {{1, 1, 1, 1}});
    CommandBuffer buffer;
    const Matrix4x4 left[] = {At(2, 4, 4)};
    const Matrix4x4 right[] = {At(6, 4, 4)};
    // The broken draw is recorded first, so the green one can appear only if the device carries on
    // past the failure.
    buffer.DrawMeshInstanced(*quad, 0, broken, 0, left, 1);
    buffer.DrawMeshInstanced(*quad, 0, green, 0, right, 1, &white);
    RenderCamera camera = DeviceScenes::PixelCamera(W, H);
    camera.AddCommandBuffer(CameraEvent::BeforeForwardAlpha, &buffer);
    const RenderCamera* cameras[] = {&camera};
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_NO_THROW(device->RenderFrame(cameras, {}));
        ExpectPixel(*device, 6, 4, {0, 255, 0, 255});
        // The left quad would cover x 0 to 4. Black here means the failed draw left the camera's
        // background untouched.
        ExpectPixel(*device, 2, 4, {0, 0, 0, 255});
    }
    // The counter rises in each of the three frames, while the log below holds one entry for all
    // of them.
    EXPECT_EQ(device->drawErrors(), 3u);
    const auto errors = log.Texts(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Test/NeverBuilds"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("does not compile"), std::string::npos) << errors[0];
}

}  // namespace
