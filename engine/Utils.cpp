/*
 * Turns loosely formatted text into numbers, strings and resource paths, converts between Unix
 * time and calendar dates, searches and empties transform hierarchies, and forwards random and
 * unzip calls to native libraries. The text getters meet in two strict parsers that give no value
 * on bad input; the public methods turn that into 0. The list getters first check the index
 * through ElementAt and then reuse the single-text form. The four native entries are the only
 * state kept here.
 */
#include "engine/Utils.h"

#include "engine/ConstDefine.h"
#include "engine/NativeLibrary.h"
#include "engine/ShaderMgr.h"
#include "halvex/Halvex.h"
#include "host/GameObject.h"
#include "host/Transform.h"
#include "zeb/Zeb.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

namespace Engine {
namespace {

// A native function is reached through Get at the moment of use, and the forwarders at the end of
// the class test its result for null before calling.
NativeEntry<ToolSet_InitRandSeed_t> g_initRandSeed(NativeLibrary::Halvex(), "ToolSet_InitRandSeed");
NativeEntry<ToolSet_GetRand_t> g_getRand(NativeLibrary::Halvex(), "ToolSet_GetRand");
NativeEntry<ToolSet_RandDiscard_t> g_randDiscard(NativeLibrary::Halvex(), "ToolSet_RandDiscard");
NativeEntry<TOOLUnCompress_t> g_unCompress(NativeLibrary::Zeb(), "TOOLUnCompress");

// The blanks a number may be surrounded by: tab, line feed, vertical tab, form feed, carriage return, space.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The engine's lookup under a transform: the first direct child of each name along "a/b/c".
Host::Transform* FindChildPath(const Host::Transform* tf, std::string_view path) {
    // Only the first child of a given name is followed, without going back: if two children are
    // called "a" and just the second holds "b", "a/b" is not found from here. `tf` must not be
    // null.
    const Host::Transform* at = tf;
    for (;;) {
        const std::size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        // Reset for each step, so that a name without a match ends the search instead of reusing
        // the previous level's child.
        const Host::Transform* next = nullptr;
        for (const Host::Transform* child : at->children())
            if (child->name() == step) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        // No slash is left, so this step was the last name and its child is the answer. The cast
        // gives callers a transform they may change although the search itself only reads.
        if (slash == std::string_view::npos) return const_cast<Host::Transform*>(next);
        at = next;
        path.remove_prefix(slash + 1);
    }
}

// The result is a view into the caller's characters, not a copy, so it lives only as long as they
// do. Text made of blanks alone becomes empty.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes outside A to Z pass through unchanged whatever the locale, so multi-byte UTF-8 characters
// in names and paths stay intact.
char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
    }
    return true;
}

// [blanks][+|-]digits[blanks], within the range of T; a minus sign with only zeros is zero even for
// unsigned types.
template <class T>
std::optional<T> ParseInteger(std::string_view text) {
    text = TrimBlanks(text);
    // The sign is taken off here because the digits are read as an unsigned magnitude, which lets
    // one path serve signed and unsigned types.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Catches empty text, blanks alone and a lone sign.
    if (text.empty()) return std::nullopt;
    // from_chars would stop at the first foreign character and still report success, so "12a" is
    // refused here. A second sign, as in "+-5", fails here too.
    for (char c : text) {
        if (!IsDigit(c)) return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // With digits alone left, this fails when the number does not fit 64 bits, such as
    // 18446744073709551616.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!negative) {
        if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
        return static_cast<T>(magnitude);
    }
    // Has to come before the subtraction below, where a magnitude of 0 would wrap around.
    if (magnitude == 0) return T{0};
    if constexpr (std::is_unsigned_v<T>) {
        return std::nullopt;
    } else {
        // The negative side reaches one further than the positive: for a 32-bit int the limit is
        // 2147483648.
        const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + 1;
        if (magnitude > limit) return std::nullopt;
        // Negating one less and then subtracting 1 avoids overflow at the lowest value. For
        // "-2147483648" the steps are 2147483647, -2147483647, -2147483648; the same order keeps
        // the lowest 64-bit value within range.
        return static_cast<T>(-static_cast<std::int64_t>(magnitude - 1) - 1);
    }
}

// [blanks][+|-](digits with ',' separators)[.digits][(e|E)[+|-]digits][blanks], or the symbols
// Infinity and NaN; at least one digit in the mantissa. Out of single range (either way) fails.
std::optional<float> ParseFloat(std::string_view text) {
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The sign is already off, so "-Infinity" arrives here as "Infinity" and gets its sign back
    // from the flag.
    if (EqualsIgnoreCase(text, "Infinity")) {
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    if (EqualsIgnoreCase(text, "NaN")) return std::numeric_limits<float>::quiet_NaN();

    // The number is rebuilt without separators and without a leading plus, neither of which
    // from_chars accepts. "+1,234.5E+2" becomes "1234.5e+2", which reads as 123450.
    std::string cleaned;
    cleaned.reserve(text.size() + 1);
    if (negative) cleaned += '-';
    std::size_t i = 0;
    int mantissaDigits = 0;
    // A comma counts only after a digit, so ",5" fails, while the size of the groups is not
    // checked: "1,2,3" reads as 123. After the decimal point a comma ends the number and the text
    // is refused.
    while (i < text.size() && (IsDigit(text[i]) || (text[i] == ',' && mantissaDigits > 0))) {
        if (text[i] != ',') {
            cleaned += text[i];
            ++mantissaDigits;
        }
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        cleaned += '.';
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            cleaned += text[i++];
            ++mantissaDigits;
        }
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, "." and "e5" do not.
    if (mantissaDigits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        cleaned += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) cleaned += text[i++];
        const std::size_t exponentStart = i;
        while (i < text.size() && IsDigit(text[i])) cleaned += text[i++];
        // An exponent mark needs at least one digit after it, so "1e" and "1e+" fail as a whole
        // instead of reading as 1.
        if (i == exponentStart) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;

    float value = 0.0f;
    const auto [end, ec] = std::from_chars(cleaned.data(), cleaned.data() + cleaned.size(), value);
    if (end != cleaned.data() + cleaned.size()) return std::nullopt;
    if (ec != std::errc()) return std::nullopt;
    return value;
}

const std::string* ElementAt(const std::vector<std::string>* list, int index) {
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (list == nullptr || index < 0 || static_cast<std::size_t>(index) >= list->size()) return nullptr;
    return &(*list)[static_cast<std::size_t>(index)];
}

void LowerAsciiInPlace(std::string& text) {
    for (char& c : text) c = ToLowerAscii(c);
}

// std::tm counts years from 1900 and months from 0, DateTime from year 1 and month 1: a tm_year of
// 124 with tm_mon 0 is January 2024.
DateTime FromTm(const std::tm& tm, int millisecond, DateTime::Kind kind) {
    return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millisecond, kind};
}

}  // namespace

std::uint32_t Utils::GetUInt(std::string_view text) { return ParseInteger<std::uint32_t>(text).value_or(0); }

int Utils::GetInt(std::string_view text) { return ParseInteger<int>(text).value_or(0); }

std::int64_t Utils::GetLong(std::string_view text) { return ParseInteger<std::int64_t>(text).value_or(0); }

float Utils::GetFloat(std::string_view text) { return ParseFloat(text).value_or(0.0f); }

bool Utils::GetBool(const std::vector<std::string>* list, int index) {
    const std::string* element = ElementAt(list, index);
    // A missing element is false, but an element that exists and is empty is true, because just
    // "0" counts as false.
    return element != nullptr && GetBool(std::string_view(*element));
}

std::string Utils::GetString(const std::vector<std::string>* list, int index) {
    const std::string* element = ElementAt(list, index);
    return element ? *element : std::string();
}

int Utils::GetInt(const std::vector<std::string>* list, int index) {
    const std::string* element = ElementAt(list, index);
    return element ? GetInt(std::string_view(*element)) : 0;
}

std::int64_t Utils::GetLong(const std::vector<std::string>* list, int index) {
    const std::string* element = ElementAt(list, index);
    return element ? GetLong(std::string_view(*element)) : 0;
}

float Utils::GetFloat(const std::vector<std::string>* list, int index) {
    const std::string* element = ElementAt(list, index);
    return element ? GetFloat(std::string_view(*element)) : 0.0f;
}

float Utils::AngleVector360(const Host::Vector3& from, const Host::Vector3& to) {
    const float angle = Host::Vector3::Angle(from, to);
    // Angle gives 0 to 180 without a direction; the vertical part of the cross product supplies
    // it. An angle of 90 stays 90 when that part is positive and becomes 270 otherwise.
    return Host::Vector3::Cross(from, to).y > 0.0f ? angle : 360.0f - angle;
}

// `strName` must not be a view of either output string, since it is still read after the first one
// has been written.
void Utils::GetResName(std::string_view strName, std::string& strResName, std::string& strResPath) {
    const std::size_t slash = strName.rfind('/');
    std::size_t dot = strName.rfind('.');
    // A dot before the last slash belongs to a folder: the name has no extension.
    if (dot != std::string_view::npos && slash != std::string_view::npos && dot < slash) dot = std::string_view::npos;
    // With -1 for no slash and the full length for no dot, the name is the text strictly between
    // the two positions in every case. "UI/Icons/Hero_01.png" has its slash at 8 and its dot at
    // 16, so 7 characters are taken from position 9.
    const std::ptrdiff_t s = slash == std::string_view::npos ? -1 : static_cast<std::ptrdiff_t>(slash);
    const std::ptrdiff_t d =
        dot == std::string_view::npos ? static_cast<std::ptrdiff_t>(strName.size()) : static_cast<std::ptrdiff_t>(dot);
    // Nothing lies between slash and dot, as in "UI/" or ".png"; the whole input then serves as
    // the name.
    if (d - 1 < s + 1) {
        strResName.assign(strName);
    } else {
        strResName.assign(strName.substr(static_cast<std::size_t>(s + 1), static_cast<std::size_t>(d - s - 1)));
    }
    strResPath.assign(ConstDefine::osDir);
    strResPath += "/res/";
    if (dot != std::string_view::npos) {
        // The dot is kept and just the extension after it is replaced; a name without an extension
        // is appended as it stands.
        strResPath += strName.substr(0, dot + 1);
        strResPath += "bin";
    } else {
        strResPath += strName;
    }
    // Lowering comes last so that it also covers the directory prefix.
    LowerAsciiInPlace(strResName);
    LowerAsciiInPlace(strResPath);
}

DateTime Utils::GetDateTime(std::int64_t nTimeStamp) {
    const std::time_t seconds = static_cast<std::time_t>(nTimeStamp);
    std::tm local{};
    localtime_r(&seconds, &local);
    return FromTm(local, 0, DateTime::Kind::Local);
}

std::int64_t Utils::GetTimeStamp(const DateTime& date) {
    std::tm tm{};
    // The inverse of FromTm: years go back to counting from 1900 and months from 0.
    tm.tm_year = date.year - 1900;
    tm.tm_mon = date.month - 1;
    tm.tm_mday = date.day;
    tm.tm_hour = date.hour;
    tm.tm_min = date.minute;
    tm.tm_sec = date.second;
    tm.tm_isdst = -1;  // let the zone rules decide whether daylight saving applies
    // timegm reads the fields as universal time, mktime as local time; every kind other than Utc
    // takes the local route. With -1 second and 500 milliseconds the sum below is -500, which
    // divides to 0.
    const std::int64_t seconds = date.kind == DateTime::Kind::Utc ? static_cast<std::int64_t>(timegm(&tm))
                                                                  : static_cast<std::int64_t>(mktime(&tm));
    // Cut toward zero, as a fraction of a second before 1970 moves the stamp up.
    return (seconds * 1000 + date.millisecond) / 1000;
}

DateTime Utils::GetLocalTimeWithDateTime() {
    using namespace std::chrono;
    // The clock is read once, so that the second and the millisecond part belong to the same
    // instant: 1500 ms gives second 1 and millisecond 500.
    const std::int64_t unixMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    return FromTm(local, static_cast<int>(unixMs % 1000), DateTime::Kind::Local);
}

std::int64_t Utils::GetLocalTimeWithTimeStamp() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

bool Utils::GetSplitStringByLast(std::string_view strSrc, char splitChar, std::string& strKey, std::string& strValue) {
    // Searching from the end leaves earlier separators in the key: "a:b:c" split at ':' gives
    // "a:b" and "c". With ":c" the key keeps whatever the caller had in it, so callers should set
    // both outputs beforehand.
    const std::size_t p = strSrc.rfind(splitChar);
    if (p == std::string_view::npos) return false;
    if (p > 0) strKey.assign(strSrc.substr(0, p));
    if (p + 1 < strSrc.size()) strValue.assign(strSrc.substr(p + 1));
    return true;
}

std::optional<Host::ShaderSource> Utils::GetShader(std::string_view name) {
    if (auto shader = Host::ShaderLibrary::Find(name)) return shader;
    return ShaderMgr::Find(name);
}

Host::Transform* Utils::FindTransform(const Host::Transform* tf, std::string_view strName) {
    if (!tf) return nullptr;
    // Depth first with a stack of our own: the same order as recursing child by child, without
    // the recursion's limit on a deep hierarchy.
    std::vector<const Host::Transform*> pending{tf};
    while (!pending.empty()) {
        // A transform's own path lookup runs before its children are visited, so a direct child
        // called "X" wins over an "X" deeper inside an earlier sibling.
        const Host::Transform* at = pending.back();
        pending.pop_back();
        if (Host::Transform* hit = FindChildPath(at, strName)) return hit;
        const auto& children = at->children();
        // Pushed in reverse, since the stack hands back the last one first; the first child is
        // thus searched next, with all its descendants before its siblings.
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
    }
    return nullptr;
}

void Utils::DestroyChildren(Host::Transform* trans) {
    if (!trans) return;
    // Works on a copy, because detaching the children changes the transform's own list.
    const std::vector<Host::Transform*> children = trans->children();
    for (Host::Transform* child : children) Host::GameObject::Destroy(child->gameObject());
    for (Host::Transform* child : children) child->SetParent(nullptr);
}

void Utils::ToolSet_InitRandSeed(int seed) {
    if (auto fn = g_initRandSeed.Get()) fn(seed);
}

int Utils::ToolSet_GetRand(int max) {
    // Without the native entry the draw is 0.
    auto fn = g_getRand.Get();
    return fn ? fn(max) : 0;
}

void Utils::ToolSet_RandDiscard(int value) {
    if (auto fn = g_randDiscard.Get()) fn(value);
}

int Utils::TOOLUnCompress(const std::string& zipPath, const std::string& outDir) {
    auto fn = g_unCompress.Get();
    // A missing native entry gives -1, which callers see as a failed unpacking.
    return fn ? fn(zipPath.c_str(), outDir.c_str()) : -1;
}

}  // namespace Engine
