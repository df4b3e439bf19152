#pragma once
// A 4x4 float matrix, column-major like the GPU reads it: m[column * 4 + row].
#include "host/Math.h"

#include <array>

namespace Host {

struct Matrix4x4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    friend bool operator==(const Matrix4x4&, const Matrix4x4&) = default;

    static Matrix4x4 identity() { return {}; }
    float& at(int row, int column) { return m[static_cast<std::size_t>(column * 4 + row)]; }
    float at(int row, int column) const { return m[static_cast<std::size_t>(column * 4 + row)]; }

    // Translation, rotation, then scale applied to a point in that reverse order (scale first).
    static Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
    // Maps the box [left, right] x [bottom, top] x [near, far] to the clip cube.
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);

    Vector3 MultiplyPoint(const Vector3& p) const;
    friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
};

}  // namespace Host
