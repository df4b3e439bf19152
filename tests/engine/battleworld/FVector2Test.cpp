// Logic positions in thousandths and their conversions to and from world positions.
#include "engine/battleworld/FVector2.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using Engine::FVector2;

// The rounding every logic conversion uses agrees with std::nearbyint, halves to even, in every rounding
// mode it may run in, near the edge of the floats that have a fraction and beyond; NaN gives 0 and values
// outside int clamp.
TEST(FVector2Test, RoundToIntIsNearbyintWithClampedEnds) {
    // The cases are picked where common shortcuts give a wrong result. 0.49999997f plus 0.5f
    // becomes 1 in float, so adding a half and truncating would give 1 instead of 0. Ties go to
    // the even neighbour: 1.5 and 2.5 both give 2. The literal 16777217.0f has no exact float and
    // is already 16777216 before the call. 2147483520 is the largest float below 2^31, so it is
    // the last positive value that must not clamp.
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        int rounded;
    } cases[] = {{0.5f, 0},
                 {1.5f, 2},
                 {2.5f, 2},
                 {-0.5f, 0},
                 {-1.5f, -2},
                 {-2.5f, -2},
                 {0.49999997f, 0},
                 {-0.49999997f, 0},
                 {8388607.5f, 8388608},
                 {-8388607.5f, -8388608},
                 {8388609.0f, 8388609},
                 {16777217.0f, 16777216},
                 {2147483520.0f, 2147483520},
                 {2147483648.0f, INT_MAX},
                 {-2147483648.0f, INT_MIN},
                 {inf, INT_MAX},
                 {-inf, INT_MIN},
                 {std::nanf(""), 0},
                 {-0.0f, 0},
                 {1e30f, INT_MAX}};
    for (const auto& c : cases) EXPECT_EQ(Engine::RoundToInt(c.value), c.rounded) << c.value;
    // Every 1021st float below 2^31 in either sign, in each rounding mode.
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        int wrong = 0;
        // The loop steps through raw bit patterns, not values, so small and large exponents are
        // sampled alike. 0x4F000000 is the pattern of 2^31; stopping below it keeps the cast of
        // the nearbyint result to int in range for both signs.
        for (std::uint32_t bits = 0; bits < 0x4F000000u; bits += 1021) {
            float value;
            std::memcpy(&value, &bits, sizeof value);
            // Each mismatch raises the count, but only the first four are printed, so a broken
            // mode does not flood the output.
            for (float v : {value, -value})
                if (Engine::RoundToInt(v) != static_cast<int>(std::nearbyint(v)) && ++wrong < 5) ADD_FAILURE() << v;
        }
        EXPECT_EQ(wrong, 0) << "rounding mode " << mode;
    }
    // The rounding mode belongs to the thread and would otherwise carry over into the tests that
    // run next.
    std::fesetround(FE_TONEAREST);
}

TEST(FVector2Test, FromWorldPositionRoundsToTwoDecimalsThenThousandths) {
    struct Case {
        float px, py;
        int x, y;
    };
    for (const Case& c : {Case{1.234f, -0.5f, 1230, -500}, Case{0.0f, 0.0f, 0, 0}, Case{2.004f, 10.999f, 2000, 11000},
                          Case{-3.456f, 7.891f, -3460, 7890}}) {
        const FVector2 v(Host::Vector3(c.px, c.py, 9.0f));
        EXPECT_EQ(v.x, c.x) << c.px;
        EXPECT_EQ(v.y, c.y) << c.py;
        EXPECT_EQ(v.scale, 1.0f);
    }
}

TEST(FVector2Test, ToVector3AppliesScaleAndOffset) {
    const Host::Vector3 w = FVector2(1230, -500).ToVector3();
    EXPECT_FLOAT_EQ(w.x, 1.23f);
    EXPECT_FLOAT_EQ(w.y, -0.5f);
    EXPECT_EQ(w.z, 0.0f);
    // Scale comes before offset: x is 1000 / 1000 * 2 + 0.5 = 2.5, while the other order would
    // give 3. The offset's z of 3 does not reach the result.
    const Host::Vector3 s = FVector2(1000, 2000, Host::Vector3(0.5f, -1.0f, 3.0f), 2.0f).ToVector3();
    EXPECT_FLOAT_EQ(s.x, 2.5f);
    EXPECT_FLOAT_EQ(s.y, 3.0f);
    EXPECT_EQ(s.z, 0.0f);
}

TEST(FVector2Test, MagnitudeAndDistanceAreIntegers) {
    EXPECT_EQ(FVector2(3000, 4000).magnitude(), 5000);
    EXPECT_EQ(FVector2(-3000, -4000).magnitude(), 5000);
    EXPECT_EQ(FVector2::Distance(FVector2(1000, 1000), FVector2(4000, 5000)), 5000);
    // Squares summed in 64 bits: no overflow for far positions.
    EXPECT_EQ(FVector2(2000000, 0).magnitude(), 2000000);
}

// Code that compares with == sees two entries at the same spot as equal even when they are drawn
// differently; EqualsAll is needed to notice a changed offset or scale, and the hash follows
// EqualsAll.
TEST(FVector2Test, PositionEqualityIgnoresOffsetAndScaleButWholeEqualityDoesNot) {
    const FVector2 a(1, 2, Host::Vector3(1.0f, 1.0f, 0.0f), 1.0f);
    const FVector2 b(1, 2, Host::Vector3(5.0f, 0.0f, 0.0f), 3.0f);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a.EqualsAll(b));
    const FVector2 c(1, 2, Host::Vector3(1.0f, 1.0f, 0.0f), 2.0f);
    EXPECT_FALSE(a.EqualsAll(c));
    EXPECT_TRUE(a.EqualsAll(FVector2(1, 2, Host::Vector3(1.0f, 1.0f, 0.0f), 1.0f)));
    EXPECT_EQ(a.GetHashCode(), FVector2(1, 2, Host::Vector3(1.0f, 1.0f, 0.0f), 1.0f).GetHashCode());
    EXPECT_NE(a.GetHashCode(), c.GetHashCode());
}

TEST(FVector2Test, ArithmeticAndTextForm) {
    // A sum carries neither operand's offset nor scale: the left side's 4 and (1, 1, 1) fall back
    // to 1 and zero.
    const FVector2 s = FVector2(1, 2, Host::Vector3(1.0f, 1.0f, 1.0f), 4.0f) + FVector2(10, 20);
    EXPECT_EQ(s.x, 11);
    EXPECT_EQ(s.y, 22);
    EXPECT_EQ(s.scale, 1.0f);
    EXPECT_EQ(s.offsetPos, Host::Vector3());
    const FVector2 d = FVector2(1, 2) - FVector2(10, 20);
    EXPECT_EQ(d.ToString(), "x:-9,y:-18");
    // 32-bit wrap-around, not undefined overflow.
    EXPECT_EQ((FVector2(2147483647, 0) + FVector2(1, 0)).x, -2147483647 - 1);
}
