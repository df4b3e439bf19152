// A drawn battle frame through the program's views: two full boards of heroes (15 cells each, star badges)
// and 120 monsters walking two lanes, every one with its HP bar up and damage numbers coming, over the
// sprite renderer and the HUD canvases. Per render frame: the views' updates (pop-in, pulse, smoothing,
// clips, bars, icon rows), a logic frame every sixth render frame (moves and hits), the renderer's and the
// canvases' fill, and the scene's draws, on the null device (this code's own CPU cost) and on the offscreen
// GL device. Counters: draws and heap allocations per frame.
#include "app/SDKManager.h"
#include "battle/actors/HeroCollection.h"
#include "battle/actors/MonsterCollection.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/map/MapData.h"
#include "battle/ports/BattleScenePorts.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigFxProperty.pb.h"
#include "config/ConfigGlobal.pb.h"
#include "config/ConfigHero.pb.h"
#include "config/ConfigModeBase.pb.h"
#include "config/ConfigMonster.pb.h"
#include "config/ConfigState.pb.h"
#include "engine/battleworld/BattleEntity.h"
#include "host/Application.h"
#include "host/Camera.h"
#include "host/Debug.h"
#include "host/GameObject.h"
#include "host/NullDevice.h"
#include "host/Renderer.h"
#include "host/Scene.h"
#include "presentation/ActorRenderComponent.h"
#include "presentation/ActorViewFactory.h"
#include "presentation/HUDElements.h"
#include "presentation/MonsterHUDComponent.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/DeviceScenes.h"
#include "tests/common/SpriteAtlases.h"
#include "tests/common/TableFiles.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The same size is used for both devices and for the camera's aspect, so the two benchmarks draw
// the same picture.
constexpr int kWidth = 540;
constexpr int kHeight = 960;
constexpr int kColumns = 5, kRows = 3;
constexpr int kPerLane = 60;
// Matches the x distance of the camp paths set up in Battle, from -1000 to 11000.
constexpr int kLane = 12000;

// Adds a row whose key and id are the same number and returns its value for further fields. The
// pointer belongs to the table and is valid only while the table lives.
template <class Table>
auto* Row(Table& table, int id) {
    auto* entry = table.add_data();
    entry->set_key(id);
    entry->mutable_value()->set_id(id);
    return entry->mutable_value();
}

// Builds the clip names of one action for directions 1 to 7: "h1_idle_" gives h1_idle_1 up to
// h1_idle_7.
std::vector<std::string> Facings(const std::string& prefix) {
    std::vector<std::string> names;
    for (int dir = 1; dir <= 7; ++dir) names.push_back(prefix + std::to_string(dir));
    return names;
}

// Everything the battles share: config tables written to a temporary folder, the models, and the
// ports that create the views. The global view source and running ports point into this object, so
// it has to outlive every Battle; Contents() ensures that by keeping it static.
struct Content {
    Content() {
        Host::Debug::SetVerbose(false);
        // The process id keeps two runs at the same time out of each other's folder.
        root = std::filesystem::temp_directory_path() / ("quor-bench-views-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "Configs");
        Config::ConfigHero heroes;
        // These are the ids Battle creates with 1001 + cell % 3. 1001 and 1002 share skin h1 and
        // 1003 has h2, so the boards mix two hero models.
        for (int id : {1001, 1002, 1003}) {
            auto* row = Row(heroes, id);
            row->set_actorskin(id == 1003 ? "h2" : "h1");
            row->set_scale(0.8f);
            row->set_high(1.0f);
            row->set_operation(3);
        }
        Testing::WriteTableFile(root, heroes);
        Config::ConfigMonster monsters;
        auto* monster = Row(monsters, 1);
        // The part before the slash is the key used in models below; the part after it begins the
        // clip names, as in walk_run_1 and walk_atk_1.
        monster->set_skin("mon/walk");
        monster->set_scale(0.6f);
        monster->set_high(1.0f);
        Testing::WriteTableFile(root, monsters);
        Config::ConfigModeBase modes;
        // The row carries just its id, with the other fields at their defaults.
        Row(modes, 1);
        Testing::WriteTableFile(root, modes);
        Config::ConfigGlobal globals;
        Row(globals, 2)->set_value("3");
        Testing::WriteTableFile(root, globals);
        // These two tables are written without rows, so their files exist although the scene needs
        // no entries from them.
        Testing::WriteTableFile(root, Config::ConfigState());
        Testing::WriteTableFile(root, Config::ConfigFxProperty());
        // The folder becomes the asset path only after all the tables are in it, and before the
        // SDK and the battle data are set up.
        Host::Application::SetStreamingAssetsPath(root.string());
        sdk.Init();
        Engine::ConfigDataGroupBase::DisposeAll();
        BattleDataMgr::Instance()->SetBattleType(1);

        auto heroAtlas = Testing::MakeAtlas(256, 256, {200, 40, 40, 255});
        auto h1 = Testing::QuadModel(heroAtlas, Facings("h1_idle_"), 4, true);
        // Built as a separate model with its own frame count, then its clips are copied into h1,
        // so a single model offers both the idle and the attack names.
        auto attacks = Testing::QuadModel(heroAtlas, Facings("h1_atk_"), 6, false);
        for (auto& a : attacks->anims) h1->anims.push_back(a);
        models["h1"] = std::move(h1);
        models["h2"] = Testing::QuadModel(Testing::MakeAtlas(256, 256, {40, 200, 40, 255}), Facings("h2_idle_"), 4);
        models["HeroBed"] = Testing::QuadModel(Testing::MakeAtlas(64, 64, {250, 220, 0, 255}), {"lev"}, 3, false);
        auto monsterAtlas = Testing::MakeAtlas(256, 256, {40, 40, 200, 255});
        // The same merging as for h1: four-frame run clips and five-frame attack clips end up in
        // one model.
        auto mon = Testing::QuadModel(monsterAtlas, Facings("walk_run_"), 4, true);
        auto monsterAttacks = Testing::QuadModel(monsterAtlas, Facings("walk_atk_"), 5, false);
        for (auto& a : monsterAttacks->anims) mon->anims.push_back(a);
        models["mon"] = std::move(mon);
        // The lookup ignores its first argument and goes by name alone. It returns a borrowed
        // pointer, or null for a name that is not in the map, and it captures this, which is why
        // the object must not move or die while views exist.
        Quor::ViewModels::SetSource([this](std::uint8_t, std::string_view name) -> const Engine::FrameAnimComponent* {
            auto it = models.find(std::string(name));
            return it == models.end() ? nullptr : it->second.get();
        });
        ports.heroViews = &Quor::MakeHeroViews;
        ports.monsterViews = &Quor::MakeMonsterViews;
        Quor::SetRunningPorts(&ports);
    }
    ~Content() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // Fills the three HUD canvases. Battle calls it on every construction because its destructor
    // disposes them, while the rest of the content is made once.
    void MakeHud() {
        auto atlas = Testing::MakeAtlas(512, 64);
        int x = 0;
        // Cuts sprites from the atlas side by side along one row, with x as the running left edge.
        // The eleven glyphs take 132 pixels, the two bar parts 80 and the icon 10, so 222 of the
        // 512 are used; additions have to stay within that width.
        auto sprite = [&](const std::string& name, int w, int h) {
            auto s = std::make_shared<Host::Sprite>();
            s->name = name;
            s->texture = atlas;
            s->rect = {x, 0, w, h};
            x += w;
            return std::shared_ptr<const Host::Sprite>(s);
        };
        std::vector<Engine::HUDTextInfo> glyphs;
        for (const char* key : {"Circle", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}) {
            Engine::HUDTextInfo info;
            info.key = key;
            info.sprite = sprite(key, 12, 16);
            glyphs.push_back(info);
        }
        Engine::HUDTextCanvas::Instance()->Initial(glyphs);
        // All four curve names get the same linear curve.
        for (const char* curve : {"move", "scale", "baojiscale", "alpha"})
            Engine::HUDTextCanvas::Instance()->RegisterCurve(curve, Host::AnimationCurve::Linear(0, 1, 0.6f, 0));
        Engine::HUDProgressInfo bar;
        bar.key = "normal";
        bar.background = sprite("bg", 40, 6);
        bar.progress = sprite("fg", 40, 6);
        Engine::HUDProgressCanvas::Instance()->Initial({bar});
        Engine::HUDImageInfo icon;
        // The same key that Battle passes to ShowStateIcon.
        icon.key = "slow";
        icon.sprites = {sprite("slow", 10, 10)};
        Engine::HUDImageCanvas::Instance()->Initial({icon});
    }

    std::filesystem::path root;
    Engine::SDKManager sdk;
    Testing::ShadowResources shadows;  // the ground-shadow material of the hero and monster layers
    // Owns the models whose raw pointers the view source hands out, so an entry must not be
    // replaced or erased while views are using it.
    std::map<std::string, std::unique_ptr<Engine::FrameAnimComponent>> models;
    Quor::BattleScenePorts ports;
};

// The tables and models, made once and before the first battle world reads them.
Content& Contents() {
    // Built on the first call and destroyed at program exit, which is when the temporary folder is
    // removed.
    static Content content;
    return content;
}

// One complete battle scene with its camera and renderer. It works on global canvases, pools and
// the current scene, so only one may exist at a time.
struct Battle {
    // The comma expression runs Contents() before the world is constructed with 2. A call in the
    // constructor body would come too late, since members are initialised first.
    Battle() : world((Contents(), 2)) {
        Contents().MakeHud();
        Host::GameObject* object = Host::GameObject::Create("BattleCamera");
        camera = object->AddComponent<Host::Camera>(true);
        // The cast comes before the division; in integers 540 / 960 would be 0 instead of 0.5625.
        camera->aspect = static_cast<float>(kWidth) / kHeight;
        camera->orthographicSize = 9;
        object->transform()->SetPosition({3, 6, -10});
        // Holds a pointer into the camera, which belongs to the scene, so the renderer has to be
        // disposed before the scene is cleared.
        renderer = std::make_unique<Engine::ClusterRenderManager>(&camera->renderCamera());
        renderer->SetEnable(true);
        Quor::MapData map;
        map.row = kRows;
        map.column = kColumns;
        for (int i = 0; i < kColumns * kRows; ++i) {
            // Cells run row by row, 1300 apart. Cell 7 is column 2, row 1: (2600, 1300) for camp A
            // and, with the 8500 offset below, (2600, 9800) for camp B.
            map.campA.cells.push_back({(i % kColumns) * 1300, (i / kColumns) * 1300});
            map.campB.cells.push_back({(i % kColumns) * 1300, 8500 + (i / kColumns) * 1300});
        }
        // The two paths run in opposite directions along x, at heights 5000 and 7000.
        map.campA.points = {{-1000, 5000}, {11000, 5000}};
        map.campB.points = {{11000, 7000}, {-1000, 7000}};
        world.CreateMap(map, nullptr);
        world.SetCorrectFrameRate(0);
        for (int camp = 0; camp < 2; ++camp)
            for (int cell = 0; cell < kColumns * kRows; ++cell) {
                // Hero and second InitInfo value cycle together: cell 4 gets hero 1002 and the
                // value 2. Over 15 cells each of the three heroes appears five times per camp.
                Quor::Hero* hero = world.Heroes().Create(1001 + cell % 3, camp, true);
                hero->InitInfo(cell, 1 + cell % 3, 0);
                hero->Start();
            }
        for (int camp = 0; camp < 2; ++camp)
            for (int i = 0; i < kPerLane; ++i) {
                Quor::Monster* m = world.Monsters().Create(1, camp, true);
                // Ids run from 1 to 60 in both camps, so an id identifies a monster only together
                // with its camp.
                m->SetInstanceId(1 + i);
                // Spreads the monsters evenly over the lane, 200 apart: the second starts at 200
                // and the last at 11800.
                m->InitInfo(0, 1000000, kLane * i / kPerLane);
                m->Start();
                m->DamageHp(1, false);  // the bar comes up
                // Six monsters per lane carry an icon, so the icon rows have work too.
                if (i % 10 == 0) m->HUD->ShowStateIcon("slow");
                monsters.push_back(m);
            }
    }
    // Tears down in order of use: the world with its actors first, then the renderer, the HUD pool
    // and canvases, and the scene last. The globals are emptied so that the next Battle can fill
    // them again.
    ~Battle() {
        world.Dispose();
        renderer->Dispose();
        Quor::StateHUDPool::Instance().Dispose();
        Engine::HUDTextCanvas::Instance()->Dispose();
        Engine::HUDImageCanvas::Instance()->Dispose();
        Engine::HUDProgressCanvas::Instance()->Dispose();
        Host::Scene::Current().Clear();
    }

    // One render frame; every sixth a logic frame moves every monster and hits a tenth of them.
    void Frame(Host::Device& device) {
        // A fixed step, so the animation in a given frame does not depend on how fast the machine
        // runs.
        constexpr float dt = 1.0f / 60;
        // The counter is raised first, so the first logic frame falls on the sixth call; at 60
        // render frames a second this makes ten logic frames.
        if (++frame % 6 == 0) {
            ++logicFrame;
            long a0 = Testing::Allocations();
            world.SetCorrectFrameRate(logicFrame);
            logicAllocs += Testing::Allocations() - a0;
            a0 = Testing::Allocations();
            for (std::size_t i = 0; i < monsters.size(); ++i) {
                Quor::Monster* m = monsters[i];
                // Moves 100 per logic frame and wraps at the lane's end, 11900 going to 0, so the
                // walk can last as long as the benchmark does.
                m->SetMoveDist((m->MoveDist() + 100) % kLane);
                m->SetHp(m->Hp - 1);
                // The hits rotate: a monster's turn comes every tenth logic frame, twelve of the
                // 120 at a time. In logic frame 10 these are 0, 10, 20 up to 110, and the six that
                // are multiples of 20 pass true as the second argument.
                if ((i + static_cast<std::size_t>(logicFrame)) % 10 == 0) m->DamageHp(7, i % 20 == 0);
            }
            hitAllocs += Testing::Allocations() - a0;
        }
        long a1 = Testing::Allocations();
        // The order matters from here on: the views update first, the renderer and canvases then
        // fill from them, and the scene is drawn last. Drawing earlier would show the previous
        // frame's state.
        world.UpdateRender(dt);
        viewAllocs += Testing::Allocations() - a1;
        a1 = Testing::Allocations();
        renderer->LateUpdate(dt);
        Engine::HUDImageCanvas::Instance()->Update(dt);
        Engine::HUDProgressCanvas::Instance()->Update(dt);
        Engine::HUDTextCanvas::Instance()->Update(dt);
        hudAllocs += Testing::Allocations() - a1;
        a1 = Testing::Allocations();
        Host::Renderer::RenderScene(device);
        device.Present();
        drawAllocs += Testing::Allocations() - a1;
    }
    // Allocation totals for the stages of Frame(), added up until Run() sets them to zero after
    // its warm-up.
    long logicAllocs = 0, hitAllocs = 0, viewAllocs = 0, hudAllocs = 0, drawAllocs = 0;

    // Initialised before the camera and the renderer, which the constructor body sets up.
    Engine::BattleEntity world;
    Host::Camera* camera = nullptr;
    std::unique_ptr<Engine::ClusterRenderManager> renderer;
    // Borrowed pointers gathered once at construction and used in every logic frame, so the
    // monsters must stay alive for the whole run.
    std::vector<Quor::Monster*> monsters;
    int frame = 0;
    int logicFrame = 0;
};

// Shared by both devices: warms up a battle, times single frames, then takes the counters.
void Run(benchmark::State& state, Host::Device& device) {
    Battle battle;
    // 240 frames are four seconds of play and 40 logic frames, in which every monster is hit four
    // times.
    for (int i = 0; i < 240; ++i) battle.Frame(device);  // pop-ins over, every pool and buffer at its size
    // Drops what the setup and the warm-up allocated, so the split covers steady frames.
    battle.logicAllocs = battle.hitAllocs = battle.viewAllocs = battle.hudAllocs = battle.drawAllocs = 0;
    const long before = Testing::Allocations();
    long frames = 0;
    for (auto _ : state) {
        battle.Frame(device);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(Testing::Allocations() - before) / static_cast<double>(frames);
    state.counters["sprite_draws"] = static_cast<double>(battle.renderer->CommandBuffer().size());
    // Recording is on for one extra frame outside the timed loop. The calls can be counted that
    // way without their bookkeeping entering the times or allocs_per_frame.
    device.SetRecording(true);
    battle.Frame(device);
    state.counters["draws_per_frame"] = static_cast<double>(device.calls().size());
    device.SetRecording(false);
    // Split: the battle and its views (logic frames, hits, view updates, renderer and canvas fill) and the
    // scene's draw path.
    state.counters["allocs_views"] =
        static_cast<double>(battle.logicAllocs + battle.hitAllocs + battle.viewAllocs + battle.hudAllocs) /
        static_cast<double>(frames);
    state.counters["allocs_draw"] = static_cast<double>(battle.drawAllocs) / static_cast<double>(frames);
    state.counters["heroes"] = static_cast<double>(battle.world.Heroes().GetCampActiveCount());
    state.counters["monsters"] = static_cast<double>(battle.monsters.size());
}

void BM_BattleViewsNullDevice(benchmark::State& state) {
    Host::NullDevice device(kWidth, kHeight);
    // Off from the start, so the warm-up and timed frames do not collect calls.
    device.SetRecording(false);
    Run(state, device);
}
BENCHMARK(BM_BattleViewsNullDevice)->Unit(benchmark::kMicrosecond);

void BM_BattleViewsGl(benchmark::State& state) {
    std::string why;
    auto gl = DeviceScenes::MakeGl(kWidth, kHeight, why);
    // Without a GL device only this benchmark is skipped, with the reason in the output; the null
    // device one still runs.
    if (!gl) {
        state.SkipWithError(("no GL: " + why).c_str());
        return;
    }
    Run(state, *gl);
}
BENCHMARK(BM_BattleViewsGl)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
