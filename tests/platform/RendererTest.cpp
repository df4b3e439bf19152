/*
 * Builds small scenes of game objects and checks what Renderer::RenderScene sends to a device.
 * Some tests read the calls recorded by a NullDevice, to check order, cameras and instance counts;
 * another reads back drawn pixels to check size and position. RenderScene takes either a given
 * list of cameras or, without one, the cameras of the scene.
 */
#include "host/Renderer.h"

#include "common/DeviceScenes.h"
#include "host/Camera.h"
#include "host/FrameLoop.h"
#include "host/GameObject.h"
#include "host/NullDevice.h"
#include "host/Shader.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Host;

// A new fixture is built for each test, so every test has its own frame loop, which lives until
// the test body has ended.
class RendererTest : public ::testing::Test {
protected:
    FrameLoop loop{std::make_unique<SteppedClock>()};

    // Makes a texture of one colour. Point filtering takes single texels without blending, so
    // drawn pixels can be compared exactly.
    static std::shared_ptr<Texture2D> Solid(int w, int h, Color32 c) {
        auto t = std::make_shared<Texture2D>(w, h);
        t->filterMode = FilterMode::Point;
        t->SetPixels32(std::vector<Color32>(static_cast<std::size_t>(w * h), c));
        return t;
    }
};

TEST_F(RendererTest, SceneRenderersDrawByQueueThenSortingOrder) {
    auto quad = DeviceScenes::UnitQuad();
    auto opaque = std::make_shared<Material>("Host/Unlit");
    opaque->SetColor("_Color", {1, 1, 1, 1});
    opaque->SetColor("_color", {1, 1, 1, 1});
    GameObject* back = GameObject::Create("back");
    // back is created before front but has the higher sorting order, so drawing in order of
    // creation would give the wrong result below.
    back->AddComponent<SpriteRenderer>()->sprite = Solid(2, 2, {255, 0, 0, 255});
    back->GetComponent<SpriteRenderer>()->sortingOrder = 5;
    GameObject* front = GameObject::Create("front");
    front->AddComponent<SpriteRenderer>()->sprite = Solid(2, 2, {0, 255, 0, 255});
    front->GetComponent<SpriteRenderer>()->sortingOrder = 1;
    GameObject* ground = GameObject::Create("ground");
    auto* mesh = ground->AddComponent<MeshRenderer>();
    mesh->mesh = quad;
    mesh->sharedMaterial = opaque;
    mesh->sortingOrder = 100;  // opaque: the sorting order does not move it after sprites
    // This object is inactive, and the next one is active with its renderer switched off. Neither
    // may add a draw, which is why three draws are expected from five objects.
    GameObject* hidden = GameObject::Create("hidden");
    hidden->AddComponent<SpriteRenderer>()->sprite = Solid(2, 2, {0, 0, 255, 255});
    hidden->SetActive(false);
    GameObject* disabled = GameObject::Create("disabled");
    disabled->AddComponent<SpriteRenderer>()->sprite = Solid(2, 2, {0, 0, 255, 255});
    disabled->GetComponent<SpriteRenderer>()->SetEnabled(false);

    NullDevice device(100, 100);
    RenderCamera camera;
    // The scene has no Camera component in this test, so the camera to draw with is passed in
    // directly.
    const RenderCamera* cameras[] = {&camera};
    Renderer::RenderScene(device, cameras);
    std::vector<int> queues;
    for (const DeviceCall& c : device.calls())
        if (c.kind == DeviceCall::Kind::Draw) queues.push_back(c.renderQueue);
    // The mesh comes first in spite of its sorting order of 100, because the queue is compared
    // before the order.
    EXPECT_EQ(queues, (std::vector<int>{RenderQueue::Geometry, RenderQueue::Transparent, RenderQueue::Transparent}));
    // The sprites: order 1 (front) before order 5 (back), so back is drawn over front.
    const auto& draws = device.calls();
    std::vector<std::uint64_t> textures;
    for (const DeviceCall& c : draws) {
        if (c.kind != DeviceCall::Kind::Draw || c.renderQueue != RenderQueue::Transparent) continue;
        // Each recorded draw keeps the material properties it was made with, so the id of its main
        // texture tells which sprite it was.
        const auto& tex =
            std::get<std::shared_ptr<const Texture2D>>(c.materialProperties.at(Shader::PropertyToID("_MainTex")));
        textures.push_back(tex->resourceId());
    }
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0], front->GetComponent<SpriteRenderer>()->sprite->resourceId());
    EXPECT_EQ(textures[1], back->GetComponent<SpriteRenderer>()->sprite->resourceId());
}

TEST_F(RendererTest, SpriteCoversItsSizeInWorldUnitsUnderItsParent) {
    REQUIRE_GL(device, 40, 40);
    RenderCamera camera = DeviceScenes::PixelCamera(40, 40);  // one unit per pixel
    GameObject* parent = GameObject::Create("parent");
    parent->transform()->SetLocalPosition({20, 20, 0});
    parent->transform()->SetLocalScale({2, 2, 1});
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform(), false);
    // The parent's scale applies to the child's offset too: 20 + 5 * 2 = 30, while y stays at 20.
    child->transform()->SetLocalPosition({5, 0, 0});  // world x 30
    auto* sprite = child->AddComponent<SpriteRenderer>();
    // At 100 pixels per unit the texture is 3 x 2 units. The parent doubles it to 6 x 4, centred
    // on (30, 20), so it spans x 27 to 33 and y 18 to 22.
    sprite->sprite = Solid(300, 200, {255, 255, 255, 255});  // 3 x 2 units, scaled 2: 6 x 4 pixels
    sprite->pixelsPerUnit = 100;
    sprite->color = {1, 0.5f, 0, 1};
    const RenderCamera* cameras[] = {&camera};
    Renderer::RenderScene(*device, cameras);
    auto at = [&device](int x, int y) { return device->ReadPixels({x, y, 1, 1}).at(0); };
    const Color32 orange{255, 128, 0, 255}, black{0, 0, 0, 255};
    // The last covered pixels are 32 and 21, since a pixel is named by its lower edge. These two
    // reads hit opposite corners, and the four below lie just outside each side.
    EXPECT_EQ(at(27, 18), orange);
    EXPECT_EQ(at(32, 21), orange);
    EXPECT_EQ(at(26, 20), black);
    EXPECT_EQ(at(33, 20), black);
    EXPECT_EQ(at(30, 22), black);
    EXPECT_EQ(at(30, 17), black);
}

// A renderer reaches "the battle camera" through the scene camera: the buffers it attaches there
// are drawn when the scene is drawn with its cameras, from where the camera's object stands.
TEST_F(RendererTest, SceneCamerasDrawWithTheirRenderCamerasAndBuffers) {
    GameObject* battle = GameObject::Create("Battle Camera");
    // Of the three cameras only this one is passed true, and it is the one Camera::main() has to
    // return.
    auto* camera = battle->AddComponent<Camera>(true);
    battle->transform()->SetLocalPosition({3, 4, -10});
    camera->orthographicSize = 7;
    GameObject* ui = GameObject::Create("UI Camera");
    // The higher depth puts this camera after the battle camera, which keeps the default depth.
    ui->AddComponent<Camera>()->renderCamera().depth = 5;
    GameObject* off = GameObject::Create("Off Camera");
    off->AddComponent<Camera>();
    off->SetActive(false);
    ASSERT_EQ(Camera::main(), camera);

    auto quad = DeviceScenes::UnitQuad();
    Material material("Host/Unlit");
    material.SetColor("_Color", {1, 1, 1, 1});
    material.SetColor("_color", {1, 1, 1, 1});
    const std::vector<Matrix4x4> matrices{DeviceScenes::At(0, 0), DeviceScenes::At(1, 1)};
    CommandBuffer buffer;
    // One instanced draw of two quads, recorded with a count of 2. The buffer is handed to the
    // camera by address, so it and the quad stay in scope until the scene has been drawn.
    buffer.DrawMeshInstanced(*quad, 0, material, 0, matrices, 2);
    Camera::main()->renderCamera().AddCommandBuffer(CameraEvent::BeforeForwardAlpha, &buffer);

    std::vector<const RenderCamera*> cameras;
    Camera::CollectRenderCameras(cameras);
    // The inactive camera is left out. Collecting also brings each render camera up to date with
    // its object's position and the component's size, as the next checks show.
    ASSERT_EQ(cameras.size(), 2u);
    const RenderCamera& view = camera->renderCamera();
    EXPECT_EQ(view.position, (Vector3{3, 4, -10}));
    EXPECT_EQ(view.orthographicSize, 7);
    // The render camera was filled in with the old position and size just above, so RenderScene
    // has to read them again for these changes to show.
    battle->transform()->SetLocalPosition({5, 4, -10});  // followed on the next draw
    camera->orthographicSize = 2;

    NullDevice device(100, 100);
    Renderer::RenderScene(device);
    std::vector<Matrix4x4> viewProjections;
    int draws = 0;
    for (const DeviceCall& c : device.calls()) {
        // One view projection is set for each camera drawn, so this list gives both their number
        // and their order.
        if (c.kind == DeviceCall::Kind::SetViewProjection) viewProjections.push_back(c.viewProjection);
        if (c.kind == DeviceCall::Kind::Draw) draws += c.count;
    }
    // A separate camera set up by hand with the moved position and new size gives the matrix to
    // compare with, at the device's 100 x 100 size.
    RenderCamera expected;
    expected.position = {5, 4, -10};
    expected.orthographicSize = 2;
    ASSERT_EQ(viewProjections.size(), 2u);  // the battle camera, then the UI camera (higher depth)
    EXPECT_EQ(viewProjections[0], expected.ViewProjection(100, 100));
    // Drawing the buffer on both cameras would give 4, and skipping it would give 0.
    EXPECT_EQ(draws, 2);  // the buffer, on the battle camera only
}

}  // namespace
