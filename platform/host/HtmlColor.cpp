/*
 * Turns a colour text into a Color along one of two paths chosen by the first character. Text
 * without a leading '#' is lowercased and looked up in a fixed table; text with one is split into
 * hex digit values, which the digit count then decides how to combine into channels. Both paths
 * write the output only on success.
 */
#include "host/HtmlColor.h"

#include <cctype>
#include <string>

namespace Host {
namespace {

// Gives -1 for a character that is no hex digit, which the caller tests for; the cast to unsigned
// char keeps tolower defined for negative chars.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

struct Named {
    const char* name;
    Color32 color;
};

// Names must be lowercase here, because the lookup lowercases only the input.
constexpr Named kNames[] = {
    {"red", {255, 0, 0, 255}},       {"cyan", {0, 255, 255, 255}},        {"blue", {0, 0, 255, 255}},
    {"darkblue", {0, 0, 160, 255}},  {"lightblue", {173, 216, 230, 255}}, {"purple", {128, 0, 128, 255}},
    {"yellow", {255, 255, 0, 255}},  {"lime", {0, 255, 0, 255}},          {"fuchsia", {255, 0, 255, 255}},
    {"white", {255, 255, 255, 255}}, {"silver", {192, 192, 192, 255}},    {"grey", {128, 128, 128, 255}},
    {"black", {0, 0, 0, 255}},       {"orange", {255, 165, 0, 255}},      {"brown", {165, 42, 42, 255}},
    {"maroon", {128, 0, 0, 255}},    {"green", {0, 128, 0, 255}},         {"olive", {128, 128, 0, 255}},
    {"navy", {0, 0, 128, 255}},      {"teal", {0, 128, 128, 255}},        {"aqua", {0, 255, 255, 255}},
    {"magenta", {255, 0, 255, 255}},
};

}  // namespace

bool ParseHtmlColor(std::string_view text, Color& out) {
    if (text.empty()) return false;
    if (text[0] != '#') {
        std::string lower(text);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const Named& n : kNames)
            if (lower == n.name) {
                out = n.color;
                return true;
            }
        return false;
    }
    const std::string_view digits = text.substr(1);
    int v[8];
    // Stops at eight digits to stay inside v; a longer text still fails in the switch, which looks
    // at the full count.
    for (std::size_t i = 0; i < digits.size() && i < 8; ++i)
        if ((v[i] = Hex(digits[i])) < 0) return false;
    Color32 c{0, 0, 0, 255};
    switch (digits.size()) {
        case 3:
        case 4:
            // Multiplying by 17 repeats the digit: "#f80" gives 15 * 17 = 255, 8 * 17 = 136 and 0,
            // the same as "#ff8800".
            c.r = static_cast<std::uint8_t>(v[0] * 17);
            c.g = static_cast<std::uint8_t>(v[1] * 17);
            c.b = static_cast<std::uint8_t>(v[2] * 17);
            if (digits.size() == 4) c.a = static_cast<std::uint8_t>(v[3] * 17);
            break;
        case 6:
        case 8:
            c.r = static_cast<std::uint8_t>(v[0] * 16 + v[1]);
            c.g = static_cast<std::uint8_t>(v[2] * 16 + v[3]);
            c.b = static_cast<std::uint8_t>(v[4] * 16 + v[5]);
            if (digits.size() == 8) c.a = static_cast<std::uint8_t>(v[6] * 16 + v[7]);
            break;
        default: return false;
    }
    out = c;
    return true;
}

}  // namespace Host
