#pragma once
// Value decoders of the lobby codec. Every read is bounded by `end`: a value running past it, or a
// varint too long for its type, answers false.
#include <cstddef>
#include <cstdint>
#include <string>

namespace NetDriver {

class Decoder {
public:
    // Varint at `offset`; `length` = bytes read. False at or past the end, on a truncated varint
    // or one that does not fit in 32 bits.
    static bool decodeUInt32(std::size_t offset, const std::uint8_t* bytes, std::size_t end, std::uint32_t& value,
                             int& length);
    static bool decodeUInt64(std::size_t offset, const std::uint8_t* bytes, std::size_t end, std::uint64_t& value,
                             int& length);
    // The shorthands: the varint at offset 0 of `bytes` (`size` bytes), and that varint zigzag-decoded;
    // 0 for empty, truncated or over-long input.
    static std::uint32_t decodeUInt32(const std::uint8_t* bytes, std::size_t size);
    static std::int32_t decodeSInt32(const std::uint8_t* bytes, std::size_t size);
    static std::int32_t ZigZag32(std::uint32_t v) { return static_cast<std::int32_t>((v >> 1) ^ (~(v & 1) + 1)); }
    static std::int64_t ZigZag64(std::uint64_t v) { return static_cast<std::int64_t>((v >> 1) ^ (~(v & 1) + 1)); }
    static bool decodeFloat(std::size_t offset, const std::uint8_t* bytes, std::size_t end, float& value);
    static bool decodeDouble(std::size_t offset, const std::uint8_t* bytes, std::size_t end, double& value);
};

}  // namespace NetDriver
