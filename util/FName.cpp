#include "util/FName.h"

#include "util/MainThread.h"
#include "util/Utf8.h"

#include <unordered_map>

namespace Util {

namespace {

// Created on first use, so names made during static initialisation find it; never destroyed,
// so names used during static destruction still read it.
std::unordered_map<std::int32_t, std::string>& Table() {
    QUOR_ASSERT_MAIN_THREAD("FName");
    static auto* table = new std::unordered_map<std::int32_t, std::string>();
    return *table;
}

// Decodes UTF-8 into UTF-16 code units for `emit`, which returns false to stop (invalid bytes as
// U+FFFD, see Util::ForEachCodePoint).
template <class Emit>
void ForEachUtf16Unit(std::string_view text, Emit emit) {
    ForEachCodePoint(text, [&](std::uint32_t cp, std::string_view, bool) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            return emit(static_cast<std::uint16_t>(0xD800 + (cp >> 10))) &&
                   emit(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
        }
        return emit(static_cast<std::uint16_t>(cp));
    });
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
