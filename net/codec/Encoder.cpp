#include "net/codec/Encoder.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace NetDriver {

void Encoder::encodeUInt64(std::uint64_t value, std::vector<std::uint8_t>& out) {
    while (value >= 0x80) {
        // The cast keeps the low seven bits and sets the continuation bit: 300 is written as AC
        // 02. Zero skips the loop and still takes one byte.
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

void Encoder::encodeUInt32(std::uint32_t value, std::vector<std::uint8_t>& out) { encodeUInt64(value, out); }

void Encoder::encodeSInt32(std::int32_t value, std::vector<std::uint8_t>& out) {
    const std::uint32_t u = static_cast<std::uint32_t>(value);
    // Small magnitudes get small codes: -1 becomes 1 and 1 becomes 2. The shift is done on the
    // unsigned copy, which avoids signed overflow.
    encodeUInt32((u << 1) ^ (value < 0 ? 0xFFFFFFFFu : 0u), out);
}

void Encoder::encodeSInt64(std::int64_t value, std::vector<std::uint8_t>& out) {
    const std::uint64_t u = static_cast<std::uint64_t>(value);
    encodeUInt64((u << 1) ^ (value < 0 ? ~0ull : 0ull), out);
}

void Encoder::encodeFloat(float value, std::vector<std::uint8_t>& out) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    // Shifting makes the order independent of the host: 1.0f is written as 00 00 80 3F.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void Encoder::encodeDouble(double value, std::vector<std::uint8_t>& out) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

bool Encoder::encodeUInt32(const JsonObject& value, std::vector<std::uint8_t>& out) {
    const auto v = ToUInt32(value);
    if (v) encodeUInt32(*v, out);
    return v.has_value();
}

bool Encoder::encodeSInt32(const JsonObject& value, std::vector<std::uint8_t>& out) {
    const auto v = ToInt32(value);
    if (v) encodeSInt32(*v, out);
    return v.has_value();
}

namespace {

// The value as an exact integer in [lo, hi], or none.
template <class T>
std::optional<T> ToInteger(const JsonObject& value) {
    constexpr T lo = std::numeric_limits<T>::min();
    constexpr T hi = std::numeric_limits<T>::max();
    // Tested before is_number_integer, which is also true for unsigned values; reading those as
    // int64 would corrupt the ones above its maximum.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(hi)) return std::nullopt;
        return static_cast<T>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            // The sign is checked first, as the cast would turn a negative into a huge positive.
            if (v < 0 || static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(hi)) return std::nullopt;
        } else {
            if (v < static_cast<std::int64_t>(lo) || v > static_cast<std::int64_t>(hi)) return std::nullopt;
        }
        return static_cast<T>(v);
    }
    if (value.is_number_float()) {
        // 2.5 becomes 2 and 3.5 becomes 4. For unsigned types -0.4 becomes negative zero, which
        // passes the lower bound and gives 0.
        const double d = std::nearbyint(value.get<double>());  // ties to even
        // The bounds as doubles: hi + 1 is a power of two, so exact.
        const double upper = static_cast<double>(hi / 2 + 1) * 2.0;
        // The upper bound is exclusive, 2147483648 for int32. For 64-bit types hi itself has no
        // exact double and would round up to a value that does not fit.
        if (!std::isfinite(d) || d < static_cast<double>(lo) || d >= upper) return std::nullopt;
        return static_cast<T>(d);
    }
    if (value.is_boolean()) return static_cast<T>(value.get<bool>() ? 1 : 0);
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        T v{};
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // The whole text must be an integer, so "2.5" is refused although the number 2.5 is
        // rounded. Leading spaces and a plus sign are refused too.
        if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> Encoder::ToUInt32(const JsonObject& value) { return ToInteger<std::uint32_t>(value); }
std::optional<std::int32_t> Encoder::ToInt32(const JsonObject& value) { return ToInteger<std::int32_t>(value); }
std::optional<std::uint64_t> Encoder::ToUInt64(const JsonObject& value) { return ToInteger<std::uint64_t>(value); }
std::optional<std::int64_t> Encoder::ToInt64(const JsonObject& value) { return ToInteger<std::int64_t>(value); }

std::optional<double> Encoder::ToDouble(const JsonObject& value) {
    // A boolean is not a number here, so true gives none, unlike in the integer conversions.
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        double v = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (s.empty() || end != s.data() + s.size()) return std::nullopt;
        // A text such as "1e999" is refused rather than turned into infinity.
        if (ec == std::errc::result_out_of_range) return std::nullopt;
        if (ec != std::errc()) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

float Encoder::NearestFloat(double d) {
    // Round to nearest, ties to even, as the peers' float conversion does. Beyond the largest float
    // the cast is undefined, so the overflow is decided here: values below the midpoint between the
    // largest float and 2^128 still round to the largest float; from the midpoint on, to infinity.
    constexpr double largest = std::numeric_limits<float>::max();
    constexpr double midpoint = 0x1.ffffffp127;  // 2^128 - 2^103
    // NaN fails every comparison below and would otherwise come out as an infinity.
    if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
    const double magnitude = std::fabs(d);
    if (magnitude <= largest) return static_cast<float>(d);
    // An infinite input lands here as well and stays infinite; the sign is put back at the end.
    const float rounded =
        magnitude < midpoint ? std::numeric_limits<float>::max() : std::numeric_limits<float>::infinity();
    return d < 0 ? -rounded : rounded;
}

std::optional<float> Encoder::ToFloat(const JsonObject& value) {
    // The value as a double first (a number as it stands, a text parsed), then the nearest float.
    const auto d = ToDouble(value);
    if (!d) return std::nullopt;
    return NearestFloat(*d);
}

}  // namespace NetDriver
