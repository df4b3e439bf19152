#pragma once
// Value encoders of the lobby schema codec; each appends to `out`.
#include "net/codec/JsonObject.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace NetDriver {

class Encoder {
public:
    static void encodeUInt32(std::uint32_t value, std::vector<std::uint8_t>& out);  // varint
    static void encodeSInt32(std::int32_t value, std::vector<std::uint8_t>& out);   // zigzag, then varint
    static void encodeUInt64(std::uint64_t value, std::vector<std::uint8_t>& out);
    static void encodeSInt64(std::int64_t value, std::vector<std::uint8_t>& out);
    static void encodeFloat(float value, std::vector<std::uint8_t>& out);    // 4 bytes, little-endian
    static void encodeDouble(double value, std::vector<std::uint8_t>& out);  // 8 bytes, little-endian
    // The value converted first; false (nothing written) when it does not convert.
    static bool encodeUInt32(const JsonObject& value, std::vector<std::uint8_t>& out);
    static bool encodeSInt32(const JsonObject& value, std::vector<std::uint8_t>& out);
    static std::size_t byteLength(std::string_view text) { return text.size(); }  // UTF-8 bytes

    // Conversions of a JSON value to a field's type: numbers in range (a fractional number rounded
    // half to even), numeric texts, and booleans as 1 or 0 for the integer types.
    static std::optional<std::uint32_t> ToUInt32(const JsonObject& value);
    static std::optional<std::int32_t> ToInt32(const JsonObject& value);
    static std::optional<std::uint64_t> ToUInt64(const JsonObject& value);
    static std::optional<std::int64_t> ToInt64(const JsonObject& value);
    static std::optional<double> ToDouble(const JsonObject& value);  // numbers and numeric texts
    // The value as a double, then the nearest float (ToDouble, then NearestFloat).
    static std::optional<float> ToFloat(const JsonObject& value);
    // Round to nearest even, defined beyond the float range too (the largest float or an infinity).
    static float NearestFloat(double value);
};

}  // namespace NetDriver
