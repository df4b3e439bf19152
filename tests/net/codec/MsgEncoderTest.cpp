#include "net/codec/MsgEncoder.h"

#include "net/codec/MsgDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using NetDriver::JsonObject;

const JsonObject kTable = JsonObject::parse(R"({
  "1001": {
    "code": {"option": "required", "type": "uInt32", "tag": 1},
    "msg": {"option": "optional", "type": "string", "tag": 2},
    "list": {"option": "repeated", "type": "int32", "tag": 3},
    "fl": {"option": "repeated", "type": "float", "tag": 4},
    "sub": {"option": "optional", "type": "Sub", "tag": 5},
    "big": {"option": "optional", "type": "uInt64", "tag": 6},
    "neg": {"option": "optional", "type": "sInt64", "tag": 7},
    "d": {"option": "optional", "type": "double", "tag": 8},
    "subs": {"option": "repeated", "type": "Sub", "tag": 9},
    "shared": {"option": "optional", "type": "Shared", "tag": 10},
    "ghost": {"option": "optional", "type": "Ghost", "tag": 11},
    "n": {"option": "optional", "type": "sInt32", "tag": 12},
    "__messages": {"Sub": {"x": {"option": "required", "type": "sInt32", "tag": 1},
                           "__messages": {}, "__tags": {"1": "x"}}},
    "__tags": {"1": "code", "2": "msg", "3": "list", "4": "fl", "5": "sub", "6": "big", "7": "neg",
               "8": "d", "9": "subs", "10": "shared", "11": "ghost", "12": "n"}
  },
  "message Shared": {"s": {"option": "required", "type": "string", "tag": 1}, "__tags": {"1": "s"}}
})");

Bytes Encode(const JsonObject& msg, std::string* error = nullptr) {
    NetDriver::MsgEncoder encoder(kTable);
    auto out = encoder.encode("1001", msg, error);
    return out ? *out : Bytes{0xDE, 0xAD};
}

TEST(MsgEncoderTest, ByteExamples) {
    struct Case {
        const char* msg;
        Bytes bytes;
    } cases[] = {
        {R"({"code": 200, "msg": "ok"})", {0x08, 0xC8, 0x01, 0x12, 0x02, 0x6F, 0x6B}},
        {R"({"code": 0, "list": [1, -1]})", {0x08, 0x00, 0x18, 0x02, 0x02, 0x01}},
        // A repeated float: one tag, the count 2, then 8 bytes.
        {R"({"code": 1, "fl": [1.5, 2]})", {0x08, 0x01, 0x25, 0x02, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0x40}},
        // The message's own key order decides the field order.
        {R"({"msg": "", "code": 300})", {0x12, 0x00, 0x08, 0xAC, 0x02}},
        {R"({"code": 1, "sub": {"x": -3}})", {0x08, 0x01, 0x2A, 0x02, 0x08, 0x05}},
        {R"({"code": 1, "subs": [{"x": 1}, {"x": 2}]})", {0x08, 0x01, 0x4A, 0x02, 0x08, 0x02, 0x4A, 0x02, 0x08, 0x04}},
        {R"({"code": 1, "shared": {"s": "a"}})", {0x08, 0x01, 0x52, 0x03, 0x0A, 0x01, 0x61}},
        // A nested type found nowhere writes its tag alone.
        {R"({"code": 1, "ghost": {"y": 1}, "n": -1})", {0x08, 0x01, 0x5A, 0x60, 0x01}},
        // Keys the schema does not list are left out; an empty list writes nothing.
        {R"({"code": 1, "extra": 5, "list": []})", {0x08, 0x01}},
        // 64-bit types as varints (zigzag for sInt64) under a varint tag.
        {R"({"code": 1, "big": 18446744073709551615, "neg": -2})",
         {0x08, 0x01, 0x30, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x38, 0x03}},
        {R"({"code": "7", "d": 0.5, "n": 2147483647})",
         {0x08, 0x07, 0x41, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F, 0x60, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(Encode(JsonObject::parse(c.msg), &error), c.bytes) << c.msg << " " << error;
    }
    // A nested message of 200 bytes: its two-byte count comes before it, and the field after it follows.
    const std::string text(197, 'a');
    const Bytes nested = Encode(JsonObject{{"shared", {{"s", text}}}, {"code", 1}});
    ASSERT_EQ(nested.size(), 3u + 200u + 2u);
    EXPECT_EQ(Bytes(nested.begin(), nested.begin() + 6), (Bytes{0x52, 0xC8, 0x01, 0x0A, 0xC5, 0x01}));
    EXPECT_EQ(Bytes(nested.end() - 2, nested.end()), (Bytes{0x08, 0x01}));
}

TEST(MsgEncoderTest, RefusedMessages) {
    struct Case {
        const char* msg;
        const char* why;
    } cases[] = {
        {R"({"msg": "no code"})", "required field code missing"},
        {R"({"code": 1, "subs": [{"x": 1}, {}]})", "required field x missing"},
        {R"({"code": -1})", "code: not a uInt32"},
        {R"({"code": 4294967296})", "code: not a uInt32"},
        {R"({"code": "abc"})", "code: not a uInt32"},
        {R"({"code": null})", "code: not a uInt32"},
        {R"({"code": 1, "n": 2147483648})", "n: not a sInt32"},
        {R"({"code": 1, "fl": ["x"]})", "fl: not a float"},
        {R"({"code": 1, "d": "1e999"})", "d: not a double"},
        {R"({"code": 1, "sub": 5})", "sub: not an object"},
        {R"({"code": 1, "msg": {"a": 1}})", "msg: not a string"},
        {R"({"code": 1, "big": -1})", "big: not a uInt64"},
    };
    NetDriver::MsgEncoder encoder(kTable);
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(encoder.encode("1001", JsonObject::parse(c.msg), &error).has_value()) << c.msg;
        EXPECT_EQ(error, c.why) << c.msg;
    }
    EXPECT_FALSE(encoder.encode("1002", JsonObject::object()).has_value());  // no schema
    EXPECT_FALSE(encoder.encode("1001", JsonObject::array()).has_value());
    // A refused encode leaves an output buffer as it was.
    Bytes out{9};
    std::string error;
    EXPECT_FALSE(encoder.encode("1001", JsonObject::parse(R"({"code": 1, "n": "x"})"), out, &error));
    EXPECT_EQ(out, Bytes{9});
}

TEST(MsgEncoderTest, ConversionsOfLooseValues) {
    // Fractions round half to even; booleans count as 1 and 0; numeric texts convert.
    EXPECT_EQ(Encode(JsonObject::parse(R"({"code": 2.5})")), (Bytes{0x08, 0x02}));
    EXPECT_EQ(Encode(JsonObject::parse(R"({"code": 3.5})")), (Bytes{0x08, 0x04}));
    EXPECT_EQ(Encode(JsonObject::parse(R"({"code": true})")), (Bytes{0x08, 0x01}));
    EXPECT_EQ(Encode(JsonObject::parse(R"({"code": 1, "fl": ["0.5", 1e300]})")),
              (Bytes{0x08, 0x01, 0x25, 0x02, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x7F}));
    // The printed maximum 3.4028235e38 is the largest float,
    // as a number or a text and of either sign; just past the halfway point to 2^128 is infinity.
    EXPECT_EQ(Encode(JsonObject::parse(R"({"code": 1, "fl": [3.4028235e38, "-3.4028235e38", 3.4028236e38, 1e-50]})")),
              (Bytes{0x08, 0x01, 0x25, 0x04, 0xFF, 0xFF, 0x7F, 0x7F, 0xFF, 0xFF,
                     0x7F, 0xFF, 0x00, 0x00, 0x80, 0x7F, 0x00, 0x00, 0x00, 0x00}));
    // The number is a double first, then the nearest float: 1 + 2^-24 ties to 1.0, and a double
    // just short of the midpoint to 2^128 is the largest float.
    EXPECT_EQ(
        Encode(JsonObject::parse(R"({"code": 1, "fl": [1.0000000596046448, "1.0000000596046448", 3.40282356e38]})")),
        (Bytes{0x08, 0x01, 0x25, 0x03, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0xFF, 0xFF, 0x7F, 0x7F}));
    // A NaN or an infinity, as decoding a payload can give, is written as that float.
    const double inf = std::numeric_limits<double>::infinity();
    const JsonObject special = {{"code", 1}, {"fl", {std::numeric_limits<double>::quiet_NaN(), inf, -inf}}};
    EXPECT_EQ(Encode(special),
              (Bytes{0x08, 0x01, 0x25, 0x03, 0x00, 0x00, 0xC0, 0x7F, 0x00, 0x00, 0x80, 0x7F, 0x00, 0x00, 0x80, 0xFF}));
}

TEST(MsgEncoderTest, SelfReferentialSchemaIsCapped) {
    const JsonObject table = JsonObject::parse(R"({
      "1": {"next": {"option": "optional", "type": "Node", "tag": 1}, "__tags": {"1": "next"},
            "__messages": {}},
      "message Node": {"next": {"option": "optional", "type": "Node", "tag": 1}, "__tags": {"1": "next"},
                       "__messages": {}}
    })");
    NetDriver::MsgEncoder encoder(table);
    JsonObject shallow = JsonObject::object();
    JsonObject deep = JsonObject::object();
    for (int i = 0; i < 10; ++i) shallow = JsonObject{{"next", shallow}};
    for (int i = 0; i < 200; ++i) deep = JsonObject{{"next", deep}};
    const auto bytes = encoder.encode("1", shallow);
    ASSERT_TRUE(bytes.has_value());
    NetDriver::MsgDecoder decoder(table);
    const auto back = decoder.decode("1", bytes->data(), bytes->size());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, shallow);
    std::string error;
    EXPECT_FALSE(encoder.encode("1", deep, &error).has_value());
    EXPECT_EQ(error, "message nested too deep");
}

// A nested type is looked up only from a schema that has a "__messages" key (its own types, then
// the table's "message " types). A schema without the key writes the tag of a nested field alone,
// even when the table holds the type, and reads such a field as an empty object.
TEST(MsgEncoderTest, SchemaWithoutNestedTypesWritesTheTagAlone) {
    const JsonObject table = JsonObject::parse(R"({
      "1": {"shared": {"option": "optional", "type": "Shared", "tag": 1}, "n": {"option": "optional", "type": "uInt32", "tag": 2},
            "__tags": {"1": "shared", "2": "n"}},
      "2": {"shared": {"option": "optional", "type": "Shared", "tag": 1}, "n": {"option": "optional", "type": "uInt32", "tag": 2},
            "__tags": {"1": "shared", "2": "n"}, "__messages": {}},
      "message Shared": {"s": {"option": "required", "type": "string", "tag": 1}, "__tags": {"1": "s"}}
    })");
    const JsonObject msg = JsonObject::parse(R"({"shared": {"s": "a"}, "n": 7})");
    NetDriver::MsgEncoder encoder(table);
    NetDriver::MsgDecoder decoder(table);
    const auto alone = encoder.encode("1", msg);
    ASSERT_TRUE(alone.has_value());
    EXPECT_EQ(*alone, (Bytes{0x0A, 0x10, 0x07}));
    const auto read = decoder.decode("1", alone->data(), alone->size());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, JsonObject::parse(R"({"shared": {}, "n": 7})"));

    const auto nested = encoder.encode("2", msg);
    ASSERT_TRUE(nested.has_value());
    EXPECT_EQ(*nested, (Bytes{0x0A, 0x03, 0x0A, 0x01, 'a', 0x10, 0x07}));
    const auto back = decoder.decode("2", nested->data(), nested->size());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, msg);
}

}  // namespace
