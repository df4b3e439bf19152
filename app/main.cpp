// The program: the first scene holds the launcher; the frame loop runs until quit, an interrupt,
// the number of frames given with --frames, or the end of the --direct-battle. Each frame is drawn: in a window when a
// display is there, offscreen for --headless and window-less runs of some frames.
#include "engine/EngineLauncher.h"
#include "engine/EngineLogger.h"
#include "engine/GameInstance.h"
#include "engine/battleworld/CmdLogger.h"
#include "engine/world/World.h"
#include "gui/GRoot.h"
#include "gui/UIPackage.h"
#include "host/Application.h"
#include "host/CommandLine.h"
#include "host/Device.h"
#include "host/FrameLoop.h"
#include "host/GameObject.h"
#include "host/PlayerPrefs.h"
#include "host/RenderCamera.h"
#include "host/Renderer.h"
#include "host/Screenshot.h"
#include "host/WindowEvent.h"
#include "net/battle/BattleTestSettings.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

namespace {

extern "C" void OnInterrupt(int) { Host::Application::Quit(); }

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
    {
        Host::FrameLoop loop(std::make_unique<Host::RealClock>());
        Host::GameObject::Create("EngineLauncher")->AddComponent<Engine::EngineLauncher>();
        Host::RenderCamera camera;
        camera.cullingMask &= ~Gui::kUILayerMask;  // objects hosted by the UI are drawn by the UI
        const Host::RenderCamera* cameras[] = {&camera};
        loop.SetAfterFrame([&](std::int64_t frame) {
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
            for (const Host::WindowEvent& event : device->PollEvents()) {
                if (event.type == Host::WindowEventType::Quit) Host::Application::Quit();
                Gui::GRoot::inst().HandleEvent(event);
            }
            Host::Renderer::RenderScene(*device, cameras);
            // The UI over the scene, in window space.
            Gui::GRoot::inst().Render(*device);
            const bool last = options.frames > 0 && frame >= options.frames;
            if (!options.screenshot.empty() && (last || Host::Application::IsQuitRequested())) {
                captured = Host::Screenshot::Capture(*device, options.screenshot);
                if (captured) Engine::EngineLogger::LogFormat("Screenshot {0}", options.screenshot);
            }
            device->Present();
        });
        loop.Run(options.frames);
    }
    if (!options.screenshot.empty() && !captured) {
        Engine::EngineLogger::LogErrorFormat("No screenshot written to {0}", options.screenshot);
    }
    Host::PlayerPrefs::Save();
    Engine::CmdLogger::WaitForWrites();
    Engine::EngineLogger::Log(Host::Application::IsQuitRequested() ? "Quit on request" : "Quit after the frames");
    return !options.screenshot.empty() && !captured ? 1 : 0;
}
