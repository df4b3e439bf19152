// The schema payload decoder on arbitrary payloads, over a table with every value type, nested,
// shared and self-referential message types. A payload that decodes must encode again, and that
// encoding must decode without failure. The text decode must write the object's compact dump, and fail
// where the object decode fails.
#include "net/codec/MsgDecoder.h"
#include "net/codec/MsgEncoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const NetDriver::JsonObject& Table() {
    static const NetDriver::JsonObject table = NetDriver::JsonObject::parse(R"({
      "1": {
        "u": {"option": "optional", "type": "uInt32", "tag": 1},
        "i": {"option": "optional", "type": "int32", "tag": 2},
        "z": {"option": "repeated", "type": "sInt32", "tag": 3},
        "f": {"option": "repeated", "type": "float", "tag": 4},
        "d": {"option": "optional", "type": "double", "tag": 5},
        "s": {"option": "repeated", "type": "string", "tag": 6},
        "m": {"option": "optional", "type": "Sub", "tag": 7},
        "ms": {"option": "repeated", "type": "Shared", "tag": 8},
        "g": {"option": "optional", "type": "Ghost", "tag": 9},
        "u64": {"option": "optional", "type": "uInt64", "tag": 10},
        "s64": {"option": "repeated", "type": "sInt64", "tag": 11},
        "node": {"option": "optional", "type": "Node", "tag": 12},
        "__messages": {"Sub": {"x": {"option": "optional", "type": "sInt32", "tag": 1},
                               "__tags": {"1": "x"}, "__messages": {}}},
        "__tags": {"1": "u", "2": "i", "3": "z", "4": "f", "5": "d", "6": "s", "7": "m", "8": "ms", "9": "g",
                   "10": "u64", "11": "s64", "12": "node"}
      },
      "message Shared": {"t": {"option": "optional", "type": "string", "tag": 1}, "__tags": {"1": "t"}},
      "message Node": {"next": {"option": "optional", "type": "Node", "tag": 1},
                       "v": {"option": "optional", "type": "uInt32", "tag": 2},
                       "__tags": {"1": "next", "2": "v"}}
    })");
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const NetDriver::MsgDecoder decoder(Table());
    static const NetDriver::MsgEncoder encoder(Table());
    const auto msg = decoder.decode("1", data, size);
    std::string text;
    if (decoder.decodeText("1", data, size, text) != msg.has_value()) std::abort();
    if (!msg) return 0;
    if (text != msg->dump(-1, ' ', false, NetDriver::JsonObject::error_handler_t::replace)) std::abort();
    std::string error;
    const auto bytes = encoder.encode("1", *msg, &error);
    if (!bytes) std::abort();
    if (!decoder.decode("1", bytes->data(), bytes->size())) std::abort();
    return 0;
}
