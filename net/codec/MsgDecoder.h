#pragma once
// Decodes a lobby payload in the compact form of its route's schema back into a JSON object.
// Every read is bounded by the payload: a value running past it, a varint too long for its type, a
// single field occurring twice or nesting deeper than ProtoSchema::kMaxDepth fail the decode.
// A field the schema does not know is skipped by its wire type.
#include "net/codec/JsonObject.h"
#include "net/codec/ProtoSchema.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace NetDriver {

class MsgDecoder {
public:
    explicit MsgDecoder(const JsonObject& protos) : schema_(protos) {}

    bool HasRoute(std::string_view route) const { return schema_.Find(route) != nullptr; }

    // None when the route has no schema or the bytes do not decode (the reason in `error`).
    std::optional<JsonObject> decode(std::string_view route, const std::uint8_t* bytes, std::size_t length,
                                     std::string* error = nullptr) const;
    // The same decode written straight as JSON text: the very text decode()'s object dumps compactly
    // (invalid UTF-8 replaced), without building the object. False as decode() would fail; `out`
    // then holds nothing.
    bool decodeText(std::string_view route, const std::uint8_t* bytes, std::size_t length, std::string& out,
                    std::string* error = nullptr) const;

private:
    const ProtoSchema schema_;
};

}  // namespace NetDriver
