/*
 * Builds a battle's views entirely in memory and installs them where the program looks for them,
 * so tests can create actors and step their rendering without packaged art. SetUp writes the
 * config tables, then points process-wide hooks at members of the fixture; TearDown clears those
 * hooks before the members die. NewHero and Frames both work through world, so a battle must exist
 * before either is called. A derived fixture may replace a model or the renderer after SetUp, but
 * must leave renderer non-null for TearDown.
 */
#pragma once
// The monster fixture with the program's hero and monster views: the sprite renderer on a camera of its
// own, in-memory sprite models ("h1" with idle and attack clips for every facing and skin 1 only, "h2" idle
// only, "HeroBed" with a three-star "lev" clip, "mon" with run and attack clips and skin 2 run clips for
// facing 1), HUD canvases with digit glyphs, "Circle", bars "normal" and "boss" and icons "i0" to "i9",
// and a fixed jitter (the middle of the range). Hero rows: 1001 "h1" operation 3, 1002 "h1" scale 1.2
// operation 1, 1003 "h2", 1004 a model nobody has. The highest star level is 3.
#include "HUDSprites.h"
#include "battle/MainLogic.h"
#include "battle/MonsterFixture.h"
#include "common/SpriteAtlases.h"
#include "config/ConfigHero.pb.h"
#include "host/Scene.h"
#include "presentation/ActorRenderComponent.h"
#include "presentation/ActorViewFactory.h"
#include "presentation/ClusterRenderManager.h"
#include "presentation/HUDElements.h"
#include "presentation/MonsterHUDComponent.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Testing {

// Keeps each operation line the bridge builds.
class OperationLines : public MainLogic::ISimulateServer {
public:
    // The arguments are ignored: the recorded text is whatever LastCmdLine holds at the moment of
    // the call, so lines keeps the order of sending.
    void OnSendCmd(EN_BATTLE_UI_TO_DLL, const std::uint32_t*, std::span<const CmdArg>) override {
        lines.emplace_back(MainLogic::LastCmdLine());
    }
    std::vector<std::string> lines;
};

class ActorViewFixture : public MonsterFixture {
protected:
    void SetUp() override {
        MonsterFixture::SetUp();
        Config::ConfigHero heroes;
        // Only scale, skin and operation differ between the rows; the height is 2 for each hero.
        auto hero = [&](int id, const char* skin, float scale, int operation) {
            auto* row = AddRow(heroes, id);
            row->set_high(2.0f);
            row->set_scale(scale);
            row->set_actorskin(skin);
            row->set_operation(operation);
        };
        hero(1001, "h1", 1.0f, 3);
        hero(1002, "h1", 1.2f, 1);
        hero(1003, "h2", 1.0f, 0);
        hero(1004, "missing", 1.0f, 0);
        WritePackaged(heroes);
        Config::ConfigGlobal globals;
        AddRow(globals, 1)->set_value("3000");
        AddRow(globals, 2)->set_value("3");
        AddRow(globals, 9)->set_value("1500");
        AddRow(globals, 200002)->set_value("fx/death");
        AddRow(globals, 200100)->set_value("fx/back");
        WritePackaged(globals);
        Engine::ConfigDataGroupBase::DisposeAll();

        ports.heroViews = &Quor::MakeHeroViews;
        ports.monsterViews = &Quor::MakeMonsterViews;
        // Registers a raw pointer to a member, so TearDown has to unregister it before the fixture
        // is destroyed.
        MainLogic::SetSimulateServer(&sent);
        MakeModels();
        // The lookup runs on each request, so an entry replaced in models after SetUp is found
        // from then on. The returned pointer stays owned by models, and replacing an entry
        // invalidates pointers handed out earlier. Other kinds and unknown names give null, which
        // is how hero 1004 ends up without a model.
        Quor::ViewModels::SetSource(
            [this](std::uint8_t kind, std::string_view name) -> const Engine::FrameAnimComponent* {
                if (kind != Quor::kCharacterModel) return nullptr;
                auto it = models.find(std::string(name));
                return it == models.end() ? nullptr : it->second.get();
            });
        // A range of 0.2 to 0.6 gives 0.4 on each call, so positions and timings repeat from run
        // to run.
        Quor::ViewRandom::SetSource([](float min, float max) { return (min + max) * 0.5f; });
        MakeHud();
    }

    // The order matters: the world goes first, while the renderer, canvases and hooks its actors
    // may use are still there, and the base fixture goes last. A test may already have disposed
    // the renderer itself, so its Dispose must bear a second call.
    void TearDown() override {
        if (world) world->Dispose();
        world.reset();
        renderer->Dispose();
        Quor::StateHUDPool::Instance().Dispose();
        Engine::HUDTextCanvas::Instance()->Dispose();
        Engine::HUDImageCanvas::Instance()->Dispose();
        Engine::HUDProgressCanvas::Instance()->Dispose();
        Quor::ViewModels::SetSource(nullptr);
        Quor::ViewRandom::SetSource(nullptr);
        MainLogic::SetSimulateServer(nullptr);
        Host::Scene::Current().Clear();
        MonsterFixture::TearDown();
    }

    // The facings run from 1 to 7, so "h1_idle_" gives "h1_idle_1" to "h1_idle_7".
    static std::vector<std::string> Facings(const std::string& prefix) {
        std::vector<std::string> names;
        for (int dir = 1; dir <= 7; ++dir) names.push_back(prefix + std::to_string(dir));
        return names;
    }

    // Copies the clips to the end of the target in their order; the source model is consumed and
    // freed on return.
    static void Append(Engine::FrameAnimComponent& to, std::unique_ptr<Engine::FrameAnimComponent> from) {
        for (auto& anim : from->anims) to.anims.push_back(anim);
    }

    // Each body has a colour of its own (h1 red, h2 green, mon blue), which lets a test that reads
    // pixels back tell which model was drawn.
    void MakeModels() {
        auto heroAtlas = MakeAtlas(64, 64, {200, 40, 40, 255});
        auto h1 = QuadModel(heroAtlas, Facings("h1_idle_"), 4, true);
        Append(*h1, QuadModel(heroAtlas, Facings("h1_atk_"), 6, false));
        models["h1"] = std::move(h1);
        models["h2"] = QuadModel(MakeAtlas(64, 64, {40, 200, 40, 255}), Facings("h2_idle_"), 4, true);
        models["HeroBed"] = QuadModel(MakeAtlas(32, 32, {250, 220, 0, 255}), {"lev"}, 3, false);
        auto monsterAtlas = MakeAtlas(64, 64, {40, 40, 200, 255});
        // The model is stored as "mon" while its clip names begin with "walk", the two halves of a
        // monster skin such as "mon/walk".
        auto mon = QuadModel(monsterAtlas, Facings("walk_run_"), 4, true);
        Append(*mon, QuadModel(monsterAtlas, Facings("walk_atk_"), 5, false));
        Append(*mon, QuadModel(monsterAtlas, {"walk2_run_1"}, 4, true));
        models["mon"] = std::move(mon);
    }

    // The order and widths of the sprites fix their places in the atlas: eleven glyphs of 12
    // pixels end at 132, four bar cells of 40 end at 292, and the icons follow. BattleViewsGlTest
    // recolours the columns from 132 to 292, so a change here must be made there too.
    void MakeHud() {
        std::vector<Engine::HUDTextInfo> glyphs;
        for (const char* key : {"Circle", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}) {
            Engine::HUDTextInfo info;
            info.key = key;
            info.sprite = hudAtlas.Sprite(key, 12, 16);
            glyphs.push_back(info);
        }
        Engine::HUDTextCanvas::Instance()->Initial(glyphs);
        std::vector<Engine::HUDProgressInfo> bars;
        for (const char* key : {"normal", "boss"}) {
            Engine::HUDProgressInfo info;
            info.key = key;
            // The ground is taken before the fill, so the "normal" ground starts at column 132 and
            // its fill at 172.
            info.background = hudAtlas.Sprite(std::string(key) + "bg", 40, 6);
            info.progress = hudAtlas.Sprite(std::string(key) + "fg", 40, 6);
            bars.push_back(info);
        }
        Engine::HUDProgressCanvas::Instance()->Initial(bars);
        std::vector<Engine::HUDImageInfo> icons;
        for (int i = 0; i < 10; ++i) {
            Engine::HUDImageInfo info;
            info.key = "i" + std::to_string(i);
            info.sprites = {hudAtlas.Sprite(info.key, 10, 10)};
            icons.push_back(info);
        }
        Engine::HUDImageCanvas::Instance()->Initial(icons);
    }

    Quor::Hero* NewHero(int id, int camp, int cell, int star) {
        Quor::Hero* hero = world->Heroes().Create(id, camp, true);
        hero->InitInfo(cell, star, 0);
        hero->Start();
        return hero;
    }

    // Render frames of `dt` seconds for every hero and monster.
    void Frames(int count, float dt = 1.0f / 60.0f) {
        // Only the views' time moves here; a test advances the battle's own frame separately with
        // SetCorrectFrameRate.
        for (int i = 0; i < count; ++i) {
            world->Heroes().Update(dt);
            world->Monsters().Update(dt);
        }
    }

    ShadowResources resources;
    // Declared before renderer, which keeps its address, so the camera outlives it.
    Host::RenderCamera camera;
    std::unique_ptr<Engine::ClusterRenderManager> renderer = std::make_unique<Engine::ClusterRenderManager>(&camera);
    // Destroyed before renderer, which TearDown has disposed by then.
    std::map<std::string, std::unique_ptr<Engine::FrameAnimComponent>> models;
    HudAtlas hudAtlas;
    OperationLines sent;
};

}  // namespace Testing
