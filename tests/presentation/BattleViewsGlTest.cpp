// A whole battle drawn through a real GL device (EGL, offscreen) by the program's views: two boards of
// heroes with star badges, monsters walking both lanes with HP bars and damage numbers, the HUD canvases
// over them. Each kind is checked by its colour at its place; the picture is left in the test's output
// folder.
#include "ActorViewFixture.h"
#include "common/DeviceScenes.h"
#include "common/TestOutput.h"
#include "config/ConfigMonster.pb.h"
#include "host/Camera.h"
#include "host/GameObject.h"
#include "host/Renderer.h"
#include "host/Screenshot.h"
#include "presentation/HeroViews.h"
#include "presentation/MonsterViews.h"

#include <gtest/gtest.h>

namespace {

using Host::Color32;

constexpr int W = 540;
constexpr int H = 960;

class BattleViewsGlTest : public Testing::ActorViewFixture {
protected:
    void SetUp() override {
        ActorViewFixture::SetUp();
        Config::ConfigMonster monsters;
        auto* row = Testing::AddRow(monsters, 1);
        row->set_scale(0.8f);
        row->set_high(1.0f);
        row->set_skin("mon/walk");
        WritePackaged(monsters);
        Engine::ConfigDataGroupBase::DisposeAll();
        // A small badge under the body, in its own colour.
        auto badge = std::make_unique<Engine::FrameAnimComponent>();
        auto atlas = Testing::MakeAtlas(16, 16, kBadge);
        badge->anims.push_back(Testing::Anim("lev", {Testing::QuadSprite(atlas, -0.3f, -0.15f, 0.3f, 0.1f),
                                                     Testing::QuadSprite(atlas, -0.3f, -0.15f, 0.3f, 0.1f),
                                                     Testing::QuadSprite(atlas, -0.3f, -0.15f, 0.3f, 0.1f)}));
        models["HeroBed"] = std::move(badge);
        Engine::HUDTextCanvas* texts = Engine::HUDTextCanvas::Instance();
        texts->RegisterCurve("move", Host::AnimationCurve::Constant(0, 10, 0));
        texts->RegisterCurve("scale", Host::AnimationCurve::Constant(0, 10, 1));
        texts->RegisterCurve("baojiscale", Host::AnimationCurve::Constant(0, 10, 1));
        // The HUD atlas: glyphs white, the bars' ground dark and their fill red (the fixture's cells, left to right:
        // eleven glyphs of 12 pixels, then ground and fill of 40 pixels for "normal" and "boss").
        std::vector<Color32> texels = hudAtlas.texture->GetPixels32();
        for (int y = 0; y < 64; ++y)
            for (int x = 132; x < 292; ++x)
                texels[static_cast<std::size_t>(y * 512 + x)] =
                    (x - 132) / 40 % 2 ? kBarFill : Color32{40, 40, 40, 255};
        hudAtlas.texture->SetPixels32(texels);
        texts->RegisterCurve("alpha", Host::AnimationCurve::Constant(0, 10, 1));
    }

    // Boards of 4 x 2 cells 1.5 units apart at the bottom and the top; each camp's lane runs beside its board.
    void MakeBattle() {
        data->SetBattleType(1);
        world = std::make_unique<Engine::BattleEntity>(2);
        Quor::MapData map;
        map.row = 2;
        map.column = 4;
        for (int i = 0; i < 8; ++i) {
            map.campA.cells.push_back({(i % 4) * 1500, (i / 4) * 1500});
            map.campB.cells.push_back({(i % 4) * 1500, 9000 + (i / 4) * 1500});
        }
        map.campA.points = {{-1500, 4500}, {6000, 4500}};
        map.campB.points = {{6000, 6500}, {-1500, 6500}};
        for (Quor::CampData* camp : {&map.campA, &map.campB}) {
            camp->superPoint = {500, 500};
            camp->centerPoint = {2250, 5250};
        }
        world->CreateMap(map, nullptr);
        world->SetCorrectFrameRate(0);
    }

    static constexpr Color32 kBadge{250, 220, 0, 255};
    static constexpr Color32 kBarFill{230, 50, 50, 255};
};

TEST_F(BattleViewsGlTest, TwoBoardsOfHeroesAndMonstersOnBothLanesWithBarsAndNumbers) {
    REQUIRE_GL(device, W, H);
    MakeBattle();
    auto* cameraObject = Host::GameObject::Create("BattleCamera");
    auto* scene = cameraObject->AddComponent<Host::Camera>(true);
    scene->aspect = static_cast<float>(W) / H;
    scene->orthographicSize = 8;
    scene->renderCamera().backgroundColor = {0.1f, 0.1f, 0.1f, 1};
    renderer->Dispose();
    renderer = std::make_unique<Engine::ClusterRenderManager>(&scene->renderCamera());
    renderer->SetEnable(true);

    std::vector<Quor::Hero*> heroes;
    for (int camp = 0; camp < 2; ++camp)
        for (int cell = 0; cell < 8; ++cell)
            heroes.push_back(NewHero(cell % 2 ? 1003 : 1001, camp, cell, 1 + cell % 3));
    std::vector<Quor::Monster*> monsters;
    for (int camp = 0; camp < 2; ++camp)
        for (int i = 0; i < 3; ++i) monsters.push_back(Add(1, camp, 1 + i, 100, 1000 + 2500 * i));
    // The camera on the middle of the battle.
    Host::Vector3 middle{0, 0, 0};
    for (Quor::Hero* h : heroes) middle = {middle.x + h->ViewPos.x / 16, middle.y + h->ViewPos.y / 16, 0};
    cameraObject->transform()->SetPosition({middle.x, middle.y, -10});
    Frames(30);  // pop-ins over, monsters placed
    for (Quor::Monster* m : monsters) {
        m->SetHp(50);
        m->DamageHp(50, m->InstanceId() == 2);
    }
    world->SetCorrectFrameRate(1);
    Frames(30);  // the flashes over, the bars at half
    renderer->LateUpdate(0);
    Engine::HUDTextCanvas::Instance()->Update(0);
    Engine::HUDProgressCanvas::Instance()->Update(0);
    Engine::HUDImageCanvas::Instance()->Update(0);
    Host::Renderer::RenderScene(*device);
    EXPECT_TRUE(Host::Screenshot::Capture(*device, (Testing::OutputFolder() / "battle.png").string()));
    EXPECT_EQ(device->drawErrors(), 0u);

    const Host::RenderCamera& view = scene->renderCamera();
    auto pixel = [&](const Host::Vector3& at) {
        const Host::Vector3 s = view.WorldToScreenPoint(at, W, H);
        return device->ReadPixels({static_cast<int>(s.x), static_cast<int>(s.y), 1, 1}).at(0);
    };
    auto near = [](Color32 a, Color32 b) {
        return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
    };
    for (Quor::Hero* h : heroes) {
        const Color32 body = h->Id() == 1001 ? Color32{200, 40, 40, 255} : Color32{40, 200, 40, 255};
        EXPECT_TRUE(near(pixel({h->ViewPos.x, h->ViewPos.y + 0.6f, 0}), body)) << "hero on cell " << h->CellId;
        // The badge at full colour: no body's shadow pass draws over it.
        const Color32 badge = pixel({h->ViewPos.x, h->ViewPos.y - 0.05f, 0});
        EXPECT_TRUE(near(badge, kBadge)) << "badge on cell " << h->CellId << ": " << int(badge.r) << "," << int(badge.g)
                                         << "," << int(badge.b);
    }
    for (Quor::Monster* m : monsters) {
        EXPECT_TRUE(near(pixel({m->ViewPos.x, m->ViewPos.y + 0.3f, 0}), Color32{40, 40, 200, 255}))
            << "monster " << m->InstanceId() << " of camp " << m->CampType();
        auto* bar = m->GetComponent<Quor::MonsterHUDComponent>()->HpBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->Enable());
        EXPECT_EQ(bar->Progress(), 50);
        // The bar's filled left half in red, its empty right half dark, beside the number drawn over its middle.
        const Host::Vector3 p = bar->Position();
        const float w = bar->GraphicWidth();
        const Color32 fill = pixel({p.x - w * 0.42f, p.y, 0});
        const Color32 empty = pixel({p.x + w * 0.42f, p.y, 0});
        EXPECT_TRUE(near(fill, kBarFill))
            << "bar of monster " << m->InstanceId() << ": " << int(fill.r) << "," << int(fill.g) << "," << int(fill.b);
        EXPECT_TRUE(near(empty, Color32{40, 40, 40, 255})) << "bar of monster " << m->InstanceId();
    }
    // The damage numbers near their place: white digits; a critical's digits yellow beside its white "Circle".
    const std::vector<Color32> frame = device->ReadPixels({0, 0, W, H});
    auto around = [&](const Host::Vector3& at, Color32 c) {
        const Host::Vector3 s = view.WorldToScreenPoint(at, W, H);
        for (int y = static_cast<int>(s.y) - 12; y <= static_cast<int>(s.y) + 12; ++y)
            for (int x = static_cast<int>(s.x) - 12; x <= static_cast<int>(s.x) + 12; ++x)
                if (x >= 0 && y >= 0 && x < W && y < H && near(frame[static_cast<std::size_t>(y * W + x)], c))
                    return true;
        return false;
    };
    int white = 0, yellow = 0;
    for (const auto& text : Engine::HUDTextCanvas::Instance()->Huds()) {
        if (text->IsDestroy()) continue;
        white += around(text->Position(), Color32{255, 255, 255, 255}) ? 1 : 0;
        yellow += around(text->Position(), Color32{255, 255, 0, 255}) ? 1 : 0;
    }
    EXPECT_EQ(white, 6);
    EXPECT_EQ(yellow, 2);
    EXPECT_FALSE(near(pixel({middle.x, middle.y, 0}), Color32{255, 255, 255, 255}));  // the ground between boards
    renderer->Dispose();
}

}  // namespace
