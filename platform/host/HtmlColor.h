#pragma once
// HTML colour texts: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" and the basic colour names ("red",
// "cyan", ...), case-insensitive for names and hex digits.
#include "host/Math.h"

#include <string_view>

namespace Host {

// false (out untouched) on any other text.
bool ParseHtmlColor(std::string_view text, Color& out);

}  // namespace Host
