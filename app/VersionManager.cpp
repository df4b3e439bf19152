#include "app/VersionManager.h"

#include "app/SDKManager.h"
#include "engine/EngineLogger.h"
#include "host/Application.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace Engine {

namespace {

// Resource paths are relative and stay inside their root, whoever supplied them.
bool IsResourcePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
    for (const auto& part : std::filesystem::path(path))
        if (part == "..") return false;
    return true;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(bytes).str();
}

}  // namespace

void VersionManager::Init() {
    persistentDataVersionPath_ = Host::Application::persistentDataPath() + "/Version";
    EngineLogger::LogFormat("Version persistentDataVersionPath:{0}", persistentDataVersionPath_);
}

std::optional<std::string> VersionManager::ReadFileAllBytes(std::string_view path) const {
    if (!IsResourcePath(path)) return std::nullopt;
    if (auto installed = ReadWholeFile(std::filesystem::path(persistentDataVersionPath_) / path)) return installed;
    if (!SDKManager::Instance) return std::nullopt;
    return SDKManager::Instance->LoadBytes(path);
}

}  // namespace Engine
