#pragma once
// The facade over the platform's SDK services. On this desktop build only the packaged-file
// service exists; there is no language SDK. Main thread.
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class SDKManager {
public:
    // The facade published by Init (made and owned by the game instance); null before.
    static SDKManager* Instance;

    SDKManager() = default;
    ~SDKManager();
    SDKManager(const SDKManager&) = delete;
    SDKManager& operator=(const SDKManager&) = delete;

    // Publishes the instance and builds the SDK package.
    void Init();

    // The packaged file "{packaged data folder}/{path}", or nothing when it does not exist, the
    // path leaves the folder, or the packaged-file service was not built (before Init).
    std::optional<std::string> LoadBytes(std::string_view path) const;

    // The system language of the platform language SDK; nothing without one (as here).
    std::optional<std::string> CurrentCultureName() const { return std::nullopt; }

    // Read and written by the Lua UI only.
    bool IsPC = false;

private:
    bool utilitySdk_ = false;
};

}  // namespace Engine
