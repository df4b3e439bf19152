#pragma once
// A logic position in integer thousandths of a world unit, with the conversions to and from world
// positions. Logic arithmetic stays in integers so every client computes the same battle.
#include "host/Math.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <string>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace Engine {

// The nearest int, halves to even as the default rounding mode rounds (what std::nearbyint gives, without
// its library call, which saves and restores the floating-point state on every use); NaN gives 0 and
// values out of range are clamped rather than left to an undefined conversion.
inline int RoundToInt(float value) {
    if (std::fabs(value) < 2147483648.0f) {
#if defined(__SSE2__)
        // The conversion rounds in the current mode.
        return _mm_cvtss_si32(_mm_set_ss(value));
#else
        // Below 2^23 adding 2^23 leaves no bits below the units, so the sum is rounded in the current
        // mode; from there on every float is a whole number.
        constexpr float kWhole = 8388608.0f;
        if (std::fabs(value) >= kWhole) return static_cast<int>(value);
        const float shift = std::copysign(kWhole, value);
        return static_cast<int>((value + shift) - shift);
#endif
    }
    if (std::isnan(value)) return 0;
    return value > 0 ? INT_MAX : INT_MIN;
}

struct FVector2 {
    static constexpr float SCALE_NUM = 0.001f;  // world units per logic unit

    int x = 0;
    int y = 0;
    Host::Vector3 offsetPos;  // render offset added by ToVector3 (z unused)
    float scale = 1.0f;       // render scale applied by ToVector3

    FVector2() = default;
    FVector2(int x_, int y_) : x(x_), y(y_) {}
    FVector2(int x_, int y_, const Host::Vector3& offset, float scale_)
        : x(x_), y(y_), offsetPos(offset), scale(scale_) {}
    // From a world position's first two coordinates, each rounded to two decimals first.
    explicit FVector2(const Host::Vector3& worldPosition);

    int magnitude() const;
    static int Distance(const FVector2& a, const FVector2& b);
    Host::Vector3 ToVector3() const;
    std::string ToString() const;

    // Position equality: x and y only, whatever the offsets and scales.
    bool Equals(const FVector2& other) const { return x == other.x && y == other.y; }
    friend bool operator==(const FVector2& a, const FVector2& b) { return a.Equals(b); }
    friend bool operator!=(const FVector2& a, const FVector2& b) { return !a.Equals(b); }
    // Whole-value equality and hash, over all four members.
    bool EqualsAll(const FVector2& other) const;
    int GetHashCode() const;

    friend FVector2 operator+(const FVector2& a, const FVector2& b);
    friend FVector2 operator-(const FVector2& a, const FVector2& b);
};

}  // namespace Engine
