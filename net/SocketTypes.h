#pragma once
// The kinds of network failure carried by transport events, and the reliability of a send.
#include <cstdint>

namespace NetDriver {

enum class SocketErrorType : std::int32_t {
    None = 0,
    Connecting = 1,
    Success = 2,
    RemoteClose = 3,
    ConnectionUnknow = 4,
    ConnectionNotConnected = 5,
    ConnectionAborted = 6,
    ConnectionRefused = 7,
    ConnectionReset = 8,
    ConnectionNetworkUnreachable = 9,
    ConnectionNetworkChanged = 10,
    ConnectionAlreadyConnected = 11,
    ConnectTimeout = 12,
    SendTimeout = 13,
    ReceriveTimeout = 14,
    HeartBeatTimeout = 15,
    ReceiveException = 16,
    SocketException = 17,
};

// The enumerator's name ("?" for a value outside the list); logs show a kind by it.
const char* EnumName(SocketErrorType type);

enum class PacketReliability : std::int16_t {
    UNRELIABLE = 0,
    UNRELIABLE_SEQUENCED = 1,
    RELIABLE = 2,
    RELIABLE_ORDERED = 3,
};

}  // namespace NetDriver
