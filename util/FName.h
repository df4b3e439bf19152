#pragma once
// A name stored, compared and hashed as one 32-bit integer: the hash of its text. A process-wide
// table keeps, for every hash ever made, the first text that produced it, so a name can still be
// shown as text. Texts that collide are one name with the first text. Hash 0 is the empty name.
// Main thread only; the table is not locked and only grows.
#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Util {

class FName {
public:
    constexpr FName() = default;
    // A null or empty text gives the empty name and leaves the table alone.
    FName(const char* name);
    FName(std::string_view name);
    FName(const std::string& name) : FName(std::string_view(name)) {}

    static const FName Empty;

    // Enters the empty text under hash 0, replacing whatever was there.
    static void Init();
    // The text registered for `hash`; the empty text for a hash no name produced.
    static const std::string& GetName(std::int32_t hash);
    // The hash of UTF-8 `text`, taken over the UTF-16 code units it decodes to (invalid bytes as
    // U+FFFD), up to the first zero unit.
    static std::int32_t HashOf(std::string_view text);

    const std::string& ToString() const { return GetName(hashCode_); }
    bool IsEmpty() const { return hashCode_ == 0; }
    std::int32_t GetHashCode() const { return hashCode_; }

    bool Equals(const FName& other) const { return hashCode_ == other.hashCode_; }
    // False for an empty value or one that holds anything but an FName.
    bool Equals(const std::any& obj) const;

    friend bool operator==(const FName& a, const FName& b) { return a.hashCode_ == b.hashCode_; }

private:
    std::int32_t hashCode_ = 0;
};

inline constexpr FName FName::Empty{};

}  // namespace Util

template <>
struct std::hash<Util::FName> {
    std::size_t operator()(const Util::FName& name) const noexcept {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(name.GetHashCode()));
    }
};
