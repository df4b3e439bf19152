#pragma once
// Rectangles: pixels, and fractions of a target.

namespace Host {

struct RectInt {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const RectInt&, const RectInt&) = default;
};

// A viewport as fractions of the target: (0, 0) bottom left.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
};

}  // namespace Host
