#pragma once
// UTF-8 decoding with replacement: a malformed sequence gives one U+FFFD per maximal invalid
// subpart, as the platform's text decoder does.
#include <cstdint>
#include <string>
#include <string_view>

namespace Util {

inline constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

// Calls `emit(codePoint, bytes, valid)` for each code point of `text` in order, with the bytes it
// came from; a malformed subpart comes as U+FFFD with `valid` false. `emit` returns false to stop.
template <class Emit>
void ForEachCodePoint(std::string_view text, Emit emit) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const std::size_t start = i;
        const auto b0 = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = kReplacementCharacter;
        bool valid = false;
        if (b0 < 0x80) {
            cp = b0;
            valid = true;
            ++i;
        } else {
            int more = 0;
            unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
            if (b0 >= 0xC2 && b0 <= 0xDF) {
                more = 1;
            } else if (b0 >= 0xE0 && b0 <= 0xEF) {
                more = 2;
                if (b0 == 0xE0) lo = 0xA0;
                if (b0 == 0xED) hi = 0x9F;  // no surrogates
            } else if (b0 >= 0xF0 && b0 <= 0xF4) {
                more = 3;
                if (b0 == 0xF0) lo = 0x90;
                if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
            }
            ++i;
            if (more > 0) {
                std::uint32_t value = b0 & (0x3F >> more);
                int taken = 0;
                while (taken < more && i < n) {
                    const auto b = static_cast<unsigned char>(text[i]);
                    const unsigned char low = taken == 0 ? lo : 0x80;
                    const unsigned char high = taken == 0 ? hi : 0xBF;
                    if (b < low || b > high) break;  // this byte starts the next sequence
                    value = (value << 6) | (b & 0x3F);
                    ++taken;
                    ++i;
                }
                if (taken == more) {
                    cp = value;
                    valid = true;
                }
            }
        }
        if (!emit(cp, text.substr(start, i - start), valid)) return;
    }
}

// Replaces every malformed subpart of `text` by U+FFFD; false (and `text` unchanged) when it was
// valid UTF-8.
bool ReplaceInvalidUtf8(std::string& text);

}  // namespace Util
