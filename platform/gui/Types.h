#pragma once
// Small value types of the UI layer: points, rectangles and colours in root units (the design
// size, 1080 x 1920, y down from the top left).
#include <cstdint>
#include <optional>
#include <string_view>

namespace Gui {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    bool Overlaps(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
    Rect Intersect(const Rect& o) const;
};

struct Rgba {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Rgba&) const = default;
};

// "#rrggbb" or "#rrggbbaa"; nothing for anything else.
std::optional<Rgba> ParseColor(std::string_view text);

// Sizes and positions beyond this are refused by the package reader and clamped by setters.
inline constexpr float kMaxExtent = 100000.0f;
float ClampExtent(float value);

}  // namespace Gui
