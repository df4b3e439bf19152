// The program: the first scene holds the launcher; the frame loop runs until quit, an interrupt,
// or the number of frames given with --frames.
#include <csignal>
#include <cstdio>
#include <memory>

#include "engine/CmdLogger.h"
#include "engine/EngineLauncher.h"
#include "engine/EngineLogger.h"
#include "host/Application.h"
#include "host/CommandLine.h"
#include "host/FrameLoop.h"
#include "host/GameObject.h"
#include "host/PlayerPrefs.h"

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
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);

    Engine::EngineLogger::LogFormat("Data folder {0}, packaged data {1}", Host::Application::persistentDataPath(),
                                    Host::Application::streamingAssetsPath());
    {
        Host::FrameLoop loop(std::make_unique<Host::RealClock>());
        Host::GameObject::Create("EngineLauncher")->AddComponent<Engine::EngineLauncher>();
        loop.Run(options.frames);
    }
    Host::PlayerPrefs::Save();
    Engine::CmdLogger::WaitForWrites();
    Engine::EngineLogger::Log(Host::Application::IsQuitRequested() ? "Quit on request" : "Quit after the frames");
    return 0;
}
