/*
 * Reads varints, floats and doubles from a byte buffer. decodeUInt64 does the varint work, and the
 * 32-bit forms narrow its result. The bool forms set their outputs only on success.
 */
#include "net/codec/Decoder.h"

#include <cstring>

namespace NetDriver {

bool Decoder::decodeUInt64(std::size_t offset, const std::uint8_t* bytes, std::size_t end, std::uint64_t& value,
                           int& length) {
    std::uint64_t v = 0;
    for (int i = 0; i < 10; ++i) {
        if (offset + static_cast<std::size_t>(i) >= end) return false;
        const std::uint8_t b = bytes[offset + static_cast<std::size_t>(i)];
        if (i == 9 && b > 1) return false;  // more than 64 bits
        // Each byte adds seven bits, lowest group first: AC 02 gives 0x2C + (2 << 7) = 300, with
        // length 2.
        v |= static_cast<std::uint64_t>(b & 0x7Fu) << (7 * i);
        if ((b & 0x80u) == 0) {
            value = v;
            length = i + 1;
            return true;
        }
    }
    return false;
}

bool Decoder::decodeUInt32(std::size_t offset, const std::uint8_t* bytes, std::size_t end, std::uint32_t& value,
                           int& length) {
    std::uint64_t v = 0;
    int n = 0;
    // FF FF FF FF 0F is the largest value accepted. The length test also refuses small values
    // padded beyond five bytes, such as 80 80 80 80 80 00.
    if (!decodeUInt64(offset, bytes, end, v, n) || n > 5 || v > 0xFFFFFFFFull) return false;
    value = static_cast<std::uint32_t>(v);
    length = n;
    return true;
}

bool Decoder::decodeFloat(std::size_t offset, const std::uint8_t* bytes, std::size_t end, float& value) {
    // The offset is compared first because end - offset is unsigned and would wrap.
    if (offset > end || end - offset < 4) return false;
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(bytes[offset + static_cast<std::size_t>(i)]) << (8 * i);
    std::memcpy(&value, &bits, 4);
    return true;
}

bool Decoder::decodeDouble(std::size_t offset, const std::uint8_t* bytes, std::size_t end, double& value) {
    if (offset > end || end - offset < 8) return false;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(bytes[offset + static_cast<std::size_t>(i)]) << (8 * i);
    std::memcpy(&value, &bits, 8);
    return true;
}

std::uint32_t Decoder::decodeUInt32(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t value = 0;
    int length = 0;
    // Failure and an encoded zero look the same to the caller; bytes after the varint are ignored.
    return bytes && decodeUInt32(0, bytes, size, value, length) ? value : 0;
}

std::int32_t Decoder::decodeSInt32(const std::uint8_t* bytes, std::size_t size) {
    // Odd codes are negative: 3 becomes -2, and 4 becomes 2.
    return ZigZag32(decodeUInt32(bytes, size));
}

}  // namespace NetDriver
