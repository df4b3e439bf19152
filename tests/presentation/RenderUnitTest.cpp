/*
 * Feeds sprite animations to a RenderUnit and checks both the data it compiles and the draws it
 * records. InitAnims packs the corners of an atlas's frames into one run of texels, and the tests
 * read back the key-frame tables, texels, mesh and textures. The drawing tests then take records
 * from AddComponentEx, write sort order, matrix and texel window straight into them, and let
 * Render turn them into commands in a buffer. InitAnims has to come before Render, which needs its
 * mesh, and Clear ends the unit's use. Tests build their own unit and share no state.
 */
#include "presentation/RenderUnit.h"

#include "common/LogCapture.h"
#include "common/SpriteAtlases.h"
#include "host/CommandBuffer.h"
#include "host/Shader.h"
#include "presentation/FrameSeqRender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Engine::AnimStruct;
using Engine::KeyFrame;
using Engine::RenderUnit;
using Host::LogType;
using Testing::Anim;
using Testing::CornerSprite;

std::unique_ptr<RenderUnit> SpriteUnit() {
    auto material = std::make_unique<Host::Material>("quor/Universal");
    return std::make_unique<RenderUnit>(std::move(material), "hero");
}

// Animations of `frames` key frames with the given corner counts.
AnimStruct CornerAnim(const std::string& name, const std::shared_ptr<Host::Texture2D>& atlas,
                      const std::vector<int>& corners, bool loop = false) {
    std::vector<std::shared_ptr<const Host::Sprite>> keys;
    // Corner k of these sprites names vertex k % 4, so four vertices are reused however many
    // corners a frame has. The expected texels below rest on this.
    for (int n : corners) keys.push_back(CornerSprite(atlas, n));
    return Anim(name, std::move(keys), loop);
}

TEST(RenderUnitTest, CompilesFramesIntoConsecutiveTexelsAndAMeshOfCornerNumbers) {
    auto atlas = Testing::MakeAtlas(16, 16);
    auto unit = SpriteUnit();
    // "a" takes texels 0 to 5 and 6 to 17, "b" takes 18 to 23 and 24 to 35, which leaves 36 as the
    // next free texel.
    const std::vector<AnimStruct> anims{CornerAnim("a", atlas, {6, 12}), CornerAnim("b", atlas, {6, 12}, true)};
    EXPECT_EQ(unit->InitAnims(atlas, anims, true), 0);

    struct Case {
        const char* name;
        std::vector<std::uint16_t> offset;
        std::vector<std::uint8_t> range;
        bool loop;
    };
    for (const Case& c : {Case{"a", {0, 6}, {6, 12}, false}, Case{"b", {18, 24}, {6, 12}, true}}) {
        KeyFrame info;
        ASSERT_TRUE(unit->GetAnimInfo(Util::FName(c.name), info)) << c.name;
        EXPECT_EQ(info.frames, 2);
        EXPECT_EQ(*info.offset, c.offset) << c.name;
        EXPECT_EQ(*info.range, c.range) << c.name;
        EXPECT_EQ(info.loop, c.loop);
        EXPECT_FLOAT_EQ(info.interval, 0.033f);
    }
    EXPECT_EQ(unit->DataOffset(), 36);
    // MaxTriangles is the largest corner count of a frame, here 12 corners or 4 triangles, and
    // gives the mesh its vertex count. MaxVert counts the sprite's own vertices.
    EXPECT_EQ(unit->MaxTriangles(), 12);
    EXPECT_EQ(unit->MaxVert(), 4);
    // Texel 6 + k holds corner k of frame 1 of "a": vertex k % 4 at (v, v / 2) with uv (v / 10, 0.5).
    for (int k = 0; k < 12; ++k) {
        // For k = 5 the vertex is 1, so texel 11 must be (1, 0.5, 0.1, 0.5): position and texture
        // coordinate share one texel.
        const float v = static_cast<float>(k % 4);
        EXPECT_EQ(unit->Data()[static_cast<std::size_t>(6 + k)], (Host::Vector4{v, v / 2, v / 10, 0.5f})) << k;
    }
    EXPECT_EQ(unit->Data()[36], Host::Vector4{});
    ASSERT_EQ(unit->Mesh().vertexCount(), 12);
    ASSERT_EQ(unit->Mesh().subMeshCount(), 1);
    // The mesh holds no shape, just the corner's number in x. That leaves the shape to the texels,
    // so one mesh can serve frames of different corner counts.
    for (int v = 0; v < 12; ++v) {
        EXPECT_EQ(unit->Mesh().vertices()[static_cast<std::size_t>(v)].pos,
                  (Host::Vector3{static_cast<float>(v), 0, 0}));
        EXPECT_EQ(unit->Mesh().indices()[static_cast<std::size_t>(v)], static_cast<std::uint32_t>(v));
    }
    // The data texture holds the same texels, row by row.
    const auto& raw = unit->DataTexture()->GetRawTextureData();
    // 65,536 texels of four floats, 16 bytes each. The texture has this size however few texels
    // are filled, and a 16-bit offset can reach the whole of it.
    ASSERT_EQ(raw.size(), 65536u * 16);
    Host::Vector4 texel;
    std::memcpy(&texel, raw.data() + 7 * 16, 16);
    EXPECT_EQ(texel, unit->Data()[7]);
    // The texels are data, so blending neighbours would mix the coordinates of two corners.
    EXPECT_EQ(unit->DataTexture()->filterMode, Host::FilterMode::Point);
}

TEST(RenderUnitTest, FrameDataEndsAtTheLastTexel) {
    // 257 frames of 255 corners take texels 0 to 65,534; the next frame may take one more.
    struct Case {
        int corners;
        bool accepted;
    };
    // 257 * 255 = 65,535. One more corner ends at exactly 65,536 and is taken; two would end at
    // 65,537, so they are refused and the offset stays at 65,535.
    for (const Case& c : {Case{1, true}, Case{2, false}}) {
        Testing::LogCapture log;
        auto atlas = Testing::MakeAtlas(8, 8);
        auto unit = SpriteUnit();
        // The frame of "after" has no corners and would fit even into a full texture. Its absence
        // in the second case therefore shows that compiling stopped, not that room ran out.
        unit->InitAnims(atlas,
                        {CornerAnim("fill", atlas, std::vector<int>(257, 255)), CornerAnim("last", atlas, {c.corners}),
                         CornerAnim("after", atlas, {0})},
                        true);
        EXPECT_EQ(unit->DataOffset(), c.accepted ? 65536 : 65535) << c.corners;
        EXPECT_EQ(unit->HasAnimSequence(Util::FName("last")), c.accepted);
        // Compiling stops at the overflow: the atlas's later animations are not registered.
        EXPECT_EQ(unit->HasAnimSequence(Util::FName("after")), c.accepted);
        EXPECT_EQ(log.Has(LogType::Error, "anim data overflow!"), !c.accepted);
        KeyFrame fill;
        ASSERT_TRUE(unit->GetAnimInfo(Util::FName("fill"), fill));
        // The last frame of "fill" starts at 65,280, still within a 16-bit offset.
        EXPECT_EQ(fill.offset->back(), 256 * 255);
    }
}

// A frame's corner count is stored in one byte, so 255 is the limit; 258 would wrap to 2.
TEST(RenderUnitTest, AFrameOfMoreThan255CornersIsRefusedWithItsAnimation) {
    Testing::LogCapture log;
    auto atlas = Testing::MakeAtlas(8, 8);
    auto unit = SpriteUnit();
    // Unlike a full texture, an oversized frame costs just its own animation: "max" follows "big"
    // and is still compiled. The first frame of "big" would fit but is dropped too, so the offset
    // ends at 261 and not 267.
    unit->InitAnims(atlas,
                    {CornerAnim("ok", atlas, {6}), CornerAnim("big", atlas, {6, 258}), CornerAnim("max", atlas, {255})},
                    true);
    EXPECT_TRUE(unit->HasAnimSequence(Util::FName("ok")));
    EXPECT_FALSE(unit->HasAnimSequence(Util::FName("big")));
    EXPECT_TRUE(unit->HasAnimSequence(Util::FName("max")));
    // Nothing of the refused animation is written and the mesh stays within a byte of corners.
    EXPECT_EQ(unit->DataOffset(), 6 + 255);
    EXPECT_EQ(unit->MaxTriangles(), 255);
    EXPECT_EQ(unit->Mesh().vertexCount(), 255);
    EXPECT_EQ(log.Count(LogType::Error), 1);
    EXPECT_TRUE(log.Has(LogType::Error, "anim frame corners overflow! big:258"));
}

// A key-frame sprite from a bundle may be malformed: a corner naming no vertex (or no texture
// coordinate) becomes a zero texel, logged, and the frame keeps its place.
TEST(RenderUnitTest, ACornerNamingNoVertexIsLoggedAndZeroed) {
    Testing::LogCapture log;
    auto atlas = Testing::MakeAtlas(8, 8);
    // The six corners name vertices 0, 1, 2, 3, 0, 1. Dropping the last texture coordinate
    // therefore spoils corner 3, and the index 9 spoils corner 4.
    auto sprite = std::make_shared<Host::Sprite>(*CornerSprite(atlas, 6));
    sprite->name = "broken";
    sprite->triangles[4] = 9;
    sprite->uv.pop_back();  // vertex 3 has no texture coordinate
    auto unit = SpriteUnit();
    unit->InitAnims(atlas, {Anim("a", {sprite})}, true);
    EXPECT_TRUE(log.Has(LogType::Error, "sprite broken: corner 3 names no vertex"));
    EXPECT_TRUE(log.Has(LogType::Error, "sprite broken: corner 4 names no vertex"));
    EXPECT_EQ(unit->Data()[3], Host::Vector4{});
    EXPECT_EQ(unit->Data()[4], Host::Vector4{});
    // Corner 5 names the intact vertex 1, so compiling goes on past the two bad corners.
    EXPECT_EQ(unit->Data()[5], (Host::Vector4{1, 0.5f, 0.1f, 0.5f}));
    EXPECT_EQ(unit->DataOffset(), 6);
}

TEST(RenderUnitTest, AnAtlasTwiceAddsNothingAndTheLastAtlasWinsASharedName) {
    auto first = Testing::MakeAtlas(8, 8, {255, 0, 0, 255});
    auto second = Testing::MakeAtlas(8, 8, {0, 255, 0, 255});
    auto unit = SpriteUnit();
    EXPECT_EQ(unit->InitAnims(first, {CornerAnim("idle", first, {6}), CornerAnim("run", first, {3})}, true), 0);
    // The atlas is already known, so its index 0 comes back and the new "idle" is ignored: the
    // offset stays at 6 + 3 = 9.
    EXPECT_EQ(unit->InitAnims(first, {CornerAnim("idle", first, {12})}, true), 0);
    EXPECT_EQ(unit->DataOffset(), 9);
    EXPECT_EQ(unit->Textures().size(), 1u);
    EXPECT_EQ(unit->InitAnims(second, {CornerAnim("idle", second, {12})}, true), 1);
    KeyFrame idle;
    ASSERT_TRUE(unit->GetAnimInfo(Util::FName("idle"), idle));
    // The second "idle" starts where the first atlas's data ended. The older texels are not
    // reclaimed; the name now leads to the new ones.
    EXPECT_EQ(*idle.offset, std::vector<std::uint16_t>{9});
    EXPECT_EQ(*idle.range, std::vector<std::uint8_t>{12});
    EXPECT_TRUE(unit->HasAnimSequence(Util::FName("run")));
    EXPECT_EQ(unit->GetTextureRes(), (std::pair<int, int>{8, 8}));
}

TEST(RenderUnitTest, TheTextureArrayGrowsWithTheAtlasesItHolds) {
    auto red = Testing::MakeAtlas(4, 4, {255, 0, 0, 255});
    auto blue = Testing::MakeAtlas(4, 4, {0, 0, 255, 255});
    auto unit = SpriteUnit();
    unit->InitAnims(red, {CornerAnim("a", red, {3})}, true);
    ASSERT_TRUE(unit->TextureArray());
    EXPECT_EQ(unit->TextureArray()->depth(), 1);
    // An atlas first seen during play gets a slice of its own pixels, bound on the material.
    unit->InitAnims(blue, {CornerAnim("b", blue, {3})}, true);
    ASSERT_EQ(unit->TextureArray()->depth(), 2);
    // Pixels are stored as red, green, blue, alpha, so byte 2 is blue and byte 0 is red. Slice 0
    // is read as well because growing the array must carry the earlier atlas over.
    EXPECT_EQ(std::to_integer<int>(unit->TextureArray()->slice(1)[2]), 255);
    EXPECT_EQ(std::to_integer<int>(unit->TextureArray()->slice(1)[0]), 0);
    EXPECT_EQ(std::to_integer<int>(unit->TextureArray()->slice(0)[0]), 255);
    const auto* bound = unit->Material()->GetProperty("_TexArr");
    ASSERT_NE(bound, nullptr);
    // The addresses must match: a binding left from before the growth would lead to an array
    // without slice 1.
    EXPECT_EQ(std::get<std::shared_ptr<const Host::Texture2DArray>>(*bound).get(), unit->TextureArray().get());
}

TEST(RenderUnitTest, ApplyWithNothingCompiledLogsAndBuildsNothing) {
    Testing::LogCapture log;
    auto atlas = Testing::MakeAtlas(4, 4);
    auto unit = SpriteUnit();
    // An animation without frames still registers its name but adds no corners, which leaves
    // nothing to build a mesh from.
    unit->InitAnims(atlas, {Anim("empty", {})}, true);
    EXPECT_TRUE(log.Has(LogType::Error, "Apply Error! vert0/tri0 invalid!"));
    EXPECT_EQ(unit->Mesh().subMeshCount(), 0);
    KeyFrame info;
    ASSERT_TRUE(unit->GetAnimInfo(Util::FName("empty"), info));
    EXPECT_EQ(info.frames, 0);
    // Records of a unit without a mesh draw nothing.
    unit->AddComponentEx(nullptr);
    Host::CommandBuffer buffer;
    unit->Render(buffer, true);
    EXPECT_EQ(buffer.size(), 0u);
}

// Records drawn in order; equal orders keep their arrival order every frame.
TEST(RenderUnitTest, RecordsDrawBySortOrderWithTiesInArrivalOrderAndArraysFollowTheCount) {
    auto atlas = Testing::MakeAtlas(4, 4);
    auto unit = SpriteUnit();
    unit->InitAnims(atlas, {CornerAnim("a", atlas, {6})}, true);
    std::vector<RenderUnit::EntityInfo*> records;
    // Sorted, these become record 4 (order 0), records 1 and 3 (order 1), then records 0 and 2
    // (order 5).
    const int orders[] = {5, 1, 5, 1, 0};
    for (int i = 0; i < 5; ++i) {
        records.push_back(unit->AddComponentEx(nullptr));
        records.back()->sortedOrder = orders[i];
        records.back()->matrix.at(0, 3) = static_cast<float>(i);  // names the record in the draw
        records.back()->texIndex = static_cast<std::uint8_t>(i);
        records.back()->offset = static_cast<std::uint16_t>(10 * i);
        records.back()->range = 6;
    }
    Host::CommandBuffer buffer;
    // Repeating the frame with unchanged records catches a sort that swaps ties on a later pass,
    // which would make overlapping sprites flicker.
    for (int frame = 0; frame < 3; ++frame) {
        buffer.Clear();
        unit->Render(buffer, false);
        ASSERT_EQ(buffer.size(), 1u);
        const Host::DrawCommand& draw = buffer.commands()[0];
        std::vector<float> drawn;
        for (const auto& m : draw.matrices) drawn.push_back(m.at(0, 3));
        EXPECT_EQ(drawn, (std::vector<float>{4, 1, 3, 0, 2})) << "frame " << frame;
        const auto& texIndex = draw.properties.floatArrays().at(Host::Shader::PropertyToID("_texIndex"));
        EXPECT_EQ(texIndex, (std::vector<float>{4, 1, 3, 0, 2}));
        const auto& offset = draw.properties.vectorArrays().at(Host::Shader::PropertyToID("_offset"));
        // Record 4 is drawn first, with offset 10 * 4 = 40 in x and range 6 in y. The property
        // arrays follow the sorted order, so they stay in step with the matrices.
        EXPECT_EQ(offset[0], (Host::Vector4{40, 6, 0, 0}));
    }
    unit->RemoveEntity(records[4]);
    unit->RemoveEntity(records[1]);
    unit->RemoveEntity(records[1]);  // a second time: nothing
    buffer.Clear();
    unit->Render(buffer, false);
    const Host::DrawCommand& draw = buffer.commands()[0];
    // Without records 4 and 1 the order is 3, 0, 2. The arrays must shrink with the count, or
    // values of the previous frame would remain at their ends.
    EXPECT_EQ(draw.count, 3);
    EXPECT_EQ(draw.matrices.size(), 3u);
    EXPECT_EQ(draw.properties.vectorArrays().at(Host::Shader::PropertyToID("_color")).size(), 3u);
    EXPECT_EQ(draw.properties.floatArrays().at(Host::Shader::PropertyToID("_texIndex")), (std::vector<float>{3, 0, 2}));
}

// Many records far out of order, then a few orders changed: both give (order, arrival) order.
TEST(RenderUnitTest, ManyRecordsSortByOrderThenArrival) {
    auto atlas = Testing::MakeAtlas(4, 4);
    auto unit = SpriteUnit();
    unit->InitAnims(atlas, {CornerAnim("a", atlas, {6})}, true);
    std::vector<RenderUnit::EntityInfo*> records;
    for (int i = 0; i < 600; ++i) {
        records.push_back(unit->AddComponentEx(nullptr));
        // Integer division gives record 0 the order 150, records 1 to 4 the order 149, and so on
        // down to 0 for records 597 to 599.
        records.back()->sortedOrder = (600 - i) / 4;  // reversed, in runs of ties
        records.back()->matrix.at(0, 3) = static_cast<float>(i);
    }
    Host::CommandBuffer buffer;
    // A failed ASSERT leaves just this lambda, so the later calls still run; the label tells them
    // apart.
    auto expectOrder = [&](const char* when) {
        buffer.Clear();
        unit->Render(buffer, false);
        const auto& drawn = buffer.commands()[0].matrices;
        ASSERT_EQ(drawn.size(), 600u);
        for (std::size_t k = 1; k < drawn.size(); ++k) {
            const auto a = static_cast<std::size_t>(drawn[k - 1].at(0, 3));
            const auto b = static_cast<std::size_t>(drawn[k].at(0, 3));
            // The comparison is strict, so 600 entries that pass it also prove that no record was
            // drawn twice or left out.
            const bool inOrder = records[a]->sortedOrder < records[b]->sortedOrder ||
                                 (records[a]->sortedOrder == records[b]->sortedOrder && a < b);
            ASSERT_TRUE(inOrder) << when << ": record " << a << " before " << b;
        }
    };
    expectOrder("reversed");
    // The orders of these records move by -1, 0 or 1. Record 0 drops from 150 to 149 and, as the
    // earliest arrival, must now come before records 1 to 4.
    for (int i = 0; i < 600; i += 7) records[static_cast<std::size_t>(i)]->sortedOrder += (i % 3) - 1;
    expectOrder("a few changed");
    expectOrder("unchanged");
}

TEST(RenderUnitTest, ShadowPassDrawsFirstWithItsOwnMaterial) {
    auto atlas = Testing::MakeAtlas(4, 4);
    auto unit = SpriteUnit();
    unit->InitAnims(atlas, {CornerAnim("a", atlas, {6})}, true);
    unit->AddComponentEx(nullptr);
    Host::CommandBuffer buffer;
    // With the flag set, the same records give two commands, the shadow's first, so that the
    // sprites are painted over it.
    unit->Render(buffer, true);
    ASSERT_EQ(buffer.size(), 2u);
    const Host::Material* shadow = buffer.commands()[0].material;
    ASSERT_EQ(shadow, unit->ShadowMaterial());
    EXPECT_EQ(shadow->GetVector("_Color"), (Host::Vector4{0, 0, 0, 0.3f}));
    EXPECT_EQ(shadow->GetVector("_param"), (Host::Vector4{-0.3f, 0.1f, -0.3f, 0}));
    // The shadow material has its own properties, so the frame data and the atlas array must be
    // bound on it too.
    EXPECT_NE(shadow->GetProperty("_dataTex"), nullptr);
    EXPECT_NE(shadow->GetProperty("_TexArr"), nullptr);
    EXPECT_EQ(buffer.commands()[1].material, unit->Material());
    EXPECT_EQ(unit->Material()->GetVector("_Color"), (Host::Vector4{1, 1, 1, 1}));
    EXPECT_EQ(unit->Material()->GetVector("_param"), (Host::Vector4{0, 0, 1, 0}));
    EXPECT_TRUE(unit->Material()->enableInstancing);
}

TEST(RenderUnitTest, ClearTellsInstancesAndWarnsTheSecondTime) {
    Testing::LogCapture log;
    auto atlas = Testing::MakeAtlas(4, 4);
    auto unit = SpriteUnit();
    unit->InitAnims(atlas, {CornerAnim("a", atlas, {6})}, true);
    Engine::FrameSeqRender sprite;
    // Handing the sprite to AddComponentEx links the record to its holder. Through that link Clear
    // can reset the sprite's pointer, which would otherwise dangle.
    sprite.SetRenderInfo(0, unit->AddComponentEx(&sprite));
    ASSERT_NE(sprite.Entity(), nullptr);
    unit->Clear();
    EXPECT_EQ(sprite.Entity(), nullptr);
    EXPECT_EQ(unit->Material(), nullptr);
    EXPECT_EQ(unit->GetRenderUnitInfo(), "");
    EXPECT_FALSE(unit->HasAnimSequence(Util::FName("a")));
    sprite.SetPosition({1, 2, 3});
    sprite.Update(0.1f);  // no record: nothing written anywhere
    // The unit has already given up its material and animations, so this call just warns. From
    // then on AddComponentEx answers null, which callers must expect.
    unit->Clear();
    EXPECT_TRUE(log.Has(LogType::Warning, "invalid operation!!"));
    EXPECT_EQ(unit->AddComponentEx(nullptr), nullptr);
}

}  // namespace
