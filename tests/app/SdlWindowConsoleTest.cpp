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
#include "battle/data/BattleDataMgr.h"
#include "common/EngineFrame.h"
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
#include "host/Screenshot.h"
#include "host/SdlWindow.h"
#include "imgui/LogViewer.h"
#include "imgui/Overlay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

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

    std::unique_ptr<Host::GlDevice> device;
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
    Host::Application::SetStreamingAssetsPath(QUOR_TEST_PACKAGED_DIR);
    Engine::SDKManager sdk;
    sdk.Init();
    if (Util::TSingleton<Engine::VersionManager>::HasInstance())
        Util::TSingleton<Engine::VersionManager>::Instance()->Dispose();
    Engine::ConfigDataGroupBase::DisposeAll();
    // The program's camera: half the design height at 100 pixels per unit.
    auto cameraObject = std::unique_ptr<Host::GameObject, void (*)(Host::GameObject*)>(
        Host::GameObject::Create("Main Camera"), [](Host::GameObject* o) { Host::GameObject::Destroy(o); });
    cameraObject->transform()->SetPosition({0, 0, -10});
    auto* camera = cameraObject->AddComponent<Host::Camera>(true);
    camera->orthographicSize = 9.6f;
    camera->aspect = static_cast<float>(device->width()) / static_cast<float>(device->height());
    auto object = std::unique_ptr<Host::GameObject, void (*)(Host::GameObject*)>(
        Host::GameObject::Create("QuorScene"), [](Host::GameObject* o) { Host::GameObject::Destroy(o); });
    QuorScene& scene = *object->AddComponent<QuorScene>();
    object->AddComponent<Quor::QuorTest>();
    // The engine's frame loop runs the scene: Start builds the world and shows the panel.
    auto step = [this] {
        loop->Step(1);
        Host::Renderer::RenderScene(*device);
    };
    Frames(2, step);
    ASSERT_NE(scene.world(), nullptr);
    ASSERT_EQ(scene.playState(), State::Play);
    auto click = [&](const char* label) {
        const auto rect = DebugGui::Overlay::Instance().FindItem(label);
        ASSERT_TRUE(rect) << label << " not shown in " << QuorScene::StateName(scene.playState());
        PushClick(rect->x + rect->width / 2, rect->y + rect->height / 2);
        Frames(3, step);
    };
    for (int i = 0; i < 300 && scene.world()->FrameRate() < 8; ++i) Frames(1, step);
    ASSERT_GE(scene.world()->FrameRate(), 8);

    // The spawner's button puts hero 1004 on the own board.
    click("Hero 1004");
    EXPECT_EQ(scene.world()->Heroes().Count(), 1);

    click("Pause");
    EXPECT_EQ(scene.playState(), State::Pause);
    const int paused = scene.world()->FrameRate();
    Frames(20, step);
    EXPECT_EQ(scene.world()->FrameRate(), paused);
    click("Play");
    EXPECT_EQ(scene.playState(), State::Play);

    click("Rollback");
    ASSERT_EQ(scene.playState(), State::Rollback);
    const int last = scene.testMaxFrameRate();
    click("<<");
    click("<<");
    EXPECT_EQ(scene.testCurrFrameRate(), last - 2);
    EXPECT_EQ(scene.world()->FrameRate(), last - 2);
    click(">>");
    click(">>");
    click(">>");  // capped at the last frame reached
    EXPECT_EQ(scene.testCurrFrameRate(), last);
    click("<<");
    Frame(step);
    Capture("sandbox-rollback.png");
    Present();
    click("Play");
    EXPECT_EQ(scene.playState(), State::Play);

    click("Playback");
    ASSERT_EQ(scene.playState(), State::Playback);
    const int until = scene.testMaxFrameRate();
    for (int i = 0; i < 600 && scene.playState() == State::Playback; ++i) Frames(1, step);
    EXPECT_EQ(scene.playState(), State::Pause);
    EXPECT_EQ(scene.world()->FrameRate(), until + 1);
    Frame(step);
    // The panel at the top right is drawn; the middle of the screen is left to the battle.
    EXPECT_GT(Drawn(0, 300), 350 * 100);
    Capture("sandbox-paused-after-playback.png");
    Present();
}

}  // namespace
