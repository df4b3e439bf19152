/*
 * Turns values into text through type-erased arguments. Format pairs each argument's address with
 * the AppendValue instantiation for its type and hands the list to AppendFormatted along with the
 * format string. AppendValue picks the text form at compile time and passes numbers on to
 * AppendInt, AppendUInt or AppendDouble. ToText calls AppendValue directly, with no format string
 * to parse. The pairs only point at the caller's values, so they must not outlive them.
 */
#pragma once
// Composite formatting in the form the program's texts use: "{index[,alignment][:format]}", with
// "{{" and "}}" for braces. Booleans read "True"/"False", enums their name where an EnumName(e)
// overload exists, numbers are invariant. Formats: D<n>, X<n>/x<n>, F<n>, N<n>, E<n>, and custom
// patterns of '0', '#', '.' such as "00" or "0.00".
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace Util {

struct FormatArg {
    // Casts the value back to the type it was instantiated for, so both fields must come from the
    // same MakeArg call.
    void (*append)(std::string& out, const void* value, std::string_view fmt);
    const void* value;
};

void AppendFormatted(std::string& out, std::string_view format, std::span<const FormatArg> args);

void AppendInt(std::string& out, std::int64_t v, std::string_view fmt);
void AppendUInt(std::string& out, std::uint64_t v, std::string_view fmt);
void AppendDouble(std::string& out, double v, std::string_view fmt, bool single);

namespace detail {

// The call depends on T, so an overload declared after this header is found only through the
// enum's own namespace.
template <class T>
concept HasEnumName = requires(T v) {
    { EnumName(v) } -> std::convertible_to<std::string_view>;
};
template <class T>
concept HasToString = requires(const T& v) {
    { v.ToString() } -> std::convertible_to<std::string>;
};

template <class T>
void AppendValue(std::string& out, const void* p, std::string_view fmt) {
    const T& v = *static_cast<const T*>(p);
    // bool and char are integral types too, so they are tested before the integral branch;
    // otherwise true would print as 1 and 'A' as 65.
    if constexpr (std::is_same_v<T, bool>) {
        out += v ? "True" : "False";
    } else if constexpr (std::is_same_v<T, char>) {
        out += v;
    } else if constexpr (std::is_enum_v<T>) {
        if constexpr (HasEnumName<T>) {
            // Any format selects the number instead of the name: "{0:D2}" passes the underlying
            // value on with "D2".
            if (fmt.empty()) {
                out += EnumName(v);
                return;
            }
        }
        using U = std::underlying_type_t<T>;
        if constexpr (std::is_signed_v<U>)
            AppendInt(out, static_cast<std::int64_t>(v), fmt);
        else
            AppendUInt(out, static_cast<std::uint64_t>(v), fmt);
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (std::is_signed_v<T>)
            AppendInt(out, v, fmt);
        else
            AppendUInt(out, v, fmt);
    } else if constexpr (std::is_floating_point_v<T>) {
        // Widening hides that the value was a float, so the flag carries that along.
        AppendDouble(out, static_cast<double>(v), fmt, std::is_same_v<T, float>);
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        // A null C string adds nothing; appending it would be undefined behaviour.
        if (v) out += v;
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        out += std::string_view(v);
    } else if constexpr (HasToString<T>) {
        out += v.ToString();
    } else if constexpr (std::is_pointer_v<T>) {
        if (v == nullptr) return;
        if constexpr (HasToString<std::remove_pointer_t<T>>)
            out += v->ToString();
        else
            AppendUInt(out, reinterpret_cast<std::uintptr_t>(v), "X");
    } else {
        // The condition depends on T, so it fails only when this branch is instantiated.
        static_assert(sizeof(T) == 0, "no text form for this type");
    }
}

template <class T>
FormatArg MakeArg(const T& v) {
    return FormatArg{&AppendValue<T>, &v};
}

}  // namespace detail

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
    std::string out;
    if constexpr (sizeof...(Args) == 0) {
        AppendFormatted(out, format, {});
    } else {
        // An empty pack would make this a zero-length array, which is why that case is split off
        // above.
        const FormatArg list[] = {detail::MakeArg(args)...};
        AppendFormatted(out, format, list);
    }
    return out;
}

// The text of one value, as "{0}" would format it.
template <class T>
std::string ToText(const T& v) {
    std::string out;
    detail::AppendValue<T>(out, &v, {});
    return out;
}

}  // namespace Util
