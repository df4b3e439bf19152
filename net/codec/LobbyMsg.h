#pragma once
// The lobby link's fixed routes. Routes above MaxRouteID are the link's own messages.
#include <cstdint>

namespace GameMsg {

struct LobbyMsg {
    static constexpr std::uint16_t MaxRouteID = 10000;
    static constexpr std::uint16_t HandShakeSyn = 10001;
    static constexpr std::uint16_t HandShakeSynAck = 10002;
    static constexpr std::uint16_t HandShakeAck = 10003;
    static constexpr std::uint16_t HeartBeat = 10004;
    static constexpr std::uint16_t PushBeKicked = 20028;
    static constexpr std::uint16_t EntryPing = 2303;
};

}  // namespace GameMsg
