/*
 * Checks names that are reduced to a 32-bit hash, with the text kept in a table shared by the
 * whole process. Equality, map keys and text lookup all go through the hash, so two texts with the
 * same hash are one name, and hash 0 is the empty name. Init has to run before names are made,
 * since it enters the empty text under 0; the fixture does this for each test. One test leaves the
 * fixture out to see what Init does to an entry made before it.
 */
#include "util/FName.h"

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

class FNameTest : public ::testing::Test {
protected:
    // The game instance runs Init before any manager makes names.
    void SetUp() override { Util::FName::Init(); }
};

}  // namespace

TEST_F(FNameTest, HashOfTextAsUtf16Units) {
    struct Case {
        std::string text;
        std::int32_t hash;
        const char* what;
    };
    // Expected values are fixed numbers, so a change to the hash shows up here at once. Malformed
    // input is hashed as U+FFFD: a stray byte and a truncated sequence both give 372001873, the
    // hash of that one unit. Some literals are split in two because a following "a" or "b" would
    // be read as part of the hex escape. The text with a zero inside needs its explicit length, or
    // it would end before reaching the hash.
    const std::vector<Case> cases = {
        {"abc", 1099313834, "ascii"},
        {"a", 372029373, "one unit: h2 stays at its seed"},
        {"ab", 1093630535, "one unit per half"},
        {"\xC3\xA9\xE4\xB8\xAD", 2122500596, "two- and three-byte sequences, one unit each"},
        {"\xF0\x9F\x98\x80", 1126268081, "above U+FFFF: a surrogate pair"},
        {"\xF0\x9F\x98\x80x", 1131360249, "the pair takes two positions"},
        {"\xF4\x8F\xBF\xBF", -1851440676, "U+10FFFF"},
        {std::string("a\0b", 3), 372029373, "stops at a zero unit"},
        {"a\xFF"
         "b",
         -975271202, "invalid byte as U+FFFD"},
        {"\x80", 372001873, "stray continuation byte"},
        {"\xE4\xB8", 372001873, "truncated sequence: one U+FFFD"},
        {"\xF0\x9F\x98", 372001873, "truncated four-byte sequence: one U+FFFD"},
        {"\xE4\xB8"
         "a",
         690318508, "truncated sequence then ascii"},
        {"\xF0\x9F\x98\x80\x80", 1131409022, "pair then stray continuation"},
        {"\xC0\x80", -980982000, "overlong zero: two U+FFFD, not a zero unit"},
        {"\xED\xA0\x80", -976189603, "encoded surrogate: three U+FFFD"},
        {"\xF4\x90\x80\x80", -1431563074, "above U+10FFFF: four U+FFFD"},
    };
    for (const Case& c : cases) {
        // The static function and the constructor are separate ways in and have to agree.
        EXPECT_EQ(Util::FName::HashOf(c.text), c.hash) << c.what;
        EXPECT_EQ(Util::FName(c.text).GetHashCode(), c.hash) << c.what;
    }
}

TEST_F(FNameTest, EmptyAndNullTextsAreTheEmptyName) {
    // A typed null, so that the constructor taking a C string is chosen and tested with it.
    const char* null = nullptr;
    for (const Util::FName& name : {Util::FName(""), Util::FName(null), Util::FName(std::string()), Util::FName()}) {
        EXPECT_TRUE(name.IsEmpty());
        EXPECT_EQ(name.GetHashCode(), 0);
        EXPECT_EQ(name, Util::FName::Empty);
        EXPECT_EQ(name.ToString(), "");
    }
    EXPECT_TRUE(Util::FName::Empty.IsEmpty());
    EXPECT_EQ(Util::FName::GetName(0), "");
}

TEST_F(FNameTest, SameTextGivesEqualNamesAndTheTextBack) {
    const Util::FName a("dummy_head");
    // Put together at run time, so equality cannot come from both names pointing at the same
    // literal.
    const Util::FName b(std::string("dummy_") + "head");
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    EXPECT_FALSE(a.IsEmpty());
    EXPECT_EQ(a.ToString(), "dummy_head");
    EXPECT_EQ(Util::FName::GetName(a.GetHashCode()), "dummy_head");
    EXPECT_FALSE(a == Util::FName("dummy_Head"));  // case matters

    const Util::FName converted = std::string("dummy_head");  // implicit conversion
    EXPECT_EQ(converted, a);
}

TEST_F(FNameTest, CollidingTextsAreOneNameWithTheFirstText) {
    // "Bxcy" and "MxLy" have the same hash.
    const Util::FName first("Bxcy");
    const Util::FName second("MxLy");
    EXPECT_EQ(first.GetHashCode(), second.GetHashCode());
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.ToString(), "Bxcy");
    EXPECT_EQ(second.ToString(), "Bxcy");
    EXPECT_EQ(Util::FName("Bxcy").ToString(), "Bxcy");  // a later name never replaces the text
}

// Emptiness is decided by the hash, not by the length of the text. Such a name cannot give its
// text back, because the entry under 0 already belongs to the empty text.
TEST_F(FNameTest, NonEmptyTextHashingToZeroIsTheEmptyName) {
    // U+3000 U+2064 U+259E hashes to 0.
    const Util::FName name("\xE3\x80\x80\xE2\x81\xA4\xE2\x96\x9E");
    EXPECT_EQ(name.GetHashCode(), 0);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(name, Util::FName::Empty);
    EXPECT_EQ(name.ToString(), "");  // Init's empty text is kept
}

// A plain TEST, since the fixture's SetUp would call Init too early.
TEST(FNameInitTest, InitReplacesATextEnteredUnderZeroBeforeIt) {
    // Needs a table that Init has not touched yet: a fresh process (re-executed, not forked).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process and reports through its exit code, as the parent does
    // not see variables set there. It first confirms that the early text really was entered under
    // 0; without that, finding an empty text after Init would prove nothing.
    EXPECT_EXIT(
        {
            const Util::FName early("\xE3\x80\x80\xE2\x81\xA4\xE2\x96\x9E");  // hashes to 0
            const bool enteredFirst = Util::FName::GetName(0) == early.ToString() && !early.ToString().empty();
            Util::FName::Init();
            const bool replaced = Util::FName::GetName(0).empty() && early.ToString().empty();
            std::exit(enteredFirst && replaced ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(FNameTest, EqualsObjectIsFalseForOtherTypes) {
    const Util::FName name("abc");
    EXPECT_TRUE(name.Equals(std::any(Util::FName("abc"))));
    EXPECT_FALSE(name.Equals(std::any(Util::FName("abd"))));
    EXPECT_FALSE(name.Equals(std::any()));                          // null
    // 1099313834 is the hash of "abc" itself, so only the type check can make this false.
    EXPECT_FALSE(name.Equals(std::any(std::int32_t{1099313834})));  // same hash, other type
    EXPECT_FALSE(name.Equals(std::any(std::string("abc"))));
}

TEST_F(FNameTest, HashMapsKeyByTheHash) {
    std::unordered_map<Util::FName, int> map;
    map[Util::FName("Bxcy")] = 1;
    map[Util::FName("MxLy")] = 2;  // the same name
    map[Util::FName("abc")] = 3;
    // "MxLy" lands on the entry of "Bxcy" and overwrites its 1 with 2, leaving two keys for three
    // assignments.
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(Util::FName("Bxcy")), 2);
    // The standard hash is the name's own hash unchanged, not a second hash over it.
    EXPECT_EQ(std::hash<Util::FName>()(Util::FName("abc")), static_cast<std::size_t>(1099313834u));
}

TEST_F(FNameTest, UnknownHashHasTheEmptyText) {
    // No name produced this hash ("abc" has a different one), so there is no text to give.
    EXPECT_EQ(Util::FName::GetName(12345), "");
}
