#pragma once
// Encodes a lobby payload (a JSON object) in the compact form of its route's schema.
#include "net/codec/JsonObject.h"
#include "net/codec/ProtoSchema.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace NetDriver {

class MsgEncoder {
public:
    explicit MsgEncoder(const JsonObject& protos) : schema_(protos) {}

    bool HasRoute(std::string_view route) const { return schema_.Find(route) != nullptr; }

    // The encoding, or none: no schema for the route, a required field missing, or a value that
    // does not convert to its field's type (the reason in `error` when given).
    std::optional<std::vector<std::uint8_t>> encode(std::string_view route, const JsonObject& msg,
                                                    std::string* error = nullptr) const;
    // Appends the encoding to `out`; on false `out` is left as it was.
    bool encode(std::string_view route, const JsonObject& msg, std::vector<std::uint8_t>& out,
                std::string* error) const;

private:
    const ProtoSchema schema_;
};

}  // namespace NetDriver
