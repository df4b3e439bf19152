#include "app/VersionManager.h"

#include "app/SDKManager.h"
#include "engine/EngineLogger.h"
#include "host/Application.h"
#include "host/Files.h"

#include <filesystem>

namespace Engine {

void VersionManager::Init() {
    persistentDataVersionPath_ = Host::Application::persistentDataPath() + "/Version";
    EngineLogger::LogFormat("Version persistentDataVersionPath:{0}", persistentDataVersionPath_);
}

std::optional<std::string> VersionManager::ReadFileAllBytes(std::string_view path) const {
    if (!Host::IsSafeRelativePath(path)) return std::nullopt;
    if (auto installed = Host::ReadAllBytes(std::filesystem::path(persistentDataVersionPath_) / path)) return installed;
    if (!SDKManager::Instance) return std::nullopt;
    return SDKManager::Instance->LoadBytes(path);
}

bool VersionManager::IsResFileExist(std::string_view path, std::string& fullPath, bool allowPackaged) const {
    if (!Host::IsSafeRelativePath(path)) return false;
    std::string installed = persistentDataVersionPath_ + "/";
    installed += path;
    std::error_code ec;
    if (std::filesystem::exists(installed, ec)) {
        fullPath = std::move(installed);
        return true;
    }
    if (!allowPackaged) return false;
    fullPath = Host::Application::streamingAssetsPath() + "/";
    fullPath += path;
    return true;
}

}  // namespace Engine
