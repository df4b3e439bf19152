/*
 * Provides the platform services on a desktop, where most calls end as a log line and the language
 * is read from the locale variables. SDKSettings collects the environment values, and the builder
 * uses them to choose between the logging and the answering login and to decide how much a payment
 * logs. The answering login never calls its receiver directly: it queues messages that carry the
 * receiver's id and are resolved only on delivery.
 */
#include "app/DesktopSDK.h"

#include "app/SDKMono.h"
#include "engine/GameInstance.h"
#include "engine/MainThreadCaller.h"
#include "host/Debug.h"
#include "util/StringFormat.h"

#include <cstdlib>

namespace Engine {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    // Unset and empty therefore look the same to callers.
    return value ? std::string(value) : std::string();
}

struct PlatformMessage {
    std::string method;
    std::string payload;
    bool operator==(const PlatformMessage&) const = default;
};

void Post(const Host::Ref<SDKMono>& mono, std::string method, std::string payload) {
    const std::uint64_t id = mono.Get() ? mono.Get()->instanceId() : 0;
    // An id of 0 stands for no receiver, and the message is dropped before it is queued.
    if (id == 0) return;
    // The receiver is looked up again when the message runs: it may be gone by then.
    struct Deliver {
        std::uint64_t id;
        void operator()(PlatformMessage message) const {
            // The cast gives null both when the object is gone and when the id belongs to another
            // kind of object, so the one test below covers both.
            auto* receiver = dynamic_cast<SDKMono*>(Host::Object::Find(id));
            if (receiver) receiver->OnMessage(message.method, message.payload);
        }
    };
    GameInstance::MainCaller().Call(Act<PlatformMessage>::Bind(nullptr, Deliver{id}),
                                    PlatformMessage{std::move(method), std::move(payload)});
}

}  // namespace

SDKSettings SDKSettings::FromEnvironment() {
    SDKSettings s;
    s.crashAppId = Env("QUOR_CRASH_APP_ID");
    s.analyticsAppId = Env("QUOR_ANALYTICS_APP_ID");
    // An unset or empty variable leaves the default channel from the struct in place.
    if (const std::string channel = Env("QUOR_ANALYTICS_CHANNEL"); !channel.empty()) s.analyticsChannel = channel;
#ifdef NDEBUG
    // Only the exact text "1" switches this on; "true" or "yes" leaves it off. Builds without
    // NDEBUG do not read the variable at all.
    s.logPayValues = Env("QUOR_SDK_DEBUG_LOG") == "1";
#else
    s.logPayValues = true;
#endif
    s.fakeLogin = Env("QUOR_SDK_FAKE_LOGIN") == "1";
    return s;
}

std::string CultureFromLocale(std::string_view locale) {
    // Drop the codeset and modifier: "zh_CN.UTF-8@x" -> "zh_CN".
    locale = locale.substr(0, locale.find_first_of(".@"));
    // The test comes after the codeset is cut, so "C.UTF-8" arrives as "C" and is caught here as
    // well.
    if (locale.empty() || locale == "C" || locale == "POSIX") return "zh-Hans";
    const std::size_t sep = locale.find_first_of("_-");
    const std::string_view language = locale.substr(0, sep);
    const std::string_view region = sep == std::string_view::npos ? std::string_view() : locale.substr(sep + 1);
    if (language == "zh") {
        // Chinese is mapped to a script and not to a region: "zh_HK" gives "zh-Hant", while
        // "zh_SG" or a bare "zh" gives "zh-Hans". The comparison is case-sensitive.
        const bool traditional = region == "TW" || region == "HK" || region == "MO" || region == "Hant";
        return traditional ? "zh-Hant" : "zh-Hans";
    }
    std::string culture(language);
    // Other languages keep their region, joined with a hyphen: "pt_BR" becomes "pt-BR", and "fr"
    // stays "fr".
    if (!region.empty()) culture += "-" + std::string(region);
    return culture;
}

std::optional<std::string> DesktopLanguageSDK::GetSystemLanguage() {
    // The first variable that is not empty wins, which follows the POSIX order of precedence.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string value = Env(name);
        if (!value.empty()) return CultureFromLocale(value);
    }
    // With none of them set, the empty locale takes the default branch of CultureFromLocale, so
    // the optional returned here always holds a value.
    return CultureFromLocale("");
}

void LoggingLoginSDK::Login() { Host::Debug::Log("desktop login: login"); }

void LoggingLoginSDK::SubmitRoleInfo(const std::string& roleInfoJson) {
    Host::Debug::Log("desktop login: submitRoleInfo " + roleInfoJson);
}

void LoggingLoginSDK::Logout() { Host::Debug::Log("desktop login: logout"); }

FakeLoginSDK::FakeLoginSDK(SDKMono* mono, std::string loginJson) : mono_(mono), loginJson_(std::move(loginJson)) {}

void FakeLoginSDK::Login() {
    // The init answer is posted ahead of the login answer, so the receiver is told of the
    // initialisation first.
    Post(mono_, "QGInitCallback", "1");
    Post(mono_, "LoginCallback", loginJson_);
}

void FakeLoginSDK::SubmitRoleInfo(const std::string& roleInfoJson) {
    Host::Debug::Log("fake login: submitRoleInfo " + roleInfoJson);
}

void FakeLoginSDK::Logout() { Post(mono_, "LogoutCallback", ""); }

void LoggingPaySDK::Pay(const std::string& shopName, const std::string& extraParams, const std::string& productId,
                        float amount, const std::string& callbackURL, const std::string& roleId,
                        const std::string& roleLevel, const std::string& roleName, const std::string& serverName) {
    const PayJson pay{shopName, extraParams, productId, amount, callbackURL, roleId, roleLevel, roleName, serverName};
    const std::string json = pay.ToJson();
    // Without logValues_ only the product id may reach the log. This return has to stay ahead of
    // the lines below, which print the role, the amount, the callback URL and the whole JSON.
    if (!logValues_) {
        Host::Debug::Log("desktop pay: " + productId);
        return;
    }
    Host::Debug::Log(Util::Format("android Pay:{0} {1} {2} {3} {4} {5} {6} {7} {8}", shopName, extraParams, productId,
                                  amount, callbackURL, roleId, roleLevel, roleName, serverName));
    Host::Debug::Log("result:" + json);
}

void LoggingOperateSDK::Log(const std::string& eventId, const std::string&) {
    Host::Debug::Log("analytics: dotEvent " + eventId);
}

void LoggingOperateSDK::InitTalkingData() {
    Host::Debug::Log(Util::Format("analytics: initTalkingData {0} {1}", appId_, channel_));
}

void LoggingOperateSDK::SetUser(const std::string& userId, const std::string& gameServerName) {
    Host::Debug::Log(Util::Format("analytics: setUser {0} {1}", userId, gameServerName));
}

void DesktopSDKBuilder::BuildSDK() {
    sdk->UtilitySDK = std::make_unique<BaseUtilitySDK>();
    sdk->CrashSDK = std::make_unique<BaseCrashSDK>(settings_.crashAppId, std::make_unique<LoggingCrashAgent>());
    // The answering login needs a receiver for its messages, so without one the logging login is
    // used even when the setting asks for the other.
    if (settings_.fakeLogin && mono_) {
        sdk->LoginSDK = std::make_unique<FakeLoginSDK>(mono_, R"({"uid":"desktop","token":"desktop"})");
    } else {
        sdk->LoginSDK = std::make_unique<LoggingLoginSDK>();
    }
    sdk->LanguageSdk = std::make_unique<DesktopLanguageSDK>();
    sdk->OperateSdk = std::make_unique<LoggingOperateSDK>(settings_.analyticsAppId, settings_.analyticsChannel);
    sdk->PaySdk = std::make_unique<LoggingPaySDK>(settings_.logPayValues);
}

}  // namespace Engine
