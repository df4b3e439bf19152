/*
 * Holds the shared service parts: reading packaged files, passing crash-report data to an optional
 * agent, and writing a payment order as JSON.
 */
#include "app/SDKPackage.h"

#include "host/Application.h"
#include "host/Debug.h"
#include "host/Files.h"
#include "util/StringFormat.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace Engine {

std::optional<std::string> BaseUtilitySDK::LoadBytes(std::string_view path) {
    // The check comes before the join, because a path with parent steps could otherwise resolve
    // outside the packaged folder.
    if (!Host::IsSafeRelativePath(path)) return std::nullopt;
    return Host::ReadAllBytes(std::filesystem::path(Host::Application::streamingAssetsPath()) / path);
}

void LoggingCrashAgent::Start(const std::string& appId) {
    Host::Debug::Log(Util::Format("crash reports: started for {0}", appId));
}

void LoggingCrashAgent::SetSceneTag(int tag) { Host::Debug::Log(Util::Format("crash reports: scene tag {0}", tag)); }

void LoggingCrashAgent::SetUserId(const std::string& id) {
    Host::Debug::Log(Util::Format("crash reports: user {0}", id));
}

void BaseCrashSDK::Startup() {
    if (isStartup) return;
    // The flag is set even when there is no agent.
    isStartup = true;
    if (agent_) agent_->Start(appId);
}

void BaseCrashSDK::SetSceneTag(int tag) {
    if (agent_) agent_->SetSceneTag(tag);
}

void BaseCrashSDK::SetUserInfo(const std::string& info) {
    if (agent_) agent_->SetUserId(info);
}

std::string PayJson::ToJson() const {
    // The ordered form keeps insertion order; the plain json type would sort the keys by name.
    nlohmann::ordered_json j;
    j["shopName"] = shopName;
    j["extraParams"] = extraParams;
    j["productId"] = productId;
    // The float is stored as a double, so 0.1f is written as 0.10000000149011612.
    j["amount"] = amount;
    j["callbackURL"] = callbackURL;
    j["roleId"] = roleId;
    j["roleLevel"] = roleLevel;
    j["roleName"] = roleName;
    j["serverName"] = serverName;
    return j.dump();
}

}  // namespace Engine
