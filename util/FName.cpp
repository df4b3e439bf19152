#include "util/FName.h"

#include <unordered_map>

namespace Util {

namespace {

// Created on first use, so names made during static initialisation find it; never destroyed,
// so names used during static destruction still read it.
std::unordered_map<std::int32_t, std::string>& Table() {
    static auto* table = new std::unordered_map<std::int32_t, std::string>();
    return *table;
}

// Decodes UTF-8 into UTF-16 code units for `emit`, which returns false to stop. A malformed
// sequence gives one U+FFFD per maximal invalid subpart, as the platform's text decoder does.
template <class Emit>
void ForEachUtf16Unit(std::string_view text, Emit emit) {
    constexpr std::uint32_t kReplacement = 0xFFFD;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = kReplacement;
        if (b0 < 0x80) {
            cp = b0;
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
                if (taken == more) cp = value;
            }
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            if (!emit(static_cast<std::uint16_t>(0xD800 + (cp >> 10)))) return;
            if (!emit(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)))) return;
        } else if (!emit(static_cast<std::uint16_t>(cp))) {
            return;
        }
    }
}

}  // namespace

FName::FName(const char* name) : FName(name ? std::string_view(name) : std::string_view()) {}

FName::FName(std::string_view name) {
    if (name.empty()) return;
    hashCode_ = HashOf(name);
    Table().try_emplace(hashCode_, name);  // the first text for a hash stays
}

void FName::Init() { Table()[0] = std::string(); }

const std::string& FName::GetName(std::int32_t hash) {
    static const std::string none;
    const auto& table = Table();
    const auto it = table.find(hash);
    return it == table.end() ? none : it->second;
}

std::int32_t FName::HashOf(std::string_view text) {
    std::uint32_t h1 = 5381;
    std::uint32_t h2 = 5381;
    std::size_t position = 0;
    ForEachUtf16Unit(text, [&](std::uint16_t unit) {
        if (unit == 0) return false;
        std::uint32_t& h = (position++ % 2 == 0) ? h1 : h2;
        h = ((h << 5) + h) ^ unit;
        return true;
    });
    return static_cast<std::int32_t>(h1 + h2 * 1566083941u);
}

bool FName::Equals(const std::any& obj) const {
    const auto* other = std::any_cast<FName>(&obj);
    return other != nullptr && other->hashCode_ == hashCode_;
}

}  // namespace Util
