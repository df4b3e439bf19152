/*
 * Holds the two varint shorthands to one table: the same bytes give an unsigned value and its
 * zigzag reading (300 is 150, 1 is -1), and input that is empty, cut short or too long gives 0 for
 * both.
 */
#include "net/codec/Decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using NetDriver::Decoder;

TEST(DecoderTest, ShorthandsReadTheVarintAtTheStart) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint32_t unsignedValue;
        std::int32_t signedValue;
    } cases[] = {
        {{0x00}, 0, 0},
        {{0x01}, 1, -1},
        {{0x02}, 2, 1},
        {{0xAC, 0x02}, 300, 150},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFFu, INT32_MIN},
        {{0x96, 0x01, 0x7F}, 150, 75},                 // bytes after the varint are not read
        {{}, 0, 0},                                    // empty
        {{0x80}, 0, 0},                                // truncated
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 0, 0},  // longer than 32 bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Decoder::decodeUInt32(c.bytes.data(), c.bytes.size()), c.unsignedValue);
        EXPECT_EQ(Decoder::decodeSInt32(c.bytes.data(), c.bytes.size()), c.signedValue);
    }
    // A null pointer gives 0 even when the length claims four bytes.
    EXPECT_EQ(Decoder::decodeUInt32(nullptr, 4), 0u);
}
