// Lobby packages and message headers from the server: package decode, then the message decode of
// a protocol with pending requests and a small schema table, as the lobby handler chains them.
#include "host/Debug.h"
#include "net/codec/LobbyMessageProtocol.h"
#include "net/codec/PackageProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const NetDriver::JsonObject& Table() {
    static const NetDriver::JsonObject table = NetDriver::JsonObject::parse(R"({
      "1": {"a": {"option": "required", "type": "uInt32", "tag": 1},
            "s": {"option": "optional", "type": "string", "tag": 2},
            "__messages": {}, "__tags": {"1": "a", "2": "s"}},
      "20025": {"r": {"option": "repeated", "type": "float", "tag": 1}, "__tags": {"1": "r"}}
    })");
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Host::Debug::SetSink([](Host::LogType, std::string_view) {}), true);
    (void)quiet;
    NetDriver::LobbyMessageProtocol protocol;
    protocol.InitProtocol(Table(), Table());
    // Pending requests 1 to 3: a schema route, a Lua route, a Lua route with a context.
    protocol.Encode(1, NetDriver::JsonObject{{"a", 1}}, std::nullopt);
    protocol.Encode(2, NetDriver::JsonObject::object(), std::nullopt);
    protocol.Encode(3, NetDriver::JsonObject::object(), NetDriver::JsonObject{{"k", 1}});
    const auto package = NetDriver::PackageProtocol::decode(data, size);
    if (!package) return 0;
    if (package->type == NetDriver::PackageType::PKG_DATA) {
        const auto message = protocol.Decode(package->body);
        if (message && message->data)
            (void)message->data->dump(-1, ' ', false, NetDriver::JsonObject::error_handler_t::replace);
    }
    return 0;
}
