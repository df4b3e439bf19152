/*
 * Formats numbers and composes text from patterns with numbered items such as "{0,-8:F2}".
 * AppendFormatted splits the pattern and hands each item's format text to the append function its
 * argument carries. The integer functions handle decimal and hexadecimal themselves and pass other
 * formats to AppendDouble, which picks between custom patterns, fixed, grouped, scientific and
 * shortest text. Output is appended to the caller's string, and malformed formats fall back to
 * some text instead of raising an error.
 */
#include "util/StringFormat.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace Util {
namespace {

// Reads the number after the format letter: "F3" gives 3 and a bare "F" the fallback. Trailing
// characters, negative numbers and values above 99 give -1, which callers treat as no padding or
// as a reason to use the shortest text.
int FormatPrecision(std::string_view fmt, int fallback) {
    if (fmt.size() <= 1) return fallback;
    int n = 0;
    auto [ptr, ec] = std::from_chars(fmt.data() + 1, fmt.data() + fmt.size(), n);
    if (ec != std::errc() || ptr != fmt.data() + fmt.size() || n < 0 || n > 99) return -1;
    return n;
}

// One other character, such as a letter, makes the whole text a standard format.
bool IsCustomPattern(std::string_view fmt) {
    if (fmt.empty()) return false;
    for (char c : fmt)
        if (c != '0' && c != '#' && c != '.' && c != ',') return false;
    return true;
}

void GroupThousands(std::string& digits) {
    // digits: optional '-', integer part, optional fraction starting at '.'
    const std::size_t start = !digits.empty() && digits[0] == '-' ? 1 : 0;
    std::size_t end = digits.find('.');
    if (end == std::string::npos) end = digits.size();
    // Works from right to left, so an inserted comma never shifts a position still to be visited:
    // "-1234567.5" becomes "-1234,567.5", then "-1,234,567.5".
    for (std::size_t i = end; i > start + 3; i -= 3) digits.insert(i - 3, 1, ',');
}

std::string FixedText(double v, int decimals) {
    // Holds the largest double with 99 decimals: 309 digits, a sign, a point and the decimals. A
    // custom pattern can ask for more, and then std::to_string supplies the text.
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return std::to_string(v);
    return std::string(buf, res.ptr);
}

// A custom numeric pattern such as "00", "0.00" or "#.##".
std::string CustomText(double v, std::string_view fmt) {
    const auto dot = fmt.find('.');
    const std::string_view intPart = fmt.substr(0, dot);
    const std::string_view fracPart = dot == std::string_view::npos ? std::string_view{} : fmt.substr(dot + 1);
    int minInt = 0;
    for (char c : intPart)
        if (c == '0') ++minInt;
    int minFrac = 0, maxFrac = 0;
    for (char c : fracPart) {
        if (c == '0') ++minFrac, ++maxFrac;
        if (c == '#') ++maxFrac;
    }
    // Rounds to the most decimals the pattern allows; the steps below then remove the zeros that
    // only '#' asked for. With "#.##", 0.5 goes from "0.50" to "0.5" and finally ".5".
    std::string text = FixedText(v, maxFrac);
    bool negative = !text.empty() && text[0] == '-';
    if (negative) text.erase(0, 1);
    auto point = text.find('.');
    if (point != std::string::npos) {
        std::size_t keep = text.size();
        while (keep > point + 1 + static_cast<std::size_t>(minFrac) && text[keep - 1] == '0') --keep;
        text.resize(keep);
        if (text.back() == '.') text.pop_back();
        point = text.find('.');
    }
    std::size_t intLen = point == std::string::npos ? text.size() : point;
    // Without a '0' before the point a lone zero is dropped, so the value 0 under "#" gives an
    // empty text.
    if (intLen == 1 && text[0] == '0' && minInt == 0) {
        text.erase(0, 1);
        intLen = 0;
    }
    // Padding comes before grouping so that added zeros are grouped too: 5 under "0,000" becomes
    // "0005", then "0,005".
    if (static_cast<int>(intLen) < minInt) text.insert(0, static_cast<std::size_t>(minInt) - intLen, '0');
    if (intPart.find(',') != std::string_view::npos) GroupThousands(text);
    // The sign returns only if a nonzero digit is left, so -0.001 under "0.00" prints "0.00".
    if (negative && text.find_first_not_of("0.,") != std::string::npos) text.insert(0, 1, '-');
    return text;
}

// A positive width aligns right, a negative one left. Longer text is never cut, and the width
// counts bytes.
void AppendPadded(std::string& out, std::string text, int width) {
    if (width > 0 && static_cast<int>(text.size()) < width)
        out.append(static_cast<std::size_t>(width) - text.size(), ' ');
    out += text;
    if (width < 0 && static_cast<int>(text.size()) < -width)
        out.append(static_cast<std::size_t>(-width) - text.size(), ' ');
}

}  // namespace

void AppendUInt(std::string& out, std::uint64_t v, std::string_view fmt) {
    char buf[80];
    const char kind = fmt.empty() ? 'D' : fmt[0];
    // The letter's case selects the case of the digits, and the number is a minimum width: 255
    // with "X4" gives "00FF".
    if (kind == 'X' || kind == 'x') {
        int width = FormatPrecision(fmt, 0);
        auto res = std::to_chars(buf, buf + sizeof buf, v, 16);
        std::string text(buf, res.ptr);
        if (kind == 'X')
            for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (width > static_cast<int>(text.size())) text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
        out += text;
        return;
    }
    if (kind == 'D' || kind == 'd') {
        int width = FormatPrecision(fmt, 0);
        auto res = std::to_chars(buf, buf + sizeof buf, v);
        std::string text(buf, res.ptr);
        if (width > static_cast<int>(text.size())) text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
        out += text;
        return;
    }
    AppendDouble(out, static_cast<double>(v), fmt, false);
}

void AppendInt(std::string& out, std::int64_t v, std::string_view fmt) {
    const char kind = fmt.empty() ? 'D' : fmt[0];
    if (kind == 'X' || kind == 'x') {
        // The cast keeps the bits, so a negative value prints as its 64-bit two's complement: -1
        // with "x" gives sixteen f digits.
        AppendUInt(out, static_cast<std::uint64_t>(v), fmt);
        return;
    }
    if (kind == 'D' || kind == 'd') {
        if (v < 0) {
            out += '-';
            // Subtracting in unsigned arithmetic also gives the right magnitude for the smallest
            // int64, whose negation would overflow. The sign goes first, so -5 with "D3" gives
            // "-005".
            AppendUInt(out, static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(v), fmt);
        } else {
            AppendUInt(out, static_cast<std::uint64_t>(v), fmt);
        }
        return;
    }
    AppendDouble(out, static_cast<double>(v), fmt, false);
}

// `single` marks a value that came from a float: the shortest text is then sought for the float,
// so 0.1f prints "0.1" and not its longer double expansion. NaN and infinities ignore the format.
void AppendDouble(std::string& out, double v, std::string_view fmt, bool single) {
    if (std::isnan(v)) {
        out += "NaN";
        return;
    }
    if (std::isinf(v)) {
        out += v > 0 ? "Infinity" : "-Infinity";
        return;
    }
    if (IsCustomPattern(fmt)) {
        out += CustomText(v, fmt);
        return;
    }
    const char kind = fmt.empty() ? 'G' : static_cast<char>(std::toupper(static_cast<unsigned char>(fmt[0])));
    char buf[512];
    if (kind == 'F' || kind == 'N') {
        const int decimals = FormatPrecision(fmt, 2);
        // An invalid precision, as in "F2x", falls through to the shortest text at the end.
        if (decimals >= 0) {
            std::string text = FixedText(v, decimals);
            if (kind == 'N') GroupThousands(text);
            out += text;
            return;
        }
    }
    if (kind == 'E') {
        const int decimals = FormatPrecision(fmt, 6);
        if (decimals >= 0) {
            auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, decimals);
            std::string text(buf, res.ptr);
            // to_chars writes a lowercase 'e'; the format letter decides the final case, so 1234.5
            // with "E2" gives "1.23E+03".
            for (char& c : text)
                if (c == 'e') c = fmt[0] == 'e' ? 'e' : 'E';
            out += text;
            return;
        }
    }
    // Shortest text that reads back to the same value.
    std::to_chars_result res =
        single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v)) : std::to_chars(buf, buf + sizeof buf, v);
    std::string text(buf, res.ptr);
    const auto e = text.find('e');
    if (e != std::string::npos) {
        // 1e+20 -> 1E+20, 1e-05 stays two digits at least
        text[e] = 'E';
        const std::size_t digits = text.size() - (e + 2);
        if (digits < 2) text.insert(e + 2, 2 - digits, '0');
    }
    out += text;
}

void AppendFormatted(std::string& out, std::string_view format, std::span<const FormatArg> args) {
    out.reserve(out.size() + format.size() + args.size() * 8);
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c == '}') {
            out += '}';
            // A doubled brace yields one; a lone '}' is also kept as text.
            i += (i + 1 < format.size() && format[i + 1] == '}') ? 2 : 1;
            continue;
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        const auto close = format.find('}', i);
        // An item that is never closed is copied as written, together with the rest of the
        // pattern.
        if (close == std::string_view::npos) {
            out.append(format.substr(i));
            break;
        }
        const std::string_view item = format.substr(i + 1, close - i - 1);
        // The colon is split off before the comma, so commas in a pattern such as "{0:#,##0}" stay
        // in fmt. "{0,-8:F2}" gives index 0, width -8 and fmt "F2".
        const auto colon = item.find(':');
        const std::string_view head = item.substr(0, colon);
        const std::string_view fmt = colon == std::string_view::npos ? std::string_view{} : item.substr(colon + 1);
        const auto comma = head.find(',');
        const std::string_view indexText = head.substr(0, comma);
        int index = -1, width = 0;
        auto r1 = std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
        // The number must use up the whole index text, so "{1x}" and "{}" are rejected along with
        // indexes outside args.
        bool ok = r1.ec == std::errc() && r1.ptr == indexText.data() + indexText.size() && index >= 0 &&
                  static_cast<std::size_t>(index) < args.size();
        if (ok && comma != std::string_view::npos) {
            std::string_view w = head.substr(comma + 1);
            while (!w.empty() && w.front() == ' ') w.remove_prefix(1);
            auto r2 = std::from_chars(w.data(), w.data() + w.size(), width);
            ok = r2.ec == std::errc() && r2.ptr == w.data() + w.size();
        }
        if (!ok) {
            // An item that names no argument stays as written.
            out.append(format.substr(i, close - i + 1));
        } else if (width == 0) {
            args[static_cast<std::size_t>(index)].append(out, args[static_cast<std::size_t>(index)].value, fmt);
        } else {
            // Formatted separately first, because the padding depends on the length of the
            // finished piece.
            std::string piece;
            args[static_cast<std::size_t>(index)].append(piece, args[static_cast<std::size_t>(index)].value, fmt);
            AppendPadded(out, std::move(piece), width);
        }
        i = close + 1;
    }
}

}  // namespace Util
