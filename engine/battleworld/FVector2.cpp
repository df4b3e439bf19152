/*
 * Converts between float world positions and integer logic positions, and does the vector
 * arithmetic, lengths, equality and hashing on them. Offset and scale matter only to ToVector3,
 * EqualsAll and GetHashCode.
 */
#include "engine/battleworld/FVector2.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Engine {
namespace {

float RoundToTwoDecimals(float value) {
    if (!std::isfinite(value)) return value;
    // The longest finite float needs 43 characters in this format, so 64 hold it with the
    // terminator.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return std::strtof(text, nullptr);
}

std::uint32_t Bits(float f) {
    std::uint32_t u;
    static_assert(sizeof u == sizeof f);
    __builtin_memcpy(&u, &f, sizeof u);
    return u;
}

}  // namespace

// Rounding to hundredths first makes in-range results multiples of ten: 1.237 becomes 1.24, then
// 1240. The final RoundToInt absorbs the error of the float division.
FVector2::FVector2(const Host::Vector3& worldPosition)
    : x(RoundToInt(RoundToTwoDecimals(worldPosition.x) / SCALE_NUM)),
      y(RoundToInt(RoundToTwoDecimals(worldPosition.y) / SCALE_NUM)) {}

int FVector2::magnitude() const {
    // Squares are summed in 64 bits because 50000 squared already exceeds an int.
    const std::int64_t sum = static_cast<std::int64_t>(x) * x + static_cast<std::int64_t>(y) * y;
    return RoundToInt(std::sqrt(static_cast<float>(sum)));
}

int FVector2::Distance(const FVector2& a, const FVector2& b) { return (a - b).magnitude(); }

Host::Vector3 FVector2::ToVector3() const {
    // Scale multiplies the position but not the offset: x 1500, scale 2 and offset 0.5 give 3.5.
    const float wx = SCALE_NUM * static_cast<float>(x) * scale + offsetPos.x;
    const float wy = offsetPos.y + scale * (SCALE_NUM * static_cast<float>(y));
    return Host::Vector3(wx, wy, 0.0f);
}

std::string FVector2::ToString() const { return "x:" + std::to_string(x) + ",y:" + std::to_string(y); }

bool FVector2::EqualsAll(const FVector2& other) const {
    return x == other.x && y == other.y && offsetPos == other.offsetPos && scale == other.scale;
}

int FVector2::GetHashCode() const {
    std::uint32_t h = static_cast<std::uint32_t>(x);
    h = h * 31u + static_cast<std::uint32_t>(y);
    h = h * 31u + Bits(offsetPos.x);
    h = h * 31u + Bits(offsetPos.y);
    h = h * 31u + Bits(offsetPos.z);
    h = h * 31u + Bits(scale);
    return static_cast<int>(h);
}

// 32-bit wrap-around, made explicit.
FVector2 operator+(const FVector2& a, const FVector2& b) {
    // Adding as unsigned avoids undefined signed overflow. The result starts with a default offset
    // and scale 1, whatever the operands carried.
    return FVector2(static_cast<int>(static_cast<std::uint32_t>(a.x) + static_cast<std::uint32_t>(b.x)),
                    static_cast<int>(static_cast<std::uint32_t>(a.y) + static_cast<std::uint32_t>(b.y)));
}

FVector2 operator-(const FVector2& a, const FVector2& b) {
    // Distance measures this difference, so render offsets and scales never affect it.
    return FVector2(static_cast<int>(static_cast<std::uint32_t>(a.x) - static_cast<std::uint32_t>(b.x)),
                    static_cast<int>(static_cast<std::uint32_t>(a.y) - static_cast<std::uint32_t>(b.y)));
}

}  // namespace Engine
