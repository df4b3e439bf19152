// The shared constants that other code reads.
#include "engine/ConstDefine.h"

#include "host/Shader.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ConstDefineTest, ColoursAndAlphaPairs) {
    EXPECT_EQ(ConstDefine::white, (Host::Color32{255, 255, 255, 255}));
    // Black and gray are transparent bases of colour arithmetic.
    EXPECT_EQ(ConstDefine::black, (Host::Color32{0, 0, 0, 0}));
    EXPECT_EQ(ConstDefine::gray, (Host::Color32{125, 125, 125, 0}));
    EXPECT_EQ(ConstDefine::collision, (Host::Color32{255, 192, 0, 255}));
    EXPECT_EQ(ConstDefine::selectAlpha, (Host::Vector2{102.0f, 13.0f}));
    EXPECT_EQ(ConstDefine::collisionAlpha, (Host::Vector2{90.0f, 13.0f}));
    // The conversion divides each channel by 255, so 192 becomes about 0.753 and 255 becomes 1.
    const Host::Color asFloats = ConstDefine::collision;
    EXPECT_FLOAT_EQ(asFloats.g, 192.0f / 255.0f);
    EXPECT_FLOAT_EQ(asFloats.a, 1.0f);
}

TEST(ConstDefineTest, NumbersAndTexts) {
    EXPECT_EQ(ConstDefine::GRAVITY, 20);
    // Compared without a tolerance, so the constant must be exactly the float nearest to 0.01.
    EXPECT_EQ(ConstDefine::CONFIG_PLACE, 0.01f);
    EXPECT_EQ(ConstDefine::CONFIG_PLACE_TIME, 0.001f);
    EXPECT_EQ(ConstDefine::INVALID_MAP_INDEX, -1);
    EXPECT_EQ(ConstDefine::ResourcePath, "");
    EXPECT_EQ(ConstDefine::osDir, "android");
}

TEST(ConstDefineTest, ShaderIdsAreTheEnginesIdsOfTheirNames) {
    // The ids are compared with a new request for the same name and not with fixed numbers, since
    // only equal ids for equal names matter here.
    EXPECT_EQ(ConstDefine::TINT_COLOR_ID, Host::Shader::PropertyToID("_TintColor"));
    EXPECT_EQ(ConstDefine::COLOR_ID, Host::Shader::PropertyToID("_Color"));
    EXPECT_NE(ConstDefine::TINT_COLOR_ID, ConstDefine::COLOR_ID);
    const int other = Host::Shader::PropertyToID("_MainTex");
    EXPECT_NE(other, ConstDefine::TINT_COLOR_ID);
    EXPECT_NE(other, ConstDefine::COLOR_ID);
    EXPECT_EQ(Host::Shader::PropertyToID("_MainTex"), other);
    // Names are case-sensitive.
    EXPECT_NE(Host::Shader::PropertyToID("_color"), ConstDefine::COLOR_ID);
}

TEST(ConstDefineTest, RevertQuatIsHalfATurnAboutUp) {
    // A rotation stores the axis times the sine of half the angle in x, y, z and the cosine in w.
    // For 180 degrees about up that is (0, 1, 0, 0), with a small tolerance for float rounding.
    const Host::Quaternion q = ConstDefine::revertQuat;
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, 1.0f, 1e-6f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    EXPECT_NEAR(q.w, 0.0f, 1e-6f);
    // A quarter turn about a non-unit axis is normalised.
    const Host::Quaternion quarter = Host::Quaternion::AngleAxis(90.0f, {0.0f, 2.0f, 0.0f});
    // Sine and cosine of 45 degrees, about 0.7071. Left at length 2, the axis would make y about
    // 1.414.
    EXPECT_NEAR(quarter.y, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(quarter.w, std::sqrt(0.5f), 1e-6f);
}
