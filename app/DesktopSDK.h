#pragma once
// The desktop forms of the store services: packaged files from the data folder, the language from
// the system locale, and login, payment, analytics and crash reports that log what they are asked.
// Main thread.
#include "app/SDKPackage.h"
#include "host/Object.h"

#include <string>
#include <string_view>

namespace Engine {

class SDKMono;

// Build settings of the services; the application ids come from here, never from the code.
struct SDKSettings {
    std::string crashAppId;
    std::string analyticsAppId;
    std::string analyticsChannel = "Google";
    // Payment values reach the log only when set: on in debug builds, off in release builds
    // unless asked for.
    bool logPayValues = false;
    // Login answers itself through the platform messages instead of only logging.
    bool fakeLogin = false;

    // QUOR_CRASH_APP_ID, QUOR_ANALYTICS_APP_ID, QUOR_ANALYTICS_CHANNEL, QUOR_SDK_DEBUG_LOG=1,
    // QUOR_SDK_FAKE_LOGIN=1.
    static SDKSettings FromEnvironment();
};

// "zh_CN.UTF-8" -> "zh-Hans", "zh_TW" -> "zh-Hant", "en_US.UTF-8" -> "en-US"; "zh-Hans" when the
// locale is empty, "C" or "POSIX".
std::string CultureFromLocale(std::string_view locale);

class DesktopLanguageSDK final : public ILanguageSDK {
public:
    // LC_ALL, then LC_MESSAGES, then LANG.
    std::optional<std::string> GetSystemLanguage() override;
};

class LoggingLoginSDK : public ILoginSDK {
public:
    void Login() override;
    void SubmitRoleInfo(const std::string& roleInfoJson) override;
    void Logout() override;
};

// Answers as a channel login would, through the main-thread queue to the "SDKMono" object:
// Login posts "QGInitCallback" "1" then "LoginCallback" with a login JSON; Logout posts
// "LogoutCallback".
class FakeLoginSDK final : public ILoginSDK {
public:
    FakeLoginSDK(SDKMono* mono, std::string loginJson);
    void Login() override;
    void SubmitRoleInfo(const std::string& roleInfoJson) override;
    void Logout() override;

private:
    Host::Ref<SDKMono> mono_;
    std::string loginJson_;
};

class LoggingPaySDK final : public IPaySDK {
public:
    explicit LoggingPaySDK(bool logValues) : logValues_(logValues) {}
    void Pay(const std::string& shopName, const std::string& extraParams, const std::string& productId, float amount,
             const std::string& callbackURL, const std::string& roleId, const std::string& roleLevel,
             const std::string& roleName, const std::string& serverName) override;

private:
    bool logValues_;
};

class LoggingOperateSDK final : public IOperateSDK {
public:
    LoggingOperateSDK(std::string appId, std::string channel)
        : appId_(std::move(appId)), channel_(std::move(channel)) {}
    void Share() override {}
    // The description stays here: analytics events carry their id only.
    void Log(const std::string& eventId, const std::string& des) override;
    void InitTalkingData() override;
    void SetUser(const std::string& userId, const std::string& gameServerName) override;

private:
    std::string appId_;
    std::string channel_;
};

// Fills the six slots in order: utility, crash, login, language, analytics, pay.
class DesktopSDKBuilder final : public BaseSDKBuilder {
public:
    DesktopSDKBuilder(SDKSettings settings, SDKMono* mono) : settings_(std::move(settings)), mono_(mono) {}
    void BuildSDK() override;

private:
    SDKSettings settings_;
    SDKMono* mono_;
};

}  // namespace Engine
