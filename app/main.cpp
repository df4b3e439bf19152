// The program: the first scene holds the launcher; the frame loop runs until quit, an interrupt,
// the number of frames given with --frames, or the end of the --direct-battle. Each frame is drawn: in a window when a
// display is there, offscreen for --headless and window-less runs of some frames.
#include "app/PlayScript.h"
#include "app/QuorScene.h"
#include "app/QuorTest.h"
#include "app/ResDefine.h"
#include "app/ResourceManager.h"
#include "app/TestHUD.h"
#include "app/UIEffects.h"
#include "app/UIHelper.h"
#include "battle/BattleScene.h"
#include "battle/ports/ProgramPorts.h"
#include "engine/EngineLauncher.h"
#include "engine/EngineLogger.h"
#include "engine/GameInstance.h"
#include "engine/battleworld/CmdLogger.h"
#include "engine/world/World.h"
#include "gui/GRoot.h"
#include "gui/GoWrapper.h"
#include "gui/UIPackage.h"
#include "host/Application.h"
#include "host/Asset.h"
#include "host/Camera.h"
#include "host/CommandLine.h"
#include "host/Device.h"
#include "host/FrameLoop.h"
#include "host/GameObject.h"
#include "host/PlayerPrefs.h"
#include "host/Renderer.h"
#include "host/Screen.h"
#include "host/Screenshot.h"
#include "host/Time.h"
#include "host/WindowEvent.h"
#include "imgui/Overlay.h"
#include "net/battle/BattleTestSettings.h"
#include "presentation/BattlePresentation.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace {

extern "C" void OnInterrupt(int) { Host::Application::Quit(); }

// A window event goes to the UI, then to the battle's touches (which pass by a press over the UI).
void DispatchWindowEvent(const Host::WindowEvent& event, int width, int height) {
    Gui::GRoot::inst().HandleEvent(event);
    Engine::BattlePresentation::OnWindowEvent(event, width, height);
}

}  // namespace

int main(int argc, char** argv) {
    const Host::CommandLine options = Host::CommandLine::Parse(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "%s\n%s", options.error.c_str(), Host::CommandLine::Usage());
        return 2;
    }
    if (options.help) {
        std::printf("%s", Host::CommandLine::Usage());
        return 0;
    }
    options.Apply();
    // The scripted player of --play, read before anything starts: a bad file starts nothing.
    std::optional<UI::PlayScript> play;
    if (!options.playScript.empty()) {
        std::string error;
        play = UI::PlayScript::Load(options.playScript, &error);
        if (!play) {
            std::fprintf(stderr, "--play %s: %s\n", options.playScript.c_str(), error.c_str());
            return 2;
        }
    }
    const bool directBattle = !options.directBattleHost.empty();
    if (directBattle) {
        NetDriver::BattleTestSettings::SetServer(options.directBattleHost, options.directBattlePort);
        Engine::EngineLauncher::startInDirectBattle = true;
    }
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);

    Engine::EngineLogger::LogFormat("Data folder {0}, packaged data {1}", Host::Application::persistentDataPath(),
                                    Host::Application::streamingAssetsPath());
    // The design size offscreen; half of it in a window, so that it fits a desktop screen.
    const bool offscreen = options.headless || options.frames > 0;
    std::unique_ptr<Host::Device> device;
    try {
        device = offscreen ? Host::Device::CreateForRun(true, 1080, 1920) : Host::Device::CreateForRun(false, 540, 960);
        Engine::EngineLogger::LogFormat("Drawing with {0} at {1}x{2}", device->backendName(), device->width(),
                                        device->height());
    } catch (const std::exception& e) {
        Engine::EngineLogger::LogErrorFormat("No device to draw with: {0}", e.what());
    }
    // The built-in UI packages ship beside the bundle folders.
    Gui::UIPackage::builtinRoot = Host::Application::streamingAssetsPath() + "/Resources";
    if (device) Gui::GRoot::inst().SetWindowSize(device->width(), device->height());
    bool captured = false;
    bool inDirectBattle = false;
    // The battle scenes' HUD canvases, camera fitting and zoom, and alert overlay: made before the
    // frame loop, so every scene the loop disposes still finds them.
    Engine::BattlePresentation presentation;
    {
        Host::FrameLoop loop(std::make_unique<Host::RealClock>());
        if (options.sandbox.empty()) {
            Host::GameObject::Create("EngineLauncher")->AddComponent<Engine::EngineLauncher>(options.logViewer);
        } else {
            // A developer sandbox in place of the start-up sequence: no server, no Lua UI.
            Host::GameObject* sandbox = Host::GameObject::Create("QuorScene");
            sandbox->AddComponent<Quor::QuorScene>();
            sandbox->AddComponent<Quor::QuorTest>();
            sandbox->AddComponent<Quor::TestHUD>();
        }
        // The scene's main camera, kept across scene changes: the worlds find it as their main
        // camera, and the battle's sprite renderer attaches its command buffer to it. Half the
        // design height of 1920 pixels at 100 pixels per unit until a scene fits it.
        Host::GameObject* cameraObject = Host::GameObject::Create("Main Camera");
        Host::GameObject::DontDestroyOnLoad(cameraObject);
        cameraObject->transform()->SetPosition({0, 0, -10});
        auto* mainCamera = cameraObject->AddComponent<Host::Camera>(true);
        mainCamera->renderCamera().cullingMask &= ~Gui::kUILayerMask;  // objects hosted by the UI are drawn by the UI
        mainCamera->orthographicSize = 9.6f;
        if (device) {
            Host::Screen::SetSize(device->width(), device->height());
            mainCamera->aspect = static_cast<float>(device->width()) / static_cast<float>(device->height());
        }
        // The program's ports, with the presentation's real forms in place of their null ones.
        Quor::BattleScenePorts ports = Quor::ProgramPorts();
        presentation.Fill(ports);
        // The Lua UI's hosted particle templates and skeletons, and its point flights in battle.
        UI::ProgramUIEffects uiEffects(
            presentation.Effects().UiEffects(),
            [](std::string_view url) -> std::shared_ptr<const Host::Prefab> {
                Engine::ResourceManager* rm = Engine::ResourceManager::Instance;
                return rm ? std::dynamic_pointer_cast<const Host::Prefab>(
                                rm->SyncLoadModel(Engine::MODEL_LOAD_TYPE_EFFECT, std::string(url)))
                          : nullptr;
            },
            [](const std::string& animation) {
                UI::UIHelper::CallLuaFunc("CmdSpineAnimationComplete", {LuaBind::LuaValue(animation)});
            });
        UI::UIEffects::Set(&uiEffects);
        Quor::BaseBattleScene::SetDefaultPorts(ports);
        std::set<std::string> drawFailures;  // each cause logged once
        std::string playShot;                // a picture the scripted player asked for
        UI::PlayScript::Hooks playHooks;
        // The scripted player's pointer takes the window's path.
        const int windowWidth = device ? device->width() : 1080, windowHeight = device ? device->height() : 1920;
        playHooks.pointer = [windowWidth, windowHeight](const Host::WindowEvent& event) {
            DispatchWindowEvent(event, windowWidth, windowHeight);
        };
        playHooks.screenshot = [&playShot](const std::string& path) { playShot = path; };
        playHooks.windowHeight = windowHeight;
        loop.SetAfterFrame([&](std::int64_t frame) {
            if (play) play->Step(playHooks);
            if (directBattle && Engine::GameInstance::HasInstance()) {
                // The direct battle unloads itself at its end: the program's work is done.
                const Engine::World* world = Engine::GameInstance::Instance()->GetWorld();
                const bool direct = world && world->Context.worldType == Engine::WorldType::Battle_Direct;
                if (inDirectBattle && !direct) {
                    Engine::EngineLogger::Log("Direct battle over");
                    Host::Application::Quit();
                }
                inDirectBattle = direct;
            }
            if (!device) return;
            // The debug GUI takes keys and the pointer over its panels; the rest goes to the game.
            for (const Host::WindowEvent& event : DebugGui::Overlay::Instance().Feed(device->PollEvents())) {
                if (event.type == Host::WindowEventType::Quit) Host::Application::Quit();
                DispatchWindowEvent(event, device->width(), device->height());
            }
            // A failing draw is skipped by the device; anything else that fails drawing loses this
            // frame's picture, never the program.
            try {
                Host::Renderer::RenderScene(*device);
            } catch (const std::exception& e) {
                if (drawFailures.size() < 256 && drawFailures.insert(e.what()).second)
                    Engine::EngineLogger::LogErrorFormat("Frame not drawn: {0}", e.what());
            }
            // The UI over the scene, in window space.
            try {
                Gui::GRoot::inst().Render(*device);
            } catch (const std::exception& e) {
                if (drawFailures.size() < 256 && drawFailures.insert(e.what()).second)
                    Engine::EngineLogger::LogErrorFormat("UI not drawn: {0}", e.what());
            }
            try {
                DebugGui::Overlay::Instance().Frame(*device, Host::Time::deltaTime());
            } catch (const std::exception& e) {
                if (drawFailures.size() < 256 && drawFailures.insert(e.what()).second)
                    Engine::EngineLogger::LogErrorFormat("Debug GUI not drawn: {0}", e.what());
            }
            if (!playShot.empty()) {
                if (Host::Screenshot::Capture(*device, playShot))
                    Engine::EngineLogger::LogFormat("Screenshot {0}", playShot);
                else
                    Engine::EngineLogger::LogErrorFormat("No screenshot written to {0}", playShot);
                playShot.clear();
            }
            const bool last = options.frames > 0 && frame >= options.frames;
            if (!options.screenshot.empty() && (last || Host::Application::IsQuitRequested())) {
                captured = Host::Screenshot::Capture(*device, options.screenshot);
                if (captured) Engine::EngineLogger::LogFormat("Screenshot {0}", options.screenshot);
            }
            device->Present();
        });
        loop.Run(options.frames);
        UI::UIEffects::Set(nullptr);
    }
    DebugGui::Overlay::Instance().Shutdown();
    if (!options.screenshot.empty() && !captured) {
        Engine::EngineLogger::LogErrorFormat("No screenshot written to {0}", options.screenshot);
    }
    Host::PlayerPrefs::Save();
    Engine::CmdLogger::WaitForWrites();
    Engine::EngineLogger::Log(Host::Application::IsQuitRequested() ? "Quit on request" : "Quit after the frames");
    if (play && play->Failed()) return 3;
    return !options.screenshot.empty() && !captured ? 1 : 0;
}
