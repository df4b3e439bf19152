// The debug GUI in a window, driven through SDL's event queue as a developer would drive it: the log
// viewer's command line and the battle sandbox's panel. Needs a display (a virtual X server in CI).
#include "app/PMManager.h"
#include "app/QuorScene.h"
#include "app/QuorTest.h"
#include "app/SDKManager.h"
#include "app/UIGameClient.h"
#include "app/VersionManager.h"
#include "battle/BattleScene.h"
#include "battle/actors/Hero.h"
#include "battle/actors/HeroCollection.h"
#include "battle/actors/Monster.h"
#include "battle/actors/Trajectory.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/ports/ProgramPorts.h"
#include "common/EngineFrame.h"
#include "common/LogCapture.h"
#include "common/TestOutput.h"
#include "config/ConfigDataGroupBase.h"
#include "engine/GameInstance.h"
#include "engine/battleworld/BattleEntity.h"
#include "engine/world/World.h"
#include "host/Application.h"
#include "host/Camera.h"
#include "host/GameObject.h"
#include "host/GlDevice.h"
#include "host/Renderer.h"
#include "host/Scene.h"
#include "host/Screen.h"
#include "host/Screenshot.h"
#include "host/SdlWindow.h"
#include "imgui/LogViewer.h"
#include "imgui/Overlay.h"
#include "presentation/BattlePresentation.h"
#include "presentation/FxEffect.h"
#include "presentation/HeroViews.h"
#include "presentation/MapCameraScaler.h"
#include "presentation/MonsterViews.h"
#include "presentation/TrajectoryViews.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Quor::QuorScene;
using State = QuorScene::PlayState;

void (*volatile const kLinkTheScenes)(const Quor::BattleScenePorts&) = &Quor::BaseBattleScene::SetDefaultPorts;

constexpr Host::Color kClear{0.1f, 0.1f, 0.1f, 1.0f};

void PushKey(SDL_Keycode key) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
}

void PushText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    SDL_PushEvent(&e);
}

void PushClick(float x, float y) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = static_cast<int>(x);
    move.motion.y = static_cast<int>(y);
    SDL_PushEvent(&move);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(x);
        e.button.y = static_cast<int>(y);
        SDL_PushEvent(&e);
    }
}

class SdlWindowConsoleTest : public Testing::EngineFrame {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display to open a window on";
        std::string why;
        auto window = Host::SdlWindow::Create("console", 480, 720, &why);
        ASSERT_TRUE(window) << why;
        device = std::make_unique<Host::GlDevice>(std::move(window));
    }
    void TearDown() override {
        CloseSandbox();
        DebugGui::LogViewer::Destroy();
        DebugGui::Overlay::Instance().Shutdown();
        device.reset();
    }
    // One frame as the program draws it: the window's events through the debug GUI, the step, the GUI.
    void Frame(const std::function<void()>& step = {}) {
        DebugGui::Overlay::Instance().Feed(device->PollEvents());
        device->Clear(kClear);
        if (step) step();
        DebugGui::Overlay::Instance().Frame(*device, 1.0f / 60.0f);
    }
    void Present() { device->Present(); }
    void Frames(int n, const std::function<void()>& step = {}) {
        for (int i = 0; i < n; ++i) {
            Frame(step);
            Present();
        }
    }
    // Pixels of a band of rows (from the top) that differ from the clear colour.
    int Drawn(int top, int bottom) {
        const auto pixels = device->ReadPixels({0, device->height() - bottom, device->width(), bottom - top});
        int drawn = 0;
        for (const Host::Color32& p : pixels) drawn += (p.r != 26 || p.g != 26 || p.b != 26) ? 1 : 0;
        return drawn;
    }
    void Capture(const std::string& name) {
        EXPECT_TRUE(Host::Screenshot::Capture(*device, (Testing::OutputFolder() / name).string()));
    }

    // The battle sandbox as the program runs it: the program's presentation (sprite renderer, HUD
    // canvases, camera fitting and zoom) behind the scene's ports, the main camera at half the design
    // height at 100 pixels per unit, and the scene with its spawner run by the engine's frame loop.
    // Fatal failures here end the test: call it through ASSERT_NO_FATAL_FAILURE.
    void OpenSandbox() {
        // The program's window: half the design size, so that the sandbox's panels fit as they do there.
        device.reset();
        std::string why;
        auto window = Host::SdlWindow::Create("sandbox", 540, 960, &why);
        ASSERT_TRUE(window) << why;
        device = std::make_unique<Host::GlDevice>(std::move(window));
        Host::Application::SetStreamingAssetsPath(QUOR_TEST_PACKAGED_DIR);
        sdk.Init();
        if (Util::TSingleton<Engine::VersionManager>::HasInstance())
            Util::TSingleton<Engine::VersionManager>::Instance()->Dispose();
        Engine::ConfigDataGroupBase::DisposeAll();
        presentation = std::make_unique<Engine::BattlePresentation>();
        Quor::BattleScenePorts ports = Quor::ProgramPorts();
        presentation->Fill(ports);
        Quor::BaseBattleScene::SetDefaultPorts(ports);
        Host::Screen::SetSize(device->width(), device->height());
        cameraObject = Host::GameObject::Create("Main Camera");
        cameraObject->transform()->SetPosition({0, 0, -10});
        camera = cameraObject->AddComponent<Host::Camera>(true);
        camera->orthographicSize = 9.6f;
        camera->aspect = static_cast<float>(device->width()) / static_cast<float>(device->height());
        sandboxObject = Host::GameObject::Create("QuorScene");
        scene = sandboxObject->AddComponent<QuorScene>();
        spawner = sandboxObject->AddComponent<Quor::QuorTest>();
    }
    // The scene and its camera go before the presentation they draw through.
    void CloseSandbox() {
        if (!sandboxObject) return;
        Host::GameObject::Destroy(sandboxObject);
        Host::GameObject::Destroy(cameraObject);
        Host::Scene::Current().RetireDestroyed();
        sandboxObject = cameraObject = nullptr;
        presentation.reset();
        Quor::BaseBattleScene::SetDefaultPorts(Quor::ProgramPorts());
    }
    // Engine frames of the sandbox: the frame loop, then the scene drawn under the debug GUI.
    void SandboxFrames(int n) {
        Frames(n, [this] {
            loop->Step(1);
            Host::Renderer::RenderScene(*device);
        });
    }
    // One sandbox frame; the scene's pixels as drawn before the debug GUI goes over them.
    std::vector<Host::Color32> ScenePixels() {
        std::vector<Host::Color32> pixels;
        Frame([&] {
            loop->Step(1);
            Host::Renderer::RenderScene(*device);
            pixels = device->ReadPixels({0, 0, device->width(), device->height()});
        });
        Present();
        return pixels;
    }
    // One sandbox frame, left unpresented: how many pixels of the rows from `top` to `bottom` (from the
    // top of the window) the debug GUI drew over the scene.
    int CoveredPixels(int top, int bottom) {
        const Host::RectInt rows{0, device->height() - bottom, device->width(), bottom - top};
        std::vector<Host::Color32> drawn;
        Frame([&] {
            loop->Step(1);
            Host::Renderer::RenderScene(*device);
            drawn = device->ReadPixels(rows);
        });
        const auto shown = device->ReadPixels(rows);
        int covered = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            covered += shown[i].r != drawn[i].r || shown[i].g != drawn[i].g || shown[i].b != drawn[i].b ? 1 : 0;
        return covered;
    }
    void SandboxFrame() {
        Frame([this] {
            loop->Step(1);
            Host::Renderer::RenderScene(*device);
        });
    }
    // Presses a labelled item of the debug GUI as a pointer would, and lets the sandbox answer.
    void Click(const char* label) {
        const auto rect = DebugGui::Overlay::Instance().FindItem(label);
        ASSERT_TRUE(rect) << label << " not shown in " << QuorScene::StateName(scene->playState());
        PushClick(rect->x + rect->width / 2, rect->y + rect->height / 2);
        SandboxFrames(3);
    }

    std::unique_ptr<Host::GlDevice> device;
    Engine::SDKManager sdk;
    std::unique_ptr<Engine::BattlePresentation> presentation;
    Host::GameObject* cameraObject = nullptr;
    Host::Camera* camera = nullptr;
    Host::GameObject* sandboxObject = nullptr;
    QuorScene* scene = nullptr;
    Quor::QuorTest* spawner = nullptr;
};

TEST_F(SdlWindowConsoleTest, TheOpenLogViewerShowsItsLinesAndStartsTheFirstTutorialOnATypedPwlax) {
    EXPECT_NE(kLinkTheScenes, nullptr);
    Host::Application::SetStreamingAssetsPath(QUOR_TEST_PACKAGED_DIR);
    Lua("UIManager = { Command = function() end }");
    UI::UIGameClient client;
    client.StartUp();
    DebugGui::LogViewer& viewer = DebugGui::LogViewer::Create();
    PMManager::Instance()->Init();
    UI::UIGameClient::StartLobby("lobby.example", 7001);
    ASSERT_EQ(Engine::GameInstance::Instance()->GetWorld()->Context.worldType, Engine::WorldType::Lobby);
    Host::Debug::LogWarning("a warning for the viewer");

    Frames(2);
    EXPECT_FALSE(viewer.IsOpen());
    EXPECT_EQ(Drawn(0, device->height()), 0);  // closed, it draws nothing
    PushKey(SDLK_F1);
    Frames(3);
    ASSERT_TRUE(viewer.IsOpen());
    PushText("pwlax");
    PushKey(SDLK_RETURN);
    const Engine::World* lobby = Engine::GameInstance::Instance()->GetWorld();
    for (int i = 0; i < 30 && Engine::GameInstance::Instance()->GetWorld() == lobby; ++i) Frames(1);
    const Engine::World* world = Engine::GameInstance::Instance()->GetWorld();
    ASSERT_NE(world, lobby) << "the typed line did not start a battle";
    EXPECT_EQ(world->Context.worldType, Engine::WorldType::Battle);
    EXPECT_EQ(world->Context.fURL.battleType, 4);
    EXPECT_EQ(world->Context.fURL.gameType, "Quor.GuideBattleScene");

    bool echoed = false, warned = false;
    for (const DebugGui::LogEntry& entry : viewer.VisibleLines()) {
        echoed |= entry.text == "> pwlax";
        warned |= entry.type == Host::LogType::Warning && entry.text == "a warning for the viewer";
    }
    EXPECT_TRUE(echoed);
    EXPECT_TRUE(warned);
    // The viewer covers the top of the screen and leaves the rest to the game.
    Frame();
    EXPECT_GT(Drawn(0, device->height() * 55 / 100), device->width() * device->height() / 4);
    EXPECT_EQ(Drawn(device->height() * 62 / 100, device->height()), 0);
    Capture("log-viewer.png");
    Present();
}

TEST_F(SdlWindowConsoleTest, TheSandboxIsStartedPausedRolledBackAndPlayedBackFromItsPanel) {
    ASSERT_NO_FATAL_FAILURE(OpenSandbox());
    // The engine's frame loop runs the scene: Start builds the world and shows the panel.
    SandboxFrames(2);
    ASSERT_NE(scene->world(), nullptr);
    ASSERT_EQ(scene->playState(), State::Play);
    for (int i = 0; i < 300 && scene->world()->FrameRate() < 8; ++i) SandboxFrames(1);
    ASSERT_GE(scene->world()->FrameRate(), 8);

    // The spawner's button puts hero 1004 on the own board.
    Click("Hero 1004");
    EXPECT_EQ(scene->world()->Heroes().Count(), 1);

    Click("Pause");
    EXPECT_EQ(scene->playState(), State::Pause);
    const int paused = scene->world()->FrameRate();
    SandboxFrames(20);
    EXPECT_EQ(scene->world()->FrameRate(), paused);
    Click("Play");
    EXPECT_EQ(scene->playState(), State::Play);

    Click("Rollback");
    ASSERT_EQ(scene->playState(), State::Rollback);
    const int last = scene->testMaxFrameRate();
    Click("<<");
    Click("<<");
    EXPECT_EQ(scene->testCurrFrameRate(), last - 2);
    EXPECT_EQ(scene->world()->FrameRate(), last - 2);
    Click(">>");
    Click(">>");
    Click(">>");  // capped at the last frame reached
    EXPECT_EQ(scene->testCurrFrameRate(), last);
    Click("<<");
    SandboxFrame();
    Capture("sandbox-rollback.png");
    Present();
    Click("Play");
    EXPECT_EQ(scene->playState(), State::Play);

    Click("Playback");
    ASSERT_EQ(scene->playState(), State::Playback);
    const int until = scene->testMaxFrameRate();
    for (int i = 0; i < 600 && scene->playState() == State::Playback; ++i) SandboxFrames(1);
    EXPECT_EQ(scene->playState(), State::Pause);
    EXPECT_EQ(scene->world()->FrameRate(), until + 1);
    SandboxFrame();
    // The panel at the top right is drawn; the middle of the screen is left to the battle.
    EXPECT_GT(Drawn(0, 300), 350 * 100);
    Capture("sandbox-paused-after-playback.png");
    Present();
}

TEST_F(SdlWindowConsoleTest, TheSandboxZoomsInAndShowsEveryRosterSpawnWithItsSprite) {
    Testing::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(OpenSandbox());
    SandboxFrames(2);
    ASSERT_NE(scene->world(), nullptr);
    ASSERT_EQ(scene->playState(), State::Play);

    // The zoom-in of a battle's start: from the fitted size + 1 down to the fitted size, never back.
    const MapCameraScaler* scaler = MapCameraScaler::Instance();
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->AnimState(), 1);
    const float fit = scaler->FitSize();
    ASSERT_GT(fit, 0.0f);
    EXPECT_GT(camera->orthographicSize, fit + 0.5f) << "the zoom starts from the zoomed-out view";
    float previous = camera->orthographicSize;
    for (int i = 0; i < 600 && scaler->AnimState() != 0; ++i) {
        SandboxFrames(1);
        EXPECT_LE(camera->orthographicSize, previous + 1e-5f);
        previous = camera->orthographicSize;
    }
    EXPECT_EQ(scaler->AnimState(), 0);
    EXPECT_NEAR(camera->orthographicSize, fit, 1e-4f);

    // The board before anything is spawned, to see what each sprite changes.
    const std::vector<Host::Color32> before = ScenePixels();

    // Each spawn the panel makes: hero 1004 by its button, the heroes CreateEntity picks from on the
    // own board, its two monsters on the two lanes (CreateEntity puts them in camp 0; the second goes
    // to camp 1 so that they do not stand on each other), and the test projectile by its button.
    struct Spawn {
        bool hasRow;
        Quor::Actor* actor;
        Engine::FrameSeqRender* (*sprite)(Quor::Actor*);
    };
    auto heroSprite = [](Quor::Actor* a) -> Engine::FrameSeqRender* {
        auto* view = dynamic_cast<Quor::HeroRenderComponent*>(a->RenderComp);
        return view ? view->MainRenderer() : nullptr;
    };
    auto monsterSprite = [](Quor::Actor* a) -> Engine::FrameSeqRender* {
        auto* view = dynamic_cast<Quor::MonsterRenderComponent*>(a->RenderComp);
        return view ? view->MainRenderer() : nullptr;
    };
    std::vector<Spawn> spawns;
    Click("Hero 1004");
    std::vector<Quor::Hero*> clicked;
    ASSERT_TRUE(scene->world()->Heroes().GetActiveEntities(0, clicked));
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0]->Id(), 1004);
    spawns.push_back({clicked[0]->Config_ != nullptr, clicked[0], heroSprite});
    for (int id : {3000, 3001, 2004}) {
        Quor::Hero* hero = spawner->CreateHero(0, id);
        ASSERT_NE(hero, nullptr) << "hero " << id;
        spawns.push_back({hero->Config_ != nullptr, hero, heroSprite});
    }
    const struct { int camp, id; } monsters[] = {{0, 100001}, {1, 901001}};
    for (const auto& m : monsters) {
        Quor::Monster* monster = spawner->CreateMonster(m.camp, m.id);
        ASSERT_NE(monster, nullptr) << "monster " << m.id;
        spawns.push_back({monster->Config_ != nullptr, monster, monsterSprite});
    }
    SandboxFrames(3);
    Click("CreateTrajectory");
    std::vector<Quor::Trajectory*> flying;
    ASSERT_TRUE(scene->world()->Trajectories().GetActiveEntities(0, flying));
    ASSERT_EQ(flying.size(), 1u);
    Quor::Trajectory* trajectory = flying[0];
    SandboxFrames(5);

    for (const Spawn& spawn : spawns) {
        SCOPED_TRACE(spawn.actor->ToString());
        EXPECT_TRUE(spawn.hasRow) << "no table row";
        Engine::FrameSeqRender* sprite = spawn.sprite(spawn.actor);
        ASSERT_NE(sprite, nullptr) << "no sprite loaded";
        EXPECT_GT(sprite->FrameCount(), 0) << "no clip playing: " << sprite->SeqName().ToString();
    }
    const auto* flight = trajectory->GetComponent<Engine::TrajectoryRenderComponent>();
    ASSERT_NE(flight, nullptr);
    EXPECT_NE(flight->fx, nullptr) << "the projectile's skin " << trajectory->Config_->skin() << " is not shown";

    // Nothing the sandbox or its spawns asked for was missing: no row, model, atlas or clip.
    for (const Testing::LogLine& line : log.Lines()) EXPECT_NE(line.type, Host::LogType::Error) << line.text;
    for (const char* missing : {"Config is null", "clip is null", "not found", "missing"})
        EXPECT_FALSE(log.Has(Host::LogType::Log, missing) || log.Has(Host::LogType::Warning, missing)) << missing;

    // Every spawned figure, and the projectile, changes the board where it stands (the scene's pixels,
    // under the panels).
    struct Shown {
        std::string what;
        const Engine::FrameSeqRender* sprite;
        int pixels;  // at least this many changed
    };
    std::vector<Shown> shown;
    for (const Spawn& spawn : spawns)
        if (const Engine::FrameSeqRender* sprite = spawn.sprite(spawn.actor))
            shown.push_back({spawn.actor->ToString(), sprite, 40});
    if (auto* effect = dynamic_cast<Engine::FxEffect*>(flight->fx))
        shown.push_back({"the test projectile", &effect->RenderComp(), 15});
    const std::vector<Host::Color32> after = ScenePixels();
    for (const Shown& s : shown) {
        const Host::Vector3 at =
            camera->renderCamera().WorldToScreenPoint(s.sprite->Position(), device->width(), device->height());
        int changed = 0;
        for (int y = static_cast<int>(at.y) - 8; y < static_cast<int>(at.y) + 20; ++y)
            for (int x = static_cast<int>(at.x) - 12; x < static_cast<int>(at.x) + 12; ++x) {
                if (x < 0 || y < 0 || x >= device->width() || y >= device->height()) continue;
                const std::size_t i = static_cast<std::size_t>(y * device->width() + x);
                const Host::Color32 a = before[i], b = after[i];
                changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60 ? 1 : 0;
            }
        EXPECT_GT(changed, s.pixels) << s.what << " at " << at.x << "," << at.y;
    }
    // The rows where the spawner's panel lies over the own board.
    const int top = 560, bottom = 800;
    EXPECT_GT(CoveredPixels(top, bottom), 300 * (bottom - top));
    Capture("sandbox-roster-panel.png");
    Present();

    // The panels fold to their title bars by the arrows at their top left, and the whole board shows.
    for (float panelTop : {0.0f, 470.0f}) {
        PushClick(static_cast<float>(device->width()) - 350 + 21, panelTop + 20);
        SandboxFrames(3);
    }
    EXPECT_LT(CoveredPixels(top, bottom), device->width() * (bottom - top) / 10);  // the gizmo lines
    Capture("sandbox-roster.png");
    Present();
}

}  // namespace
