/*
 * Checks how the sprite renderer sorts instances into layers, units and texture slices, and which
 * draws come out, without a GPU. Most tests register instances, let LateUpdate rebuild the command
 * buffer, then compare its commands by mesh, material and count with the units the layer reports.
 * Registration has to come before LateUpdate, because the draws reflect the records present at
 * that moment. Enabling is a separate step that hooks the buffer to the camera and a callback to
 * the game instance, and the last tests follow both hooks through disable and dispose.
 */
#include "presentation/ClusterRenderManager.h"

#include "common/EngineFrame.h"
#include "common/LogCapture.h"
#include "common/SpriteAtlases.h"
#include "engine/GameInstance.h"
#include "host/NullDevice.h"
#include "host/Shader.h"
#include "presentation/FrameSeqRender.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Engine::ClusterRenderManager;
using Engine::FrameSeqRender;
using Engine::RenderLayer;
using Host::LogType;

// Members are destroyed in reverse order, so the renderer goes before the camera it points to and
// before the shadow resources. The resources stand first because the renderer's constructor
// already looks for the shadow material. The renderer is held by pointer so that a test can
// destroy it while its instances are still alive.
class ClusterRenderManagerTest : public ::testing::Test {
protected:
    // Registers an instance and leaves it there: no sequence is chosen and no Update is run, so
    // the tests see the state that registration alone produces. The caller owns the instance and
    // has to keep it, since the renderer is handed only a raw pointer.
    std::unique_ptr<FrameSeqRender> Sprite(RenderLayer layer, const Engine::FrameAnimComponent* model) {
        auto sprite = std::make_unique<FrameSeqRender>();
        // The layer must be set before registration: AddRenderComp has no layer parameter and
        // takes it from the instance.
        sprite->SetLayer(layer);
        renderer->AddRenderComp(sprite.get(), model);
        return sprite;
    }

    Testing::ShadowResources resources;
    Host::RenderCamera camera;
    std::unique_ptr<ClusterRenderManager> renderer = std::make_unique<ClusterRenderManager>(&camera);
};

TEST_F(ClusterRenderManagerTest, AtlasesOfOneSizeShareAUnitAndOthersGetTheirOwnDrawnUnder) {
    auto a = Testing::QuadModel(Testing::MakeAtlas(1024, 1024), {"a"});
    auto b = Testing::QuadModel(Testing::MakeAtlas(1024, 1024), {"b"});
    auto c = Testing::QuadModel(Testing::MakeAtlas(512, 1024), {"c"});
    auto sa = Sprite(RenderLayer::RL_Effect, a.get());
    auto sb = Sprite(RenderLayer::RL_Effect, b.get());
    auto sc = Sprite(RenderLayer::RL_Effect, c.get());
    // Units are keyed by atlas size. The two 1024 x 1024 atlases become slices 0 and 1 of unit 0,
    // while the 512 x 1024 one cannot join that array and opens unit 1, starting again at slice 0.
    EXPECT_EQ(sa->UnitIndex(), 0);
    EXPECT_EQ(sa->TextureIndex(), 0);
    EXPECT_EQ(sb->UnitIndex(), 0);
    EXPECT_EQ(sb->TextureIndex(), 1);
    EXPECT_EQ(sc->UnitIndex(), 1);
    EXPECT_EQ(sc->TextureIndex(), 0);
    const Engine::RenderLayerInfo* layer = renderer->GetLayer(RenderLayer::RL_Effect);
    ASSERT_EQ(layer->Count(), 2);
    EXPECT_EQ(layer->RenderOrder(), (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(layer->GetRenderUnit(0)->name(), "RL_Effect");
    EXPECT_EQ(layer->GetRenderUnit(0)->TextureArray()->depth(), 2);
    // Drawn from the last order entry to the first: the 512-wide unit goes under the first one.
    renderer->LateUpdate(0.016f);
    const auto draws = renderer->CommandBuffer().commands();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].mesh, &layer->GetRenderUnit(1)->Mesh());
    EXPECT_EQ(draws[1].mesh, &layer->GetRenderUnit(0)->Mesh());
    // The count is the number of instance records, here sa and sb, so two atlases still cost a
    // single draw.
    EXPECT_EQ(draws[1].count, 2);
    // Each record carries its own atlas slice.
    EXPECT_EQ(draws[1].properties.floatArrays().at(Host::Shader::PropertyToID("_texIndex")),
              (std::vector<float>{0, 1}));
}

TEST_F(ClusterRenderManagerTest, UnitNamesFollowTheLayer) {
    const std::pair<RenderLayer, const char*> cases[] = {{RenderLayer::RL_BkgEffect, "RL_BkgEffect"},
                                                         {RenderLayer::RL_Hero, "hero"},
                                                         {RenderLayer::RL_Monster, "RL_Monster"},
                                                         {RenderLayer::RL_Effect, "RL_Effect"},
                                                         {RenderLayer::RL_Common, "RL_Common"}};
    // One model serves all five layers. Units belong to a layer, so each layer builds its own unit
    // 0 from the same atlas.
    auto model = Testing::QuadModel(Testing::MakeAtlas(8, 8), {"a"});
    std::vector<std::unique_ptr<FrameSeqRender>> sprites;
    for (auto [layer, name] : cases) {
        sprites.push_back(Sprite(layer, model.get()));
        EXPECT_EQ(renderer->GetLayer(layer)->GetRenderUnit(0)->name(), name);
    }
    // A unit opened by preloading is named "hero" even in the common layer, unlike one opened by
    // an instance. The 4 x 4 size differs from the 8 x 8 atlas already there, which forces a
    // second unit. The temporary model lives only until this statement ends, so nothing afterwards
    // may draw from it.
    renderer->AddFrameAnimComponents(RenderLayer::RL_Common,
                                     {Testing::QuadModel(Testing::MakeAtlas(4, 4), {"x"}).get()});
    EXPECT_EQ(renderer->GetLayer(RenderLayer::RL_Common)->GetRenderUnit(1)->name(), "hero");
}

TEST_F(ClusterRenderManagerTest, BringToLayerTopMovesTheUnitToTheFirstEntry) {
    std::vector<std::unique_ptr<Engine::FrameAnimComponent>> models;
    std::vector<std::unique_ptr<FrameSeqRender>> sprites;
    // Widths 8, 9 and 10 keep the atlases from sharing, giving units 0, 1 and 2 in that starting
    // order.
    for (int i = 0; i < 3; ++i) {
        models.push_back(Testing::QuadModel(Testing::MakeAtlas(8 + i, 8), {"a" + std::to_string(i)}));
        sprites.push_back(Sprite(RenderLayer::RL_Monster, models.back().get()));
    }
    const Engine::RenderLayerInfo* layer = renderer->GetLayer(RenderLayer::RL_Monster);
    renderer->BringToLayerTop(sprites[2].get());
    EXPECT_EQ(layer->RenderOrder(), (std::vector<std::uint8_t>{2, 0, 1}));
    // Repeating the call on the unit already at the front must change nothing. The next call takes
    // unit 1 out of {2, 0, 1} and puts it first, and the others keep their relative order: {1, 2,
    // 0}.
    renderer->BringToLayerTop(sprites[2].get());
    EXPECT_EQ(layer->RenderOrder(), (std::vector<std::uint8_t>{2, 0, 1}));
    renderer->BringToLayerTop(sprites[1].get());
    EXPECT_EQ(layer->RenderOrder(), (std::vector<std::uint8_t>{1, 2, 0}));
    // Entry 0 is drawn last, over the others.
    renderer->LateUpdate(0);
    const auto draws = renderer->CommandBuffer().commands();
    ASSERT_EQ(draws.size(), 6u);  // a shadow pass and a sprite pass per monster unit
    // With the order {1, 2, 0} drawn from the back, draws 0 and 1 belong to unit 0, 2 and 3 to
    // unit 2, 4 and 5 to unit 1. Both passes of a unit use the same mesh, so the first draw can be
    // checked by mesh as well.
    EXPECT_EQ(draws[5].mesh, &layer->GetRenderUnit(1)->Mesh());
    EXPECT_EQ(draws[0].mesh, &layer->GetRenderUnit(0)->Mesh());
}

TEST_F(ClusterRenderManagerTest, TheLayerRefusesA255thUnitAndItsInstancesAreNotDrawn) {
    std::vector<std::unique_ptr<Engine::FrameAnimComponent>> models;
    std::vector<std::unique_ptr<FrameSeqRender>> sprites;
    // Widths 1 to 255 are all different, so each atlas asks for a unit of its own and the last
    // request is the one over the limit.
    for (int i = 0; i < 255; ++i) {
        models.push_back(Testing::QuadModel(Testing::MakeAtlas(1 + i, 1), {"m" + std::to_string(i)}, 1));
        sprites.push_back(Sprite(RenderLayer::RL_Common, models.back().get()));
    }
    const Engine::RenderLayerInfo* layer = renderer->GetLayer(RenderLayer::RL_Common);
    EXPECT_EQ(layer->Count(), 254);
    EXPECT_EQ(sprites[253]->UnitIndex(), 253);
    // 255 is the index that means "no unit", so usable indices end at 253 and a layer holds at
    // most 254 units.
    EXPECT_EQ(sprites[254]->UnitIndex(), 255);
    EXPECT_EQ(sprites[254]->Entity(), nullptr);
    EXPECT_FALSE(sprites[254]->HasAnimation("m254"));
    // Reset still ran: the instance is parked at frame 0, not disposed.
    EXPECT_EQ(sprites[254]->FrameIndex(), 0);
    renderer->LateUpdate(0);
    EXPECT_EQ(renderer->CommandBuffer().size(), 254u);
}

TEST_F(ClusterRenderManagerTest, OneDrawPerUnitAndTwoForHeroAndMonsterUnits) {
    auto model = Testing::QuadModel(Testing::MakeAtlas(16, 16), {"a"});
    std::vector<std::unique_ptr<FrameSeqRender>> sprites;
    const RenderLayer layers[] = {RenderLayer::RL_BkgEffect, RenderLayer::RL_Hero, RenderLayer::RL_Monster,
                                  RenderLayer::RL_Effect, RenderLayer::RL_Common};
    for (RenderLayer layer : layers)
        for (int i = 0; i < 3; ++i) sprites.push_back(Sprite(layer, model.get()));
    // Shadow instances are registered without a model; on this layer that is valid, whereas a null
    // model on a sprite layer gets the instance disposed.
    for (int i = 0; i < 4; ++i) sprites.push_back(Sprite(RenderLayer::RL_EffectShadow, nullptr));
    renderer->LateUpdate(0);
    const auto draws = renderer->CommandBuffer().commands();
    // Layer order: shadows, background effects, heroes (shadow, sprite), monsters (shadow, sprite),
    // effects, others.
    ASSERT_EQ(draws.size(), 8u);
    // Each layer received a single atlas size, so unit 0 is its only unit.
    auto unit = [this](RenderLayer layer) { return renderer->GetLayer(layer)->GetRenderUnit(0); };
    const Host::Material* expected[] = {renderer->ShadowMaterial(),
                                        unit(RenderLayer::RL_BkgEffect)->Material(),
                                        unit(RenderLayer::RL_Hero)->ShadowMaterial(),
                                        unit(RenderLayer::RL_Hero)->Material(),
                                        unit(RenderLayer::RL_Monster)->ShadowMaterial(),
                                        unit(RenderLayer::RL_Monster)->Material(),
                                        unit(RenderLayer::RL_Effect)->Material(),
                                        unit(RenderLayer::RL_Common)->Material()};
    for (std::size_t i = 0; i < draws.size(); ++i) {
        EXPECT_EQ(draws[i].material, expected[i]) << i;
        // Draw 0 holds the four shadow quads. Every other draw holds its layer's three sprites,
        // and the hero and monster shadow passes repeat the same three records.
        EXPECT_EQ(draws[i].count, i == 0 ? 4 : 3) << i;
    }
    // The shadow quads all share one unit drawn with the renderer's shadow material.
    EXPECT_EQ(renderer->GetLayer(RenderLayer::RL_EffectShadow)->Count(), 1);
    EXPECT_EQ(renderer->GetLayer(RenderLayer::RL_EffectShadow)->GetRenderUnit(0)->name(), "shadowmesh");
    EXPECT_EQ(renderer->ShadowMaterial()->renderQueue, 2999);
    EXPECT_EQ(renderer->ShadowMaterial()->shaderName(), "common/commonshadow");
    EXPECT_EQ(draws[0].mesh->vertexCount(), 4);
    // Through the null device the camera runs the same draws.
    Host::NullDevice device;
    // Enabling attaches the buffer to the camera, which is what lets RenderFrame reach it. The
    // draws recorded by the earlier LateUpdate survive the attachment.
    renderer->SetEnable(true);
    const Host::RenderCamera* cameras[] = {&camera};
    device.RenderFrame(cameras, {});
    int drawn = 0;
    // Only calls of the Draw kind are counted, each adding 1. The scene's own drawable list is
    // empty, so all eight come from the command buffer.
    for (const auto& call : device.calls()) drawn += call.kind == Host::DeviceCall::Kind::Draw;
    EXPECT_EQ(drawn, 8);
}

TEST_F(ClusterRenderManagerTest, UnitsWithoutRecordsDrawNothingAndEmptyLayersSaySo) {
    auto model = Testing::QuadModel(Testing::MakeAtlas(16, 16), {"a"});
    // The null entry in the list is skipped and opens no unit. The hero unit exists after this but
    // has no records, so neither its sprite pass nor its shadow pass is issued.
    renderer->AddFrameAnimComponents(RenderLayer::RL_Hero, {model.get(), nullptr});
    renderer->LateUpdate(0);
    EXPECT_EQ(renderer->CommandBuffer().size(), 0u);
    EXPECT_EQ(renderer->GetRenderUnitInfo(RenderLayer::RL_Effect), "Layer Empty!");
    // The 6 is the corner count of a quad's two triangles; only the entity number changes once an
    // instance is registered.
    EXPECT_EQ(renderer->GetRenderUnitInfo(RenderLayer::RL_Hero), "Total 1 unit, vertex:6#0 entity:0 meshV:6");
    auto sprite = Sprite(RenderLayer::RL_Hero, model.get());
    EXPECT_EQ(renderer->GetRenderUnitInfo(RenderLayer::RL_Hero), "Total 1 unit, vertex:6#0 entity:1 meshV:6");
    // The preloaded atlas is the one the instance finds: no second unit, no second slice.
    EXPECT_EQ(renderer->GetLayer(RenderLayer::RL_Hero)->GetRenderUnit(0)->Textures().size(), 1u);
}

// An empty model and a missing one end alike: both indices at 255 and no unit opened in the layer.
TEST_F(ClusterRenderManagerTest, AnInstanceWithoutAnimationsIsDisposed) {
    Engine::FrameAnimComponent empty;
    auto sprite = Sprite(RenderLayer::RL_Hero, &empty);
    EXPECT_EQ(sprite->UnitIndex(), 255);
    EXPECT_EQ(sprite->TextureIndex(), 255);
    EXPECT_EQ(renderer->GetLayer(RenderLayer::RL_Hero)->Count(), 0);
    auto none = Sprite(RenderLayer::RL_Monster, nullptr);
    EXPECT_EQ(none->UnitIndex(), 255);
}

// Stands outside the fixture, whose resources would supply the material. The log capture is
// created first so that it is already listening when the renderer's constructor reports the error.
TEST(ClusterRenderManagerShadowTest, WithoutTheShadowMaterialShadowsGetNoUnit) {
    Testing::LogCapture log;
    Testing::ShadowResources resources(false);
    Host::RenderCamera camera;
    ClusterRenderManager renderer(&camera);
    EXPECT_TRUE(log.Has(LogType::Error, "Can't load COMMON_SHADOW resource!"));
    FrameSeqRender shadow;
    renderer.AddRenderComp(&shadow, nullptr);
    EXPECT_EQ(shadow.Entity(), nullptr);
    EXPECT_EQ(renderer.GetLayer(RenderLayer::RL_EffectShadow)->Count(), 0);
}

TEST_F(ClusterRenderManagerTest, EnablingAttachesOnceAndDisposeLeavesNothingBehind) {
    renderer->SetEnable(true);
    // A second enable must not attach the buffer twice, or the camera would run every draw twice
    // per frame.
    renderer->SetEnable(true);
    ASSERT_EQ(camera.CommandBufferCount(Host::CameraEvent::BeforeForwardAlpha), 1);
    renderer->SetEnable(false);
    EXPECT_EQ(camera.CommandBufferCount(Host::CameraEvent::BeforeForwardAlpha), 0);
    renderer->SetEnable(true);
    auto model = Testing::QuadModel(Testing::MakeAtlas(16, 16), {"a"});
    auto sprite = Sprite(RenderLayer::RL_Hero, model.get());
    ASSERT_NE(sprite->Entity(), nullptr);
    EXPECT_EQ(ClusterRenderManager::Instance, renderer.get());
    // Disposed while still enabled, so Dispose itself has to detach the buffer as well as clear
    // the static instance.
    renderer->Dispose();
    EXPECT_EQ(camera.CommandBufferCount(Host::CameraEvent::BeforeForwardAlpha), 0);
    EXPECT_EQ(ClusterRenderManager::Instance, nullptr);
    // The instance's record went with its unit; the instance itself stays usable and draws nothing.
    EXPECT_EQ(sprite->Entity(), nullptr);
    sprite->SetPosition({1, 1, 0});
    sprite->Update(1);
    sprite->SetEnable(true);
    EXPECT_EQ(sprite->Entity(), nullptr);
    // The destructor runs after an explicit Dispose, and the sprite, declared later in this scope,
    // outlives the renderer. Both must cope with the other already being gone.
    renderer.reset();
}

// The end-of-frame callback goes onto the game instance with the enable and off it with the dispose.
class ClusterRenderManagerFrameTest : public Testing::EngineFrame {};

TEST_F(ClusterRenderManagerFrameTest, TheEndOfFrameCallbackFollowsEnableAndDispose) {
    Engine::GameInstance* game = Engine::GameInstance::Instance();
    // Counted relative to a baseline, since other code may have callbacks registered already.
    const int before = static_cast<int>(game->OnPostFrame.size());
    Host::RenderCamera camera;
    auto renderer = std::make_unique<ClusterRenderManager>(&camera);
    renderer->SetEnable(true);
    EXPECT_EQ(static_cast<int>(game->OnPostFrame.size()), before + 1);
    renderer->SetEnable(false);
    EXPECT_EQ(static_cast<int>(game->OnPostFrame.size()), before);
    renderer->SetEnable(true);
    renderer->Dispose();
    EXPECT_EQ(static_cast<int>(game->OnPostFrame.size()), before);
    // Ticks once more after the dispose: a callback left behind would now run on a disposed
    // renderer.
    game->PostFrameTick();
}

}  // namespace
