#pragma once
// The login data of a battle link, carried in a world's context.
#include <cstdint>
#include <string>

namespace NetDriver {

struct ConnectionInfo {
    std::string token;          // the player's user id text
    std::string wicketId;       // the battle room id text
    std::int64_t ticketId = 0;  // carried, never set or read
    std::int64_t order = 0;
    float rate = 0.0f;
};

}  // namespace NetDriver
