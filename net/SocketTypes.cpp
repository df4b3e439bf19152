/*
 * Gives socket error values a readable name by using the value as an index into a fixed table.
 */
#include "net/SocketTypes.h"

namespace NetDriver {

// The returned text is static, so callers may keep the pointer and must not free it.
const char* EnumName(SocketErrorType type) {
    // Position is meaning here: a name inserted or moved must match the enum's numbering, or later
    // values get the wrong text.
    static const char* const names[] = {"None",
                                        "Connecting",
                                        "Success",
                                        "RemoteClose",
                                        "ConnectionUnknow",
                                        "ConnectionNotConnected",
                                        "ConnectionAborted",
                                        "ConnectionRefused",
                                        "ConnectionReset",
                                        "ConnectionNetworkUnreachable",
                                        "ConnectionNetworkChanged",
                                        "ConnectionAlreadyConnected",
                                        "ConnectTimeout",
                                        "SendTimeout",
                                        "ReceriveTimeout",
                                        "HeartBeatTimeout",
                                        "ReceiveException",
                                        "SocketException"};
    const auto i = static_cast<std::int32_t>(type);
    // The bound follows the table's size: with 18 names, 17 gives "SocketException", while 18 or
    // -1 gives "?".
    if (i < 0 || i >= static_cast<std::int32_t>(sizeof names / sizeof names[0])) return "?";
    return names[i];
}

}  // namespace NetDriver
