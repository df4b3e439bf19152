#pragma once
// The platform's store services behind six small interfaces, the package that owns one object
// per service, and the builders that fill it. Main thread.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class ILoginSDK {
public:
    virtual ~ILoginSDK() = default;
    virtual void Login() = 0;
    virtual void SubmitRoleInfo(const std::string& roleInfoJson) = 0;
    virtual void Logout() = 0;
};

class IPaySDK {
public:
    virtual ~IPaySDK() = default;
    virtual void Pay(const std::string& shopName, const std::string& extraParams, const std::string& productId,
                     float amount, const std::string& callbackURL, const std::string& roleId,
                     const std::string& roleLevel, const std::string& roleName, const std::string& serverName) = 0;
};

// Analytics.
class IOperateSDK {
public:
    virtual ~IOperateSDK() = default;
    virtual void Share() = 0;
    virtual void Log(const std::string& eventId, const std::string& des) = 0;
    virtual void InitTalkingData() = 0;
    virtual void SetUser(const std::string& userId, const std::string& gameServerName) = 0;
};

class IUtilitySDK {
public:
    virtual ~IUtilitySDK() = default;
    virtual std::optional<std::string> LoadBytes(std::string_view path) = 0;
};

class ILanguageSDK {
public:
    virtual ~ILanguageSDK() = default;
    virtual std::optional<std::string> GetSystemLanguage() = 0;
};

class ICrashSDK {
public:
    virtual ~ICrashSDK() = default;
    virtual void Startup() = 0;
    virtual void SetSceneTag(int tag) = 0;
    virtual void SetUserInfo(const std::string& info) = 0;
};

// One slot per service, empty until a builder fills it; owns its objects for the process's life.
struct SDKPackage {
    std::unique_ptr<IUtilitySDK> UtilitySDK;
    std::unique_ptr<ICrashSDK> CrashSDK;
    std::unique_ptr<ILoginSDK> LoginSDK;
    std::unique_ptr<IOperateSDK> OperateSdk;
    std::unique_ptr<IPaySDK> PaySdk;
    std::unique_ptr<ILanguageSDK> LanguageSdk;
};

class BaseSDKBuilder {
public:
    virtual ~BaseSDKBuilder() = default;
    virtual void BuildSDK() = 0;
    // Hands over the package (empty slots where BuildSDK filled none).
    std::unique_ptr<SDKPackage> GetSDK() { return std::move(sdk); }

protected:
    std::unique_ptr<SDKPackage> sdk = std::make_unique<SDKPackage>();
};

// Packaged files: "{packaged data folder}/{path}" when that file exists; nothing otherwise and for
// paths that would leave the folder.
class BaseUtilitySDK : public IUtilitySDK {
public:
    std::optional<std::string> LoadBytes(std::string_view path) override;
};

// What a crash-report agent is told; the desktop form logs it.
class ICrashAgent {
public:
    virtual ~ICrashAgent() = default;
    virtual void Start(const std::string& appId) = 0;
    virtual void SetSceneTag(int tag) = 0;
    virtual void SetUserId(const std::string& id) = 0;
};

// Logs what it is told, one line per call.
class LoggingCrashAgent final : public ICrashAgent {
public:
    void Start(const std::string& appId) override;
    void SetSceneTag(int tag) override;
    void SetUserId(const std::string& id) override;
};

class BaseCrashSDK : public ICrashSDK {
public:
    BaseCrashSDK(std::string id, std::unique_ptr<ICrashAgent> agentIn)
        : appId(std::move(id)), agent_(std::move(agentIn)) {}
    // Starts the agent once; later calls change nothing.
    void Startup() override;
    void SetSceneTag(int tag) override;
    void SetUserInfo(const std::string& info) override;

    const std::string appId;
    bool isStartup = false;

private:
    std::unique_ptr<ICrashAgent> agent_;
};

struct PayJson {
    std::string shopName;
    std::string extraParams;
    std::string productId;
    float amount = 0;
    std::string callbackURL;
    std::string roleId;
    std::string roleLevel;
    std::string roleName;
    std::string serverName;

    // One JSON object with the members in declaration order; `amount` as a number.
    std::string ToJson() const;
};

}  // namespace Engine
