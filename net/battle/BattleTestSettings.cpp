/*
 * Picks the token, host and port for a direct test battle. Host and port come first from
 * SetServer, then from the stored setting, then from the built-in default; the token has only the
 * last two steps.
 */
#include "net/battle/BattleTestSettings.h"

#include "engine/LocalDataManager.h"

#include <charconv>

namespace NetDriver {
namespace {

std::string Setting(const char* key) {
    return Engine::LocalDataManager::Instance ? Engine::LocalDataManager::Instance->GetLocalDataStr(key)
                                              : std::string();
}

}  // namespace

void BattleTestSettings::SetServer(std::string host, int port) {
    serverHost_ = std::move(host);
    // Zeroing the port along with the host makes Port() fall back to the setting as well.
    serverPort_ = serverHost_.empty() ? 0 : port;
}

std::string BattleTestSettings::Token() {
    std::string value = Setting(TokenKey);
    return value.empty() ? DefaultToken : value;
}

std::string BattleTestSettings::Host() {
    if (!serverHost_.empty()) return serverHost_;
    std::string value = Setting(HostKey);
    return value.empty() ? DefaultHost : value;
}

int BattleTestSettings::Port() {
    if (serverPort_ > 0 && serverPort_ <= 65535) return serverPort_;
    const std::string value = Setting(PortKey);
    int port = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
    // The whole text must be a number from 1 to 65535: "80x" stops early and "70000" is too large,
    // so both give DefaultPort.
    if (ec != std::errc() || end != value.data() + value.size() || port <= 0 || port > 65535) return DefaultPort;
    return port;
}

}  // namespace NetDriver
