#pragma once
// The direct test battle's server and login token: settings (keys of the settings file), with the
// development defaults when unset.
#include <string>
#include <utility>

namespace NetDriver {

struct BattleTestSettings {
    static constexpr const char* TokenKey = "DirectBattleToken";
    static constexpr const char* HostKey = "DirectBattleHost";
    static constexpr const char* PortKey = "DirectBattlePort";
    static constexpr const char* DefaultToken = "805917";
    static constexpr const char* DefaultHost = "127.0.0.1";
    static constexpr int DefaultPort = 15105;

    // The server for this process (the program's --direct-battle), ahead of the settings; an empty host
    // drops it.
    static void SetServer(std::string host, int port);

    static std::string Token();
    static std::string Host();
    static int Port();

private:
    static inline std::string serverHost_;
    static inline int serverPort_ = 0;
};

}  // namespace NetDriver
