#include "app/SDKManager.h"

#include "host/Application.h"
#include "host/Files.h"

#include <filesystem>

namespace Engine {

SDKManager* SDKManager::Instance = nullptr;

SDKManager::~SDKManager() {
    if (Instance == this) Instance = nullptr;
}

void SDKManager::Init() {
    Instance = this;
    utilitySdk_ = true;
}

std::optional<std::string> SDKManager::LoadBytes(std::string_view path) const {
    if (!utilitySdk_ || !Host::IsSafeRelativePath(path)) return std::nullopt;
    return Host::ReadAllBytes(std::filesystem::path(Host::Application::streamingAssetsPath()) / path);
}

}  // namespace Engine
