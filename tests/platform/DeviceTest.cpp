/*
 * Checks the null device, which records draws as a list of calls that tests can read back, and the
 * resources handed to it. Draws reach that list directly, by replaying a command buffer, or by
 * rendering a frame through cameras that hold buffers and filter drawables by layer. Calls pile up
 * until they are cleared, so tests clear them between two measurements. The last test covers
 * meshes, textures and materials, mostly the inputs they must refuse.
 */
#include "host/Device.h"

#include "common/DeviceScenes.h"
#include "host/NullDevice.h"
#include "host/Shader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using namespace Host;
using DeviceScenes::At;

class NullDeviceTest : public ::testing::Test {
protected:
    // The 64 by 32 size matters to the ReadPixels check, which asks for a region just past the
    // right edge.
    NullDevice device{64, 32};
    std::shared_ptr<Mesh> quad = DeviceScenes::UnitQuad();
    Material material = Tinted();
    std::vector<Matrix4x4> matrices{At(1, 1), At(2, 2), At(3, 3)};

    // Sets both "_Color" and "_color", which are separate properties because names are
    // case-sensitive; the tests use the first for the material's colour and the second for
    // per-instance arrays.
    static Material Tinted() {
        Material m("Host/Unlit");
        m.SetColor("_Color", {1, 1, 1, 1});
        m.SetColor("_color", {1, 1, 1, 1});
        return m;
    }
};

TEST_F(NullDeviceTest, RecordsDrawsWithCopiesOfWhatTheyWereGiven) {
    device.SetCheckProperties(false);  // "_texIndex" is not Host/Unlit's: the record keeps what it was given
    material.renderQueue = 3000;
    material.blendMode = BlendMode::Additive;
    material.SetColor("_Color", {1, 0, 0, 1});
    MaterialPropertyBlock block;
    block.SetVectorArray("_color", {{1, 1, 1, 1}, {0, 0, 0, 1}, {1, 0, 1, 1}});
    block.SetFloatArray("_texIndex", {0, 1, 2});
    // Two instances are drawn from three matrices and three-entry arrays. More data than the count
    // needs is accepted: the recorded matrices are cut to two, but the property arrays are kept
    // whole, as the three "_texIndex" values below show.
    device.DrawMeshInstanced(*quad, 0, material, 0, matrices, 2, &block);
    // Later changes to the inputs do not alter the record.
    matrices[0] = At(9, 9);
    material.SetColor("_Color", {0, 0, 1, 1});
    block.Clear();
    ASSERT_EQ(device.calls().size(), 1u);
    const DeviceCall& c = device.calls()[0];
    EXPECT_EQ(c.kind, DeviceCall::Kind::Draw);
    EXPECT_EQ(c.mesh, quad->resourceId());
    EXPECT_EQ(c.shader, "Host/Unlit");
    EXPECT_EQ(c.renderQueue, 3000);
    EXPECT_EQ(c.blendMode, BlendMode::Additive);
    EXPECT_EQ(c.count, 2);
    EXPECT_EQ(c.matrices, (std::vector<Matrix4x4>{At(1, 1), At(2, 2)}));
    // Material properties are stored by numeric id as variants, so the lookup goes through
    // PropertyToID and names the type it expects. Red here proves that the later change to blue
    // did not reach the record.
    EXPECT_EQ(std::get<Vector4>(c.materialProperties.at(Shader::PropertyToID("_Color"))), (Vector4{1, 0, 0, 1}));
    EXPECT_EQ(c.properties.floatArrays().at(Shader::PropertyToID("_texIndex")), (std::vector<float>{0, 1, 2}));
}

TEST_F(NullDeviceTest, RejectsDrawsThatDoNotFit) {
    MaterialPropertyBlock shortArray;
    shortArray.SetVectorArray("_color", {{1, 1, 1, 1}});
    // Each row breaks one rule and keeps the other arguments valid. The fixture has three
    // matrices, so a count of 4 is one too many, and the quad has a single sub-mesh, so index 1 is
    // already out of range.
    struct Case {
        const char* what;
        int subMesh, pass, count;
        const MaterialPropertyBlock* block;
    } cases[] = {
        {"more instances than matrices", 0, 0, 4, nullptr},
        {"negative count", 0, 0, -1, nullptr},
        {"missing sub-mesh", 1, 0, 1, nullptr},
        {"negative sub-mesh", -1, 0, 1, nullptr},
        {"second pass", 0, 1, 1, nullptr},
        {"per-instance array shorter than the count", 0, 0, 2, &shortArray},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(device.DrawMeshInstanced(*quad, c.subMesh, material, c.pass, matrices, c.count, c.block),
                     std::invalid_argument)
            << c.what;
        CommandBuffer buffer;
        // A command buffer checks its arguments while recording, so a bad draw fails where it is
        // issued and not later during replay. The refused draw must also leave no half-filled
        // command behind.
        EXPECT_THROW(buffer.DrawMeshInstanced(*quad, c.subMesh, material, c.pass, matrices, c.count, c.block),
                     std::invalid_argument)
            << c.what;
        EXPECT_EQ(buffer.size(), 0u);
    }
    EXPECT_TRUE(device.calls().empty());
    device.DrawMeshInstanced(*quad, 0, material, 0, matrices, 0);  // nothing to draw is not an error
    EXPECT_TRUE(device.calls().empty());
    // The region starts at x 60 and is 5 wide, so it ends at 65 on a device 64 wide.
    EXPECT_THROW(device.ReadPixels({60, 0, 5, 1}), std::invalid_argument);
    EXPECT_THROW(Material("no/such/shader"), std::invalid_argument);
}

TEST_F(NullDeviceTest, CommandBufferReplaysItsDrawsAndRefillsWithoutGrowing) {
    CommandBuffer buffer;
    buffer.DrawMeshInstanced(*quad, 0, material, 0, matrices, 3);
    buffer.DrawMeshInstanced(*quad, 0, material, 0, matrices, 1);
    device.ExecuteCommandBuffer(buffer);
    ASSERT_EQ(device.calls().size(), 2u);
    EXPECT_EQ(device.calls()[0].count, 3);
    EXPECT_EQ(device.calls()[1].matrices, (std::vector<Matrix4x4>{At(1, 1)}));
    // Remembers where the first command keeps its matrices, so that the refill can be shown to use
    // the same memory.
    const Matrix4x4* storage = buffer.commands()[0].matrices.data();
    buffer.Clear();
    EXPECT_EQ(buffer.size(), 0u);
    // Two matrices fit in the room left by the earlier three, so no new allocation is needed; a
    // larger draw could move the storage and fail the address check.
    buffer.DrawMeshInstanced(*quad, 0, material, 0, matrices, 2);
    EXPECT_EQ(buffer.commands()[0].matrices.data(), storage);  // the slot's storage is reused
    device.ClearCalls();
    device.ExecuteCommandBuffer(buffer);
    ASSERT_EQ(device.calls().size(), 1u);
    EXPECT_EQ(device.calls()[0].count, 2);
}

TEST_F(NullDeviceTest, CamerasDetachCommandBuffersAndCullLayers) {
    CommandBuffer buffer;
    buffer.DrawMeshInstanced(*quad, 0, material, 0, matrices, 3);
    RenderCamera camera;
    // The mask has one bit per layer: 1 << 3 lets layer 3 through and leaves out the drawable on
    // layer 4.
    camera.cullingMask = 1u << 3;
    camera.AddCommandBuffer(CameraEvent::BeforeForwardAlpha, &buffer);
    const std::vector<Drawable> drawables{{quad.get(), 0, &material, At(0, 0), 3, 0, nullptr},
                                          {quad.get(), 0, &material, At(0, 0), 4, 0, nullptr}};
    const RenderCamera* cameras[] = {&camera};
    // Counts draws only, because a rendered frame may also record calls of other kinds.
    auto draws = [this] {
        int n = 0;
        for (const DeviceCall& c : device.calls()) n += c.kind == DeviceCall::Kind::Draw;
        return n;
    };
    device.RenderFrame(cameras, drawables);
    EXPECT_EQ(draws(), 2);  // the layer-3 drawable and the buffer
    // Removing the buffer leaves just the layer-3 drawable, so the count falls from 2 to 1.
    camera.RemoveCommandBuffer(CameraEvent::BeforeForwardAlpha, &buffer);
    device.ClearCalls();
    device.RenderFrame(cameras, drawables);
    EXPECT_EQ(draws(), 1);
}

TEST_F(NullDeviceTest, ADestroyedCommandBufferIsNeverDrawn) {
    auto draws = [this] {
        int n = 0;
        for (const DeviceCall& c : device.calls()) n += c.kind == DeviceCall::Kind::Draw;
        return n;
    };
    // This buffer draws one instance and the short-lived one draws three, so the count in a record
    // tells which buffer it came from.
    CommandBuffer kept;
    kept.DrawMeshInstanced(*quad, 0, material, 0, matrices, 1);
    RenderCamera camera;
    camera.AddCommandBuffer(CameraEvent::BeforeForwardAlpha, &kept);
    RenderCamera copy;
    {
        // The inner scope ends this buffer's life while both cameras still list it. Their lists
        // must drop it on destruction, or the next frame would read freed memory.
        CommandBuffer gone;
        gone.DrawMeshInstanced(*quad, 0, material, 0, matrices, 3);
        camera.AddCommandBuffer(CameraEvent::BeforeForwardAlpha, &gone);
        camera.AddCommandBuffer(CameraEvent::BeforeForwardAlpha, &gone);  // twice: drawn twice
        copy = camera;                                                    // a copy holds them too
        EXPECT_EQ(camera.CommandBufferCount(CameraEvent::BeforeForwardAlpha), 3);
        const RenderCamera* cameras[] = {&camera};
        device.RenderFrame(cameras, {});
        // One draw comes from the kept buffer and two from the buffer that was added twice.
        EXPECT_EQ(draws(), 3);
    }
    // The buffer went without being removed: neither camera draws it again.
    EXPECT_EQ(camera.CommandBufferCount(CameraEvent::BeforeForwardAlpha), 1);
    EXPECT_EQ(copy.CommandBufferCount(CameraEvent::BeforeForwardAlpha), 1);
    device.ClearCalls();
    const RenderCamera* both[] = {&camera, &copy};
    device.RenderFrame(both, {});
    // Two cameras with one remaining buffer each give two draws; the loop below then confirms that
    // both are the single-instance one.
    ASSERT_EQ(draws(), 2);
    for (const DeviceCall& c : device.calls()) {
        if (c.kind == DeviceCall::Kind::Draw) {
            EXPECT_EQ(c.count, 1);
        }
    }
}

TEST_F(NullDeviceTest, ResizeEventsChangeTheScreenSize) {
    WindowEvent resize;
    resize.type = WindowEventType::Resize;
    resize.width = 800;
    resize.height = 600;
    device.QueueEvent(resize);
    WindowEvent down;
    down.type = WindowEventType::PointerDown;
    down.x = 10;
    down.y = 20;
    device.QueueEvent(down);
    // Polling hands over the events in the order they were queued and empties the queue. The
    // resize is also applied to the device itself, so its size and safe area must agree with the
    // event afterwards.
    const std::vector<WindowEvent> events = device.PollEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].type, WindowEventType::PointerDown);
    EXPECT_EQ(device.width(), 800);
    EXPECT_EQ(device.height(), 600);
    EXPECT_EQ(device.safeArea(), (RectInt{0, 0, 800, 600}));
    EXPECT_TRUE(device.PollEvents().empty());
}

TEST(ResourceTest, MeshAndTextureInputsAreChecked) {
    Mesh mesh;
    const std::vector<Vertex> vertices(3);
    mesh.SetVertices(vertices);
    // With three vertices the valid indices are 0 to 2, so 3 is the first bad one.
    const std::vector<std::uint16_t> outOfRange{0, 1, 3};
    const std::vector<std::uint32_t> notTriangles{0, 1};
    EXPECT_THROW(mesh.SetIndices(outOfRange), std::invalid_argument);
    EXPECT_THROW(mesh.SetIndices(notTriangles), std::invalid_argument);
    EXPECT_EQ(mesh.subMeshCount(), 0);  // a refused index list leaves the mesh as it was
    const std::vector<std::uint32_t> wide{0, 1, 2};
    // The index format follows the element type passed in: 32-bit input stays 32-bit even though
    // these small values would fit in 16 bits.
    mesh.SetIndices(wide);
    EXPECT_EQ(mesh.indexFormat(), IndexFormat::UInt32);
    EXPECT_EQ(mesh.subMesh(0).indexCount, 3u);
    // The range needs 2 + 3 = 5 indices, but the mesh has three.
    EXPECT_THROW(mesh.SetSubMeshes({{2, 3}}), std::invalid_argument);

    EXPECT_THROW(Texture2D(0, 4), std::invalid_argument);
    Texture2D rgba(2, 2);
    // A 2 by 2 texture needs exactly four pixels. The next line has the right number, but float
    // colours do not suit this texture's format.
    EXPECT_THROW(rgba.SetPixels32(std::vector<Color32>(3)), std::invalid_argument);
    EXPECT_THROW(rgba.SetPixels(std::vector<Vector4>(4)), std::invalid_argument);
    rgba.SetPixels32(std::vector<Color32>{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
    // Pixels are stored row by row, so (1, 1) is element 1 * 2 + 1 = 3, the fourth colour.
    EXPECT_EQ(rgba.GetPixel32(1, 1), (Color32{13, 14, 15, 16}));  // row 1 is the second row from the bottom
    EXPECT_THROW(rgba.GetPixel32(2, 0), std::out_of_range);

    Texture2DArray array(2, 2, 2);
    Texture2D other(4, 2);
    Texture2D floats(2, 2, TextureFormat::RGBAFloat);
    // A slice takes a texture only if size and format both match: the first source is too wide,
    // the second has float pixels, and the third fits but names slice 2 of an array whose slices
    // are 0 and 1.
    EXPECT_THROW(array.CopyFrom(0, other), std::invalid_argument);
    EXPECT_THROW(array.CopyFrom(0, floats), std::invalid_argument);
    EXPECT_THROW(array.CopyFrom(2, rgba), std::invalid_argument);
    array.CopyFrom(1, rgba);
    EXPECT_TRUE(std::equal(array.slice(1).begin(), array.slice(1).end(), rgba.GetRawTextureData().begin()));

    // A material copy is independent of its original, as the shadow material of a unit needs.
    Material original("Host/Unlit");
    original.SetColor("_Color", {1, 1, 1, 1});
    Material copy = original;
    copy.renderQueue = 2999;
    copy.SetColor("_Color", {0, 0, 0, 0.3f});
    EXPECT_EQ(original.renderQueue, RenderQueue::Geometry);
    EXPECT_EQ(original.GetVector("_Color"), (Vector4{1, 1, 1, 1}));
    EXPECT_EQ(copy.GetVector("_Color"), (Vector4{0, 0, 0, 0.3f}));
    EXPECT_EQ(copy.shaderName(), "Host/Unlit");
}

}  // namespace
