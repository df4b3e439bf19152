// The battle library's own frame and field reader, on frames written by the program's codecs and on
// damaged ones.
#include "halvex/FrameReader.h"

#include "common/HalvexLib.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Halvex::ReadFrame;

// The last value of a varint field (a repeated singular field keeps its last value); none when absent or
// the body is malformed.
std::optional<std::uint64_t> LastVarint(const std::uint8_t* body, std::size_t length, int field) {
    Halvex::ProtoFields fields(body, length);
    std::optional<std::uint64_t> found;
    while (fields.Next())
        if (fields.Field() == field && fields.Wire() == 0) found = fields.Value();
    if (fields.Failed()) return std::nullopt;
    return found;
}

TEST(FrameReaderTest, HeadsAreCheckedAgainstTheLength) {
    const auto tick = Testing::TickFrame(9);
    const auto view = ReadFrame(tick.data(), tick.size());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->msgId, 1006);
    EXPECT_EQ(view->bodyLength, 2u);
    EXPECT_EQ(LastVarint(view->body, view->bodyLength, 1), 9u);
    EXPECT_FALSE(ReadFrame(tick.data(), tick.size() - 1));
    EXPECT_FALSE(ReadFrame(tick.data(), 3));
    EXPECT_FALSE(ReadFrame(nullptr, 6));
    EXPECT_EQ(Halvex::PeekFrameId(tick.data(), tick.size() - 1), 1006);  // the id even when the length is off
    EXPECT_EQ(Halvex::PeekFrameId(tick.data(), 3), 0);
    std::vector<std::uint8_t> big(1029, 0);
    big[0] = 1029 & 0xFF;
    big[1] = 1029 >> 8;
    EXPECT_FALSE(ReadFrame(big.data(), big.size()));  // body over 1024 bytes
    const auto empty = Testing::MakeFrame(1009, {});
    ASSERT_TRUE(ReadFrame(empty.data(), empty.size()));
}

TEST(FrameReaderTest, FieldsOfABody) {
    struct Case {
        std::vector<std::uint8_t> body;
        int field;
        std::optional<std::uint64_t> value;
    };
    const Case cases[] = {
        {{0x08, 0x00, 0x10, 0x01, 0x18, 0x00, 0x20, 0x00}, 2, 1},       // 1004 Action 1
        {{0x08, 0x00, 0x10, 0x01, 0x10, 0x03}, 2, 3},                   // the last value wins
        {{0x08, 0x00}, 2, std::nullopt},                                // absent
        {{0x08, 0x96, 0x01}, 1, 150},                                   // two-byte varint
        {{0x12, 0x02, 0x41, 0x42, 0x10, 0x05}, 2, 5},                   // a string skipped
        {{0x0D, 1, 2, 3, 4, 0x10, 0x07}, 2, 7},                         // fixed32 skipped
        {{0x09, 1, 2, 3, 4, 5, 6, 7, 8, 0x10, 0x07}, 2, 7},             // fixed64 skipped
        {{0x10, 0x96}, 2, std::nullopt},                                // truncated varint
        {{0x12, 0x05, 0x41}, 2, std::nullopt},                          // length past the end
        {{0x10, 0x01, 0x0B}, 2, std::nullopt},                          // group wire type
        {{0x00, 0x01}, 2, std::nullopt},                                // field 0
        {{0x80, 0x80, 0x80, 0x80, 0x10, 0x01}, 1 << 29, std::nullopt},  // field 2^29, past protobuf's range
        {{0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, 2, std::nullopt},  // 11 bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(LastVarint(c.body.data(), c.body.size(), c.field), c.value) << testing::PrintToString(c.body);
}

}  // namespace
