#include "app/SDKManager.h"

#include "host/Application.h"

#include <filesystem>
#include <fstream>
#include <sstream>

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
    if (!utilitySdk_ || path.empty() || path.front() == '/') return std::nullopt;
    for (const auto& part : std::filesystem::path(path))
        if (part == "..") return std::nullopt;
    const auto file = std::filesystem::path(Host::Application::streamingAssetsPath()) / path;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(bytes).str();
}

}  // namespace Engine
