#include "util/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8Test, ReplacesEachMaximalInvalidSubpart) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string in;
        std::string out;  // empty: unchanged
    } cases[] = {
        {"plain", ""},
        {"\xE5\x90\x8D \xF0\x9F\x98\x80 \xEF\xBF\xBD", ""},  // valid, a real U+FFFD included
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xF0\x9F\x98", r},                  // cut short: one subpart
        {"\xED\xA0\x80", r + r + r},          // a surrogate: no valid prefix
        {"\xC0\xAF", r + r},                  // over-long
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\xE5\x90"
         "x\xE5\x90\x8D",
         r + "x\xE5\x90\x8D"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        EXPECT_EQ(Util::ReplaceInvalidUtf8(text), !c.out.empty()) << c.in;
        EXPECT_EQ(text, c.out.empty() ? c.in : c.out) << c.in;
    }
}

}  // namespace
