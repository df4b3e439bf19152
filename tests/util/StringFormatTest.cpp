/*
 * Checks the text that Util::Format builds from indexed items, covering escapes, alignment, enums,
 * null strings and numeric format codes. EnumName supplies the name for the enum case, and the
 * number cases are formatted into a table before one loop compares them.
 */
#include "util/StringFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {
enum class Color { Red, Green };
const char* EnumName(Color c) { return c == Color::Red ? "Red" : "Green"; }
}  // namespace

TEST(StringFormatTest, CompositeItems) {
    EXPECT_EQ(Util::Format("{0}-{1}-{0}", 1, "x"), "1-x-1");
    // A doubled brace stands for one literal brace, so the outer pairs become { and } around the
    // item {0}.
    EXPECT_EQ(Util::Format("{{{0}}}", 5), "{5}");
    EXPECT_EQ(Util::Format("{0} {1}", true, false), "True False");
    EXPECT_EQ(Util::Format("{0}", Color::Green), "Green");
    EXPECT_EQ(Util::Format("{0:D}", Color::Green), "1");
    // A positive width pads on the left and a negative one on the right, both to 4 characters
    // here.
    EXPECT_EQ(Util::Format("[{0,4}][{0,-4}]", 7), "[   7][7   ]");
    EXPECT_EQ(Util::Format("{2}", 1), "{2}");  // names no argument: kept as written
    EXPECT_EQ(Util::Format("no items"), "no items");
    EXPECT_EQ(Util::Format("{0}", std::string("s")), "s");
    const char* nothing = nullptr;
    EXPECT_EQ(Util::Format("<{0}>", nothing), "<>");
}

TEST(StringFormatTest, NumberFormats) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {Util::Format("{0:00}", 1), "01"},
        {Util::Format("{0:00}", 123), "123"},
        {Util::Format("{0:D3}", -5), "-005"},
        {Util::Format("{0:X4}", 255), "00FF"},
        {Util::Format("{0:x}", 255u), "ff"},
        {Util::Format("{0:F2}", 3.14159), "3.14"},
        {Util::Format("{0:N0}", 1234567), "1,234,567"},
        {Util::Format("{0:0.00}", 2.5), "2.50"},
        {Util::Format("{0:0.##}", 2.5), "2.5"},
        {Util::Format("{0}", 0.1f), "0.1"},
        {Util::Format("{0}", 0.1), "0.1"},
        {Util::Format("{0}", 1e20), "1E+20"},
        {Util::Format("{0}", INT64_MIN), "-9223372036854775808"},
        {Util::Format("{0}", 2.0), "2"},
    };
    // EXPECT_EQ lets the loop go on, so one run reports each failing row.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}
