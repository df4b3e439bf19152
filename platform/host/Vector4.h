#pragma once
// A four-float vector: shader vectors and per-instance vector data.
#include "host/Math.h"

namespace Host {

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vector4(const Color& c) : x(c.r), y(c.g), z(c.b), w(c.a) {}  // NOLINT: colours pass as vectors
    friend constexpr bool operator==(const Vector4&, const Vector4&) = default;
};

}  // namespace Host
