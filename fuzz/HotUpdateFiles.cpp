// Arbitrary bytes as the hot update's outside texts and packages. The first byte picks the reader:
// "Update.ver", "MaxResVersion.txt", the resource list, the download description, or a package
// unpacked by the native unpacker. Each either refuses or gives values within their contract, and
// no package writes outside its folder.
#include "app/VersionManager.h"
#include "engine/Utils.h"
#include "host/Debug.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
    static const fs::path folder = [] {
        const auto dir = fs::temp_directory_path() / ("quor-fuzz-hot-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        Host::Debug::SetSink([](Host::LogType, std::string_view) {});
        return dir;
    }();
    return folder;
}

bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    using Engine::VersionManager;
    switch (data[0] % 5) {
        case 0:
            if (auto v = VersionManager::ParseUpdateVer(text)) {
                if (v->second < 0) std::abort();
            }
            break;
        case 1:
            if (auto v = VersionManager::ParseMaxResVersion(text)) {
                if (*v < 0) std::abort();
            }
            break;
        case 2:
            if (auto name = VersionManager::ParseResourceList(text, 1)) {
                if (!PlainName(*name)) std::abort();
            }
            break;
        case 3:
            if (auto info = VersionManager::ParseDownloadInfo(text)) {
                if (!PlainName(info->name) || info->size <= 0 || info->sha256.size() != 64) std::abort();
            }
            break;
        default: {
            const fs::path zip = Folder() / "package.zip";
            const fs::path out = Folder() / "out" / "inner";
            std::error_code ec;
            fs::remove_all(Folder() / "out", ec);
            std::ofstream(zip, std::ios::binary | std::ios::trunc)
                .write(text.data(), static_cast<std::streamsize>(text.size()));
            Engine::Utils::TOOLUnCompress(zip.string(), out.string());
            // Nothing may land beside the target folder.
            for (const auto& entry : fs::directory_iterator(Folder() / "out", ec)) {
                if (entry.path().filename() != "inner") std::abort();
            }
            break;
        }
    }
    return 0;
}
