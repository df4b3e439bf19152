/*
 * Plain values that are copied freely and own no memory, with the little arithmetic they need
 * defined inline. Equality compares member by member without a tolerance, so computed results that
 * differ by rounding are unequal. Vector3 supplies the lengths that both Angle and
 * Quaternion::AngleAxis build on, and those two treat degenerate vectors as a defined case instead
 * of dividing by zero. Colours exist as bytes and as floats, with a conversion from bytes to
 * floats only.
 */
#pragma once
// The engine's small value types: vectors, rotations and colours, with the engine's conventions
// (left-handed, y up, angles in degrees).
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Host {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    friend constexpr bool operator==(const Vector2&, const Vector2&) = default;
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    friend constexpr bool operator==(const Vector3&, const Vector3&) = default;

    static constexpr Vector3 zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 forward() { return {0.0f, 0.0f, 1.0f}; }

    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }

    static constexpr float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Cross(right(), up()) is (0, 0, 1), which is forward(); swapping the arguments flips the
    // sign.
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // The unsigned angle between the two vectors in degrees (0 to 180); 0 when either is (nearly) zero.
    static float Angle(const Vector3& from, const Vector3& to) {
        // The product is taken in double because it can leave float's range: two vectors of length
        // 1e10 have squared lengths of 1e20, whose product 1e40 would overflow a float.
        const double denominator =
            std::sqrt(static_cast<double>(from.sqrMagnitude()) * static_cast<double>(to.sqrMagnitude()));
        // The limit applies to the product of the two lengths, so two vectors of length 1e-8
        // (product 1e-16) give 0.
        if (denominator < 1e-15) return 0.0f;
        // Rounding can push the ratio slightly past 1 for parallel vectors, where acos would
        // return NaN.
        const double cosine = std::clamp(static_cast<double>(Dot(from, to)) / denominator, -1.0, 1.0);
        return static_cast<float>(std::acos(cosine) * (180.0 / 3.14159265358979323846));
    }
};

// For a rotation, x, y and z hold the unit axis times the sine of half the angle and w the cosine,
// so the default w = 1 means no rotation.
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    friend constexpr bool operator==(const Quaternion&, const Quaternion&) = default;

    static constexpr Quaternion identity() { return {}; }

    // The rotation of `angle` degrees about `axis` (normalised here; a zero axis gives the identity).
    static Quaternion AngleAxis(float angle, const Vector3& axis) {
        const float length = axis.magnitude();
        if (length < 1e-6f) return identity();
        // Converts degrees to radians and halves them in one factor: 90 becomes pi/4, so about
        // up() the result is roughly (0, 0.707, 0, 0.707).
        const double half = static_cast<double>(angle) * (3.14159265358979323846 / 360.0);
        // Dividing by the length here normalises the axis as it is scaled below.
        const float s = static_cast<float>(std::sin(half)) / length;
        return {axis.x * s, axis.y * s, axis.z * s, static_cast<float>(std::cos(half))};
    }
};

// A colour with float channels, 0 to 1.
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    // A default Color is fully transparent, whereas the constructor called with three channels
    // gives alpha 1.
    float a = 0.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

// A colour with 8 bits per channel.
struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    constexpr Color32() = default;
    constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_)
        : r(r_), g(g_), b(b_), a(a_) {}
    friend constexpr bool operator==(const Color32&, const Color32&) = default;

    // Implicit, so a Color32 can be assigned straight to a Color, as ParseHtmlColor does; 255 maps
    // to exactly 1 and 128 to about 0.502.
    constexpr operator Color() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

}  // namespace Host
