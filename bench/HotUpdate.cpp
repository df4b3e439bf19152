// The hot update of a 50 MB package from the download server on loopback: the check, the download in
// blocks, the digest, the unpack into staging and the swap into place, until 301; against copying
// the same package's bytes from one file to another.
#include "app/SDKManager.h"
#include "app/VersionManager.h"
#include "common/DownloadServerProcess.h"
#include "engine/EventDefine.h"
#include "engine/EventDispatcher.h"
#include "engine/GameInstance.h"
#include "engine/MainThreadCaller.h"
#include "host/Application.h"
#include "host/Behaviour.h"
#include "host/Debug.h"
#include "host/FrameLoop.h"
#include "host/GameObject.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Builds an update package once, serves it from a separate process, and times the version manager
// installing it, with a plain file copy as the baseline. Events carry the control flow: a
// successful check starts the download, and a successful update raises a flag that the frame loop
// polls. Each pass first wipes the data folder and disposes the previous manager, so the whole
// update has to run again. Both benchmarks count the package's size as the bytes processed, which
// makes their rates comparable.
constexpr std::size_t kPackageBytes = 50u * 1024u * 1024u;

// The folders all lie below root, while package is the path of the zip that the tool writes under
// server.
struct Setup {
    fs::path root, packaged, server, package;
    std::unique_ptr<Testing::DownloadServerProcess> process;
};

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A 50 MB update (incompressible, so the package is as large) and the server that serves it.
Setup& Prepared() {
    static Setup setup = [] {
        Host::Debug::SetVerbose(false);
        Setup s;
        s.root = fs::temp_directory_path() / ("quor-bench-hot-" + std::to_string(::getpid()));
        s.packaged = s.root / "packaged";
        s.server = s.root / "server";
        // The fixed seed gives the same noise, and so the same package contents, in every run.
        std::mt19937_64 random(1);
        std::string noise(kPackageBytes, '\0');
        // Fills eight bytes at a time; 52,428,800 is a multiple of 8, so 6,553,600 draws leave no
        // zero tail.
        for (std::size_t i = 0; i + 8 <= noise.size(); i += 8) {
            const std::uint64_t v = random();
            std::memcpy(&noise[i], &v, 8);
        }
        Write(s.root / "changes/art/noise.bin", noise);
        const std::string tool = (fs::path(QUOR_BINARY_DIR) / "bin" / "quor_make_update").string();
        const std::string command = tool + " --files " + (s.root / "changes").string() + " --out " + s.server.string() +
                                    " --app 1.0.0 --res 2 --from 1 >/dev/null";
        if (std::system(command.c_str()) != 0) std::abort();
        // The path follows the tool's arguments: app 1.0.0, resource version 2, updating from 1.
        s.package = s.server / "1.0.0/2/res_1_2.zip";
        s.process = std::make_unique<Testing::DownloadServerProcess>(s.server);
        // Marks the packaged resources as version 1, the version the package updates from.
        Write(s.packaged / "Update.ver", "1.0.0,1");
        // Written after the server has started, because the address comes from the running
        // process.
        Write(s.packaged / "Channel.ver", "{\"cdnUrl\":\"" + s.process->url() + "\"}");
        Host::Application::SetStreamingAssetsPath(s.packaged.string());
        return s;
    }();
    return setup;
}

// Links the check to the download: the event's argument is ignored, and without this handler the
// update would stop after the check.
void StartDownload(std::int64_t) { Engine::VersionManager::Instance()->DownloadResPkg(); }

struct Done {
    bool done = false;
    void On() { done = true; }
};

void BM_DownloadAndInstall(benchmark::State& state) {
    Setup& s = Prepared();
    if (s.process->port() == 0) {
        state.SkipWithError("the download server did not start");
        return;
    }
    static Engine::SDKManager sdk;
    sdk.Init();
    Host::FrameLoop loop(std::make_unique<Host::SteppedClock>(1.0 / 60.0));
    Host::Behaviour* host = Host::GameObject::Create("VersionHost")->AddComponent<Host::Behaviour>();
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path data = s.root / "data";
        // Removes what the previous pass installed, which would otherwise still be in place when
        // the next check runs.
        fs::remove_all(data);
        Host::Application::SetPersistentDataPath(data.string());
        // HasInstance is asked first so that no manager is created just to be disposed.
        if (Engine::VersionManager::HasInstance()) Engine::VersionManager::Instance()->Dispose();
        Engine::VersionManager::ReleaseDisposed();
        Done done;
        auto& events = Engine::EventDispatcher::Global();
        events.Regist(Engine::EventDefine::STR_UPDATE_SUCCESS, Act<>(&done, &Done::On));
        events.Regist(Engine::EventDefine::STR_CHECK_UPDATE_RES_SUCCESS, Act<std::int64_t>(&StartDownload));
        state.ResumeTiming();
        Engine::VersionManager::Instance()->CheckUpdate(host);
        // Each turn steps the frame loop and the main-thread queue, then sleeps 200 microseconds
        // to leave the processor to other threads and the server. Those sleeps are part of the
        // measured time.
        while (!done.done) {
            loop.Step();
            Engine::GameInstance::MainCaller().Tick();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        state.PauseTiming();
        // Both handlers must go before the pass ends: done is a local whose address the dispatcher
        // holds, and a leftover StartDownload would be registered twice on the next pass.
        events.UnRegist(Engine::EventDefine::STR_UPDATE_SUCCESS, Act<>(&done, &Done::On));
        events.UnRegist(Engine::EventDefine::STR_CHECK_UPDATE_RES_SUCCESS, Act<std::int64_t>(&StartDownload));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(s.package)));
}
// Wall time is needed because much of the work is waiting, which this thread's CPU time leaves
// out.
BENCHMARK(BM_DownloadAndInstall)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_CopyThePackage(benchmark::State& state) {
    Setup& s = Prepared();
    const fs::path copy = s.root / "copy.zip";
    for (auto _ : state) {
        // From the second pass on the target exists, and without the overwrite option copy_file
        // would throw.
        fs::copy_file(s.package, copy, fs::copy_options::overwrite_existing);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(s.package)));
}
BENCHMARK(BM_CopyThePackage)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
