// The batched canvas: elements laid one after another into one mesh, rebuilt at most once per
// frame, and patched in place.
#include "presentation/HUDCanvas.h"

#include "HUDSprites.h"
#include "host/Scene.h"
#include "presentation/HUDElements.h"

#include <gtest/gtest.h>

namespace {

using Engine::BaseHUDCanvas;
using Engine::HUDImageInfo;

// An element of a chosen number of quads of one sprite.
class Quads : public Engine::BaseHUDGraphic {
public:
    // The canvas names its scene object after this constant, as the first test checks.
    static constexpr const char* kObjectName = "Quads";
    // The fields are set before UpdateMeshInfo because the overrides below read them; in the other
    // order the element would be measured with its old content.
    void Show(std::shared_ptr<const Host::Sprite> sprite, int count) {
        sprite_ = std::move(sprite);
        count_ = count;
        UpdateMeshInfo();
    }

protected:
    const Host::Sprite* GetSprite(int) const override { return sprite_.get(); }
    int SetDrawCount() override { return count_; }
    // Quads sit side by side, so the width is the sprite's width times the count: two 64-pixel
    // sprites at 0.64 units give 1.28.
    float CalcGraphicWidth() const override { return SpriteWidth(sprite_.get()) * static_cast<float>(count_); }

private:
    std::shared_ptr<const Host::Sprite> sprite_;
    int count_ = 0;
};

// Sets up a canvas with one package holding one sprite. The destructor disposes of the canvas
// before it clears the scene, so the canvas lets go of its object while the scene still holds it.
class HUDCanvasTest : public ::testing::Test {
protected:
    HUDCanvasTest() {
        HUDImageInfo info;
        info.key = "icon";
        info.sprites = {sprite};
        canvas.Initial({info});
    }
    ~HUDCanvasTest() override {
        canvas.Dispose();
        Host::Scene::Current().Clear();
    }

    Testing::HudAtlas atlas;
    std::shared_ptr<const Host::Sprite> sprite = atlas.Sprite("s", 64, 32);
    BaseHUDCanvas<Quads, HUDImageInfo> canvas;
};

// Four vertices a quad put the elements at 0, 2 * 4 = 8 and 8 + 5 * 4 = 28, for 32 in all. The
// second Update finds nothing changed, so the rebuild count stays at 1.
TEST_F(HUDCanvasTest, ElementsAreLaidInCreationOrderWithOneRebuildPerFrame) {
    Quads* a = canvas.CreateHUD();
    Quads* b = canvas.CreateHUD();
    Quads* c = canvas.CreateHUD();
    a->Show(sprite, 2);
    b->Show(sprite, 5);
    c->Show(sprite, 1);
    ASSERT_TRUE(canvas.CanvasObject());
    EXPECT_EQ(canvas.CanvasObject()->name(), "Quads");
    canvas.Update(0.016f);
    canvas.Update(0.016f);
    EXPECT_EQ(canvas.RebuildCount(), 1);
    EXPECT_EQ(a->Offset(), 0);
    EXPECT_EQ(b->Offset(), 8);
    EXPECT_EQ(c->Offset(), 28);
    const Host::Mesh& mesh = *canvas.Mesh();
    EXPECT_EQ(mesh.vertexCount(), 32);
    // Six indices a quad make 48 for eight quads. The slice checked below is the fourth quad
    // overall, two of a and then two of b, so it starts at 3 * 6 = 18.
    ASSERT_EQ(mesh.indices().size(), 48u);
    EXPECT_EQ(mesh.indexFormat(), Host::IndexFormat::UInt32);
    // Quad 1 of b: vertices 12 to 15, as (o, o+2, o+1) and (o+1, o+2, o+3).
    const std::vector<std::uint32_t> quad(mesh.indices().begin() + 18, mesh.indices().begin() + 24);
    EXPECT_EQ(quad, (std::vector<std::uint32_t>{12, 14, 13, 13, 14, 15}));
}

TEST_F(HUDCanvasTest, AQuadIsTheSpritesSizeInWorldUnitsOverItsBottomEdge) {
    Quads* q = canvas.CreateHUD();
    q->Show(sprite, 1);
    q->SetPosition({1, 2, 5});
    canvas.Update(0);
    const auto& v = canvas.Mesh()->vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0].pos.x, 1 - 0.32f, 1e-6f);
    EXPECT_NEAR(v[0].pos.y, 2, 1e-6f);
    EXPECT_NEAR(v[3].pos.x - v[0].pos.x, 0.64f, 1e-6f);
    EXPECT_NEAR(v[3].pos.y - v[0].pos.y, 0.32f, 1e-6f);
    // The element was placed at z = 5, but the mesh is flat: depth is dropped.
    EXPECT_EQ(v[3].pos.z, 0.0f);
    // Corners 0 to 3: bottom left, bottom right, top left, top right of the sprite's cell.
    EXPECT_NEAR(v[0].uv.x, 0, 1e-6f);
    EXPECT_NEAR(v[0].uv.y, 0, 1e-6f);
    EXPECT_NEAR(v[3].uv.x, 64.0f / 512, 1e-6f);
    EXPECT_NEAR(v[3].uv.y, 32.0f / 64, 1e-6f);
}

TEST_F(HUDCanvasTest, SettersClampPatchOnlyTheirSliceAndIgnoreEqualValues) {
    Quads* a = canvas.CreateHUD();
    Quads* b = canvas.CreateHUD();
    a->Show(sprite, 1);
    b->Show(sprite, 2);
    canvas.Update(0);
    const std::uint64_t version = canvas.Mesh()->version();
    // Alpha is clamped to 1, which it already was, so even this out-of-range value counts as no
    // change.
    b->SetAlpha(1.5f);
    b->SetPosition({0, 0, 0});
    b->SetScale(1);
    canvas.Update(0);
    EXPECT_EQ(b->Alpha(), 1.0f);
    EXPECT_EQ(canvas.Mesh()->version(), version) << "equal values patch nothing";

    b->SetAlpha(0.5f);
    canvas.Update(0);
    EXPECT_EQ(canvas.RebuildCount(), 1);
    const auto& v = canvas.Mesh()->vertices();
    EXPECT_EQ(v[0].color.a, 255);  // a untouched
    // Element a holds vertices 0 to 3, so b starts at 4. Half of 255 is 127.5, stored as 128.
    EXPECT_EQ(v[4].color.a, 128);
    b->SetScale(-2);
    EXPECT_EQ(b->Scale(), 0.0f);
    canvas.Update(0);
    // A negative scale is clamped to 0, which pulls all eight vertices of b to one x.
    for (int i = 4; i < 12; ++i) EXPECT_EQ(v[static_cast<std::size_t>(i)].pos.x, v[4].pos.x) << i;
}

// Destroying keeps the element's four vertices and folds them onto one point, so b need not move
// and no rebuild is forced. A second destroy must not pool the element twice, or two later callers
// would share it.
TEST_F(HUDCanvasTest, ADestroyedElementCollapsesInPlaceAndIsReused) {
    Quads* a = canvas.CreateHUD();
    Quads* b = canvas.CreateHUD();
    a->Show(sprite, 1);
    b->Show(sprite, 1);
    canvas.Update(0);
    canvas.DestroyHUD(a);
    canvas.DestroyHUD(a);
    EXPECT_EQ(canvas.PoolCount(), 1u);
    canvas.Update(0);
    const auto& v = canvas.Mesh()->vertices();
    ASSERT_EQ(v.size(), 8u);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(v[static_cast<std::size_t>(i)].pos.x, v[0].pos.x);
        EXPECT_EQ(v[static_cast<std::size_t>(i)].pos.y, v[0].pos.y);
    }
    EXPECT_NE(v[5].pos.x, v[4].pos.x) << "b still shows";
    EXPECT_EQ(canvas.CreateHUD(), a);
    EXPECT_FALSE(a->IsDestroy());
    EXPECT_EQ(canvas.Huds().size(), 2u);
}

// The rebuild gives a its three quads, moves b to 3 * 4 = 12 and leaves 16 vertices.
TEST_F(HUDCanvasTest, NewContentAfterTheLayWaitsForTheRebuildInsteadOfPatchingPastItsSlice) {
    Quads* a = canvas.CreateHUD();
    Quads* b = canvas.CreateHUD();
    a->Show(sprite, 1);
    b->Show(sprite, 1);
    canvas.Update(0);
    // A copy, not a reference, so that later changes to the mesh can be compared with it.
    const std::vector<Host::Vertex> before = canvas.Mesh()->vertices();
    // Three quads where one was laid: patched at the old place they would overwrite b.
    a->Show(sprite, 3);
    EXPECT_FALSE(a->IsInitMesh());
    // Moving an element whose slice is out of date must write nothing yet; b's first vertex stays
    // as it was.
    a->SetPosition({5, 5, 0});
    EXPECT_EQ(canvas.Mesh()->vertices()[4].pos.x, before[4].pos.x);
    canvas.Update(0);
    EXPECT_EQ(canvas.Mesh()->vertexCount(), 16);
    EXPECT_EQ(b->Offset(), 12);
    EXPECT_EQ(canvas.RebuildCount(), 2);
}

// Without packages there is nothing to draw, so no scene object is made. Looking up an unknown key
// still gives a usable entry with no sprites.
TEST(HUDCanvasSetUpTest, AnEmptyPackageListMakesNoCanvasObject) {
    BaseHUDCanvas<Quads, HUDImageInfo> canvas;
    canvas.Initial({});
    EXPECT_EQ(canvas.CanvasObject(), nullptr);
    EXPECT_TRUE(canvas.GetHUDInfo("missing").sprites.empty());
}

}  // namespace
