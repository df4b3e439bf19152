// Arbitrary bytes as "Setting.ltr": loading never fails, and saving then loading gives the same store.
#include "engine/LocalDataManager.h"
#include "host/Debug.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The setup runs once, on the first call, and also silences the log. The process id in the name
// keeps parallel fuzz processes from overwriting each other's file.
const std::string& Folder() {
    static const std::string folder = [] {
        const auto dir = std::filesystem::temp_directory_path() / ("quor-fuzz-settings-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        Host::Debug::SetSink([](Host::LogType, std::string_view) {});
        return dir.string();
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string folder = Folder();
    const std::string path = folder + "/Setting.ltr";
    {
        // The inner scope closes the stream, so the bytes are on disk before LoadSetting opens the
        // path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    Engine::LocalDataManager loaded;
    loaded.m_strLocalDataDir = folder;
    loaded.LoadSetting();
    if (loaded.m_bChange) std::abort();
    for (const auto& [key, entry] : loaded.m_mapData) {
        if (key != entry.strName) std::abort();
    }

    loaded.SaveSetting();
    if (loaded.m_bChange) std::abort();  // the save failed

    Engine::LocalDataManager reloaded;
    reloaded.m_strLocalDataDir = folder;
    reloaded.LoadSetting();
    // The comparison is with the loaded store, not the raw input: what loading dropped or
    // normalised does not count, but what it kept must survive the round trip.
    if (reloaded.m_mapData != loaded.m_mapData) std::abort();
    return 0;
}
