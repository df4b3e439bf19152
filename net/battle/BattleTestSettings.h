#pragma once
// The direct test battle's server and login token: settings (keys of the settings file), with the
// development defaults when unset.
#include <string>

namespace NetDriver {

struct BattleTestSettings {
    static constexpr const char* TokenKey = "DirectBattleToken";
    static constexpr const char* HostKey = "DirectBattleHost";
    static constexpr const char* PortKey = "DirectBattlePort";
    static constexpr const char* DefaultToken = "805917";
    static constexpr const char* DefaultHost = "127.0.0.1";
    static constexpr int DefaultPort = 15105;

    static std::string Token();
    static std::string Host();
    static int Port();
};

}  // namespace NetDriver
