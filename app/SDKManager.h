#pragma once
// The facade over the platform's store services: every operation forwards to its service slot
// and does nothing (answers nothing) when the slot is empty. Main thread.
#include "app/SDKPackage.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Host {
class GameObject;
}

namespace Engine {

class SDKMono;
struct SDKSettings;

class SDKManager {
public:
    // The facade published by Init (made and owned by the game instance); null before.
    static SDKManager* Instance;

    SDKManager();
    ~SDKManager();
    SDKManager(const SDKManager&) = delete;
    SDKManager& operator=(const SDKManager&) = delete;

    // Publishes the instance, makes the "SDKMono" receiver, fills the package with the desktop
    // services (settings from the environment), starts crash reports, then analytics.
    void Init();
    // As Init, with the given settings.
    void Init(const SDKSettings& settings);

    void SetCrashTag(int tag);
    void SetUserInfo(const std::string& info);
    // The packaged file "{packaged data folder}/{path}", or nothing when it does not exist, the
    // path leaves the folder, or there is no packaged-file service (before Init).
    std::optional<std::string> LoadBytes(std::string_view path) const;
    std::optional<std::string> CurrentCultureName() const;
    void Login();
    void SubmitRoleInfo(const std::string& roleInfoJson);
    void Logout();
    void Log(const std::string& eventId, const std::string& des);
    void SetUser(const std::string& userId, const std::string& gameServerName);
    void Pay(const std::string& shopName, const std::string& extraParams, const std::string& productId, float amount,
             const std::string& callbackURL, const std::string& roleId, const std::string& roleLevel,
             const std::string& roleName, const std::string& serverName);

    // The receiver of the platform's messages; null before Init or once its object is gone.
    SDKMono* Mono() const;

    // The package in use (never null; all slots empty before Init).
    std::unique_ptr<SDKPackage> sdk;
    // Read and written by the Lua UI only.
    bool IsPC = false;

private:
    void Start(BaseSDKBuilder& builder);
    std::uint64_t monoId_ = 0;
};

}  // namespace Engine
