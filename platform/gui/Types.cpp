/*
 * Clips rectangles, reads hex colours and bounds coordinates for the UI layer.
 */
#include "gui/Types.h"

#include <algorithm>
#include <cmath>

namespace Gui {

Rect Rect::Intersect(const Rect& o) const {
    const float l = std::max(x, o.x), t = std::max(y, o.y);
    const float r = std::min(x + w, o.x + o.w), b = std::min(y + h, o.y + o.h);
    // Disjoint spans give zero, not a negative size: 0..10 and 20..30 make 10 - 20, raised to 0.
    return {l, t, std::max(0.0f, r - l), std::max(0.0f, b - t)};
}

std::optional<Rgba> ParseColor(std::string_view text) {
    if (text.size() != 7 && text.size() != 9) return std::nullopt;
    if (text[0] != '#') return std::nullopt;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::uint8_t v[4] = {0, 0, 0, 255};
    // "#ff8000" runs i = 0, 2, 4 and gives 255, 128, 0, while alpha keeps its preset 255.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = hex(text[i + 1]), lo = i + 2 < text.size() ? hex(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        v[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return Rgba{v[0], v[1], v[2], v[3]};
}

float ClampExtent(float value) {
    // Comparisons with NaN are false, so clamp would hand it back unchanged.
    if (std::isnan(value)) return 0.0f;
    return std::clamp(value, -kMaxExtent, kMaxExtent);
}

}  // namespace Gui
