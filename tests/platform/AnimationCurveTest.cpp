#include "host/AnimationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Host::AnimationCurve;
using Host::Keyframe;

TEST(AnimationCurveTest, HermiteSegmentsWithSlopes) {
    // 0 -> 1 over one second, flat at both ends: the smoothstep 3s^2 - 2s^3.
    const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
    struct Case {
        float time, expected;
    } easeCases[] = {{0, 0}, {0.25f, 0.15625f}, {0.5f, 0.5f}, {0.75f, 0.84375f}, {1, 1}};
    for (const Case& c : easeCases) EXPECT_NEAR(ease.Evaluate(c.time), c.expected, 1e-5f) << c.time;

    // Slopes scale with the segment's length: over 2 seconds from 1 to 5 with slope 2 at both
    // keys the segment is the straight line 1 + 2t.
    const AnimationCurve line({Keyframe{0, 1, 0, 2}, Keyframe{2, 5, 2, 0}});
    EXPECT_NEAR(line.Evaluate(0.5f), 2.0f, 1e-5f);
    EXPECT_NEAR(line.Evaluate(1.5f), 4.0f, 1e-5f);
    const AnimationCurve linear = AnimationCurve::Linear(1, 10, 3, 20);
    EXPECT_NEAR(linear.Evaluate(2.5f), 17.5f, 1e-4f);

    // An overshooting slope bulges past the end value.
    const AnimationCurve bulge({Keyframe{0, 0, 0, 4}, Keyframe{1, 1, 0, 0}});
    EXPECT_NEAR(bulge.Evaluate(0.25f), 0.71875f, 1e-5f);  // 0.15625 + 4 * 0.140625
}

TEST(AnimationCurveTest, EndsClampStepsAndEmptyCurves) {
    const AnimationCurve curve({Keyframe{1, 3, 0, 0}, Keyframe{2, 7, 0, 0}});
    EXPECT_EQ(curve.Evaluate(-5), 3);
    EXPECT_EQ(curve.Evaluate(9), 7);
    EXPECT_EQ(curve.Evaluate(std::nanf("")), 3);
    EXPECT_EQ(AnimationCurve().Evaluate(1), 0);
    EXPECT_EQ(AnimationCurve({Keyframe{4, 2, 0, 0}}).Evaluate(0), 2);
    const float inf = std::numeric_limits<float>::infinity();
    const AnimationCurve step({Keyframe{0, 1, 0, inf}, Keyframe{1, 2, 0, 0}});
    EXPECT_EQ(step.Evaluate(0.99f), 1);
    EXPECT_EQ(step.Evaluate(1), 2);
}

TEST(AnimationCurveTest, KeysStayInTimeOrderAndTimesAreUnique) {
    AnimationCurve curve;
    EXPECT_EQ(curve.AddKey(2, 20), 0);
    EXPECT_EQ(curve.AddKey(1, 10), 0);
    EXPECT_EQ(curve.AddKey(3, 30), 2);
    EXPECT_EQ(curve.AddKey(2, 99), -1);  // a key already sits at 2
    ASSERT_EQ(curve.length(), 3);
    EXPECT_EQ(curve.keys()[1], (Keyframe{2, 20, 0, 0}));
    EXPECT_EQ(curve.Evaluate(2), 20);
}

}  // namespace
