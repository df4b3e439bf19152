/*
 * Feeds hand-written payload bytes to the message decoder and checks the JSON object or the
 * failure that comes back. The object tests go through Decode, which builds a decoder over the
 * shared schema table kTable for each call. The text test extends a copy of that table and runs
 * both decoding paths of one decoder over the same bytes. Since kTable is const and no decoder
 * outlives its test, the tests can run in any order.
 */
#include "net/codec/MsgDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using NetDriver::JsonObject;

// Top-level keys are routes, or shared types under the prefix "message ". A field is described
// under its name and listed again in "__tags", which leads from the tag number on the wire back to
// the name, so the two must agree. Sub is found inside route 7 and self through "message self".
// The empty "__messages" of self matters: nested types are looked up only from a schema that has
// the key, and without it "next" would be read as an empty object with no bytes of its own.
const JsonObject kTable = JsonObject::parse(R"({
  "7": {
    "a": {"option": "required", "type": "uInt32", "tag": 1},
    "s": {"option": "optional", "type": "string", "tag": 2},
    "r": {"option": "repeated", "type": "sInt32", "tag": 3},
    "f": {"option": "repeated", "type": "float", "tag": 4},
    "m": {"option": "optional", "type": "Sub", "tag": 5},
    "ghost": {"option": "optional", "type": "Ghost", "tag": 6},
    "names": {"option": "repeated", "type": "string", "tag": 7},
    "loose": {"type": "uInt32", "tag": 8},
    "u64": {"option": "optional", "type": "uInt64", "tag": 9},
    "__messages": {"Sub": {"x": {"option": "optional", "type": "double", "tag": 1}, "__tags": {"1": "x"}}},
    "__tags": {"1": "a", "2": "s", "3": "r", "4": "f", "5": "m", "6": "ghost", "7": "names", "8": "loose", "9": "u64"}
  },
  "self": {"next": {"option": "optional", "type": "self", "tag": 1}, "__tags": {"1": "next"},
           "__messages": {}},
  "message self": {"next": {"option": "optional", "type": "self", "tag": 1}, "__tags": {"1": "next"},
                   "__messages": {}}
})");

// A null error is allowed when a test needs the outcome alone. For an empty payload data() may be
// null, so the decoder has to go by the size of 0 and not read through the pointer.
std::optional<JsonObject> Decode(const Bytes& bytes, std::string* error = nullptr, const char* route = "7") {
    NetDriver::MsgDecoder decoder(kTable);
    return decoder.decode(route, bytes.data(), bytes.size(), error);
}

TEST(MsgDecoderTest, ValuesOfEveryType) {
    // A head is tag << 3 | wire type, so 0x25 is tag 4 with wire type 5. Varints carry seven bits
    // per byte, low group first: 0xC8 0x01 is 0x48 + (1 << 7) = 200. Repeated numbers share one
    // head followed by a count of elements, not bytes: f says 2 and takes 8 bytes. Repeated
    // strings have a head each, hence 0x3A twice. The sInt32 values are zigzag coded, 2 for 1 and
    // 1 for -1.
    const Bytes bytes = {0x08, 0xC8, 0x01,                                                   // a 200
                         0x12, 0x03, 0xE2, 0x82, 0xAC,                                       // s "€"
                         0x18, 0x02, 0x02, 0x01,                                             // r [1, -1]
                         0x25, 0x02, 0,    0,    0xC0, 0x3F, 0,    0,    0,    0x40,         // f [1.5, 2]
                         0x2A, 0x09, 0x09, 0,    0,    0,    0,    0,    0,    0xE0, 0x3F,   // m {x: 0.5}
                         0x3A, 0x01, 'p',  0x3A, 0x00,                                       // names ["p", ""]
                         0x48, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};  // u64 max
    std::string error;
    const auto msg = Decode(bytes, &error);
    ASSERT_TRUE(msg.has_value()) << error;
    // The u64 value is above the signed 64-bit maximum, so it matches only if it is kept unsigned
    // from end to end.
    EXPECT_EQ(*msg, JsonObject::parse(R"({"a": 200, "s": "€", "r": [1, -1], "f": [1.5, 2.0], "m": {"x": 0.5},
                                          "names": ["p", ""], "u64": 18446744073709551615})"));
}

TEST(MsgDecoderTest, TagOnlyNestedValueAndUnknownFields) {
    // "ghost" has a type found nowhere: an empty object, nothing read, the next byte is a head.
    std::string error;
    // 0x32 is tag 6 with wire type 2, which would normally be followed by a length. If one were
    // read here, 0x08 would be taken as 8 bytes and run past the end.
    auto msg = Decode({0x32, 0x08, 0x05}, &error);
    ASSERT_TRUE(msg.has_value()) << error;
    EXPECT_EQ(*msg, JsonObject::parse(R"({"ghost": {}, "a": 5})"));

    // Fields the schema does not know (no name, or an entry without option) are skipped by wire type.
    msg = Decode({0x50, 0x96, 0x01,                       // field 10, varint
                  0x59, 1,    2,    3,    4, 5, 6, 7, 8,  // field 11, 8 bytes
                  0x62, 0x02, 0xAA, 0xBB,                 // field 12, length-delimited
                  0x6D, 1,    2,    3,    4,              // field 13, 4 bytes
                  0x40, 0x07,                             // "loose": no option
                  0x08, 0x01},
                 &error);
    ASSERT_TRUE(msg.has_value()) << error;
    // The value of "a" comes last, so it is found only if each skip before it consumed exactly its
    // own bytes.
    EXPECT_EQ(*msg, JsonObject::parse(R"({"a": 1})"));
}

TEST(MsgDecoderTest, MalformedPayloadsFail) {
    // In the uInt32 row the fifth byte adds 0x10 << 28, which is bit 32 and one too many. The
    // nested row with length 2 has enough bytes left in the whole payload for its double, but not
    // inside the nested message, so the inner limit must be the one that counts. 0x53 is tag 10
    // with wire type 3, whose size cannot be told, so it cannot be skipped.
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"truncated head", {0x80}},
        {"head wider than 32 bits", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
        {"uInt32 wider than 32 bits", {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x10}},
        {"string past the end", {0x12, 0x05, 'a'}},
        {"float past the end", {0x25, 0x01, 0x00, 0x00}},
        {"repeated count past the end", {0x18, 0x7F, 0x02}},
        {"nested past the end", {0x2A, 0x09, 0x09, 0x00}},
        {"nested field past its length", {0x2A, 0x02, 0x09, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"single field twice", {0x08, 0x01, 0x08, 0x02}},
        {"unknown field past the end", {0x62, 0x05, 0x00}},
        {"unknown wire type", {0x53, 0x00}},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Decode(c.bytes, &error).has_value()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    EXPECT_FALSE(Decode({}, nullptr, "8").has_value());  // no schema for the route
    // Route 7 marks "a" as required, yet an empty payload decodes to an empty object: decoding
    // does not insist on required fields.
    EXPECT_EQ(*Decode({}), JsonObject::object());
}

TEST(MsgDecoderTest, NestingOfASelfReferentialSchemaIsCapped) {
    // 1000 levels of {"next": ...}, each a tag and the byte count of the rest.
    Bytes deep;
    // Built from the inside out: each pass wraps the bytes so far in one more "next", because a
    // level's length is known only once its content is complete.
    for (int i = 0; i < 1000; ++i) {
        Bytes level{0x0A};
        std::uint32_t n = static_cast<std::uint32_t>(deep.size());
        // The do loop writes one byte even for length 0, which the innermost level needs. A length
        // of 128 gives 0x80 and then 0x01.
        do {
            level.push_back(static_cast<std::uint8_t>((n & 0x7F) | (n >= 0x80 ? 0x80 : 0)));
            n >>= 7;
        } while (n);
        level.insert(level.end(), deep.begin(), deep.end());
        deep.swap(level);
    }
    std::string error;
    EXPECT_FALSE(Decode(deep, &error, "self").has_value());
    // A wrongly built payload would fail too, so the reason is compared to show that the depth
    // limit ended the decode.
    EXPECT_EQ(error, "message nested too deep");
    const auto shallow = Decode({0x0A, 0x02, 0x0A, 0x00}, &error, "self");
    ASSERT_TRUE(shallow.has_value()) << error;
    EXPECT_EQ(*shallow, JsonObject::parse(R"({"next": {"next": {}}})"));
}

// The text decode writes exactly what the object's compact dump writes, and fails where decode fails
// with the same reason; cases where it hands over to the object path are in the table too.
TEST(MsgDecoderTest, TextDecodeWritesTheObjectsCompactDump) {
    // Lays out a float's bit pattern low byte first, as on the wire: 0x3DCCCCCD becomes CD CC CC
    // 3D. Working from bits gives exact control over NaN, negative zero and the smallest value.
    const auto f32 = [](std::uint32_t bits) {
        return Bytes{static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                     static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    };
    const auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    JsonObject table = kTable;
    // A field name the dump must escape, and a message too wide for the text path's field mask.
    table["7"]["we\"ird\u00e9"] = {{"option", "optional"}, {"type", "uInt32"}, {"tag", 10}};
    // The tag entry is needed as well as the field itself, so that head 0x50, tag 10 with wire
    // type 0, leads to this name.
    table["7"]["__tags"]["10"] = "we\"ird\u00e9";
    JsonObject wide = {{"__tags", JsonObject::object()}};
    // Tags from 16 up need a two-byte head. In the 70-field row 0xA8 0x04 is 0x28 + (4 << 7) = 552
    // = 69 << 3, so that row sets f1 to 1 and f69 to 2.
    for (int i = 1; i <= 70; ++i) {
        wide["f" + std::to_string(i)] = {{"option", "optional"}, {"type", "uInt32"}, {"tag", i}};
        wide["__tags"][std::to_string(i)] = "f" + std::to_string(i);
    }
    table["wide"] = wide;
    const NetDriver::MsgDecoder decoder(table);

    // Rows carry no expected result, as the object path supplies it; a new row needs only bytes,
    // and a route if it is not "7". In the split list rows another field stands between two parts
    // of one list, while an object holds each key once, so the text cannot simply follow the order
    // on the wire.
    struct Case {
        const char* what;
        Bytes bytes;
        const char* route = "7";
    } cases[] = {
        {"every type", {0x08, 0xC8, 0x01, 0x12, 0x03, 0xE2, 0x82, 0xAC, 0x18, 0x02, 0x02, 0x01, 0x2A,
                        0x09, 0x09, 0,    0,    0,    0,    0,    0,    0xE0, 0x3F, 0x3A, 0x01, 'p',
                        0x3A, 0x00, 0x48, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"floats: 0.1, -0, NaN, inf, the smallest and largest", cat({{0x25, 0x06},
                                                                     f32(0x3DCCCCCD),
                                                                     f32(0x80000000),
                                                                     f32(0x7FC00000),
                                                                     f32(0xFF800000),
                                                                     f32(0x00000001),
                                                                     f32(0x7F7FFFFF)})},
        {"doubles: 1e300 and a whole number",
         {0x2A, 0x12, 0x09, 0x9C, 0x75, 0x88, 0x3C, 0xE4, 0x37, 0x7E, 0x7E, 0x09, 0, 0, 0, 0, 0, 0, 0x59, 0x40}},
        {"escapes and controls", {0x12, 0x0A, '"', '\\', '\b', '\f', '\n', '\r', '\t', 0x01, 0x1F, 0x7F}},
        {"unicode of every length", {0x12, 0x0A, 'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}},
        {"overlong form", {0x12, 0x02, 0xC0, 0xAF}},
        {"surrogate", {0x12, 0x03, 0xED, 0xA0, 0x80}},
        {"cut sequence", {0x12, 0x03, 'a', 0xE2, 0x82}},
        {"above U+10FFFF", {0x12, 0x04, 0xF4, 0x90, 0x80, 0x80}},
        {"stray continuation byte", {0x12, 0x02, 0x80, 'x'}},
        {"one list in two packed blocks", {0x18, 0x01, 0x02, 0x18, 0x02, 0x04, 0x06}},
        {"an empty packed list", {0x18, 0x00, 0x08, 0x01}},
        {"a list split by another field", {0x3A, 0x01, 'p', 0x08, 0x01, 0x3A, 0x01, 'q'}},
        {"a packed list split by another field", {0x18, 0x01, 0x02, 0x08, 0x01, 0x18, 0x01, 0x04}},
        {"ghost, unknown and optionless fields",
         {0x32, 0x50, 0x96, 0x01, 0x62, 0x02, 0xAA, 0xBB, 0x40, 0x07, 0x08, 0x05}},
        {"an escaped field name", {0x50, 0x07}},
        {"a message of 70 fields", {0x08, 0x01, 0xA8, 0x04, 0x02}, "wide"},
        {"nested", {0x0A, 0x02, 0x0A, 0x00}, "self"},
        {"empty", {}},
        {"truncated head", {0x80}},
        {"string past the end", {0x12, 0x05, 'a'}},
        {"repeated count past the end", {0x18, 0x7F, 0x02}},
        {"nested field past its length", {0x2A, 0x02, 0x09, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"single field twice", {0x08, 0x01, 0x08, 0x02}},
        {"unknown wire type", {0x53, 0x00}},
        {"no schema", {}, "8"},
    };
    for (const auto& c : cases) {
        // The text starts filled so that the checks below also show that decodeText replaces old
        // content on success and clears it on failure.
        std::string treeError, textError, text = "left over";
        const auto msg = decoder.decode(c.route, c.bytes.data(), c.bytes.size(), &treeError);
        const bool ok = decoder.decodeText(c.route, c.bytes.data(), c.bytes.size(), text, &textError);
        ASSERT_EQ(ok, msg.has_value()) << c.what;
        if (ok) {
            // The arguments ask for no indentation and for non-ASCII characters left as they are.
            // The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler
            // would throw.
            EXPECT_EQ(text, msg->dump(-1, ' ', false, JsonObject::error_handler_t::replace)) << c.what;
        } else {
            EXPECT_EQ(textError, treeError) << c.what;
            EXPECT_TRUE(text.empty()) << c.what;
        }
    }
}

}  // namespace
