/*
 * Keeps text settings in a sorted map and moves them to and from a file with one key,value line
 * per entry. Loading merges the file into the map, where entries already held win. AddLocalData
 * marks the store as changed; the save then comes at once or from a later Tick, and SaveSetting
 * rewrites the whole file. A file is escaped only when some entry would not survive the plain
 * format, and its marker line tells the loader which format it reads. Load and save catch standard
 * exceptions and log them, so callers go on with what the map holds.
 */
#include "engine/LocalDataManager.h"

#include "engine/EngineLogger.h"
#include "host/Application.h"
#include "host/DurableFile.h"
#include "host/Files.h"
#include "util/Exceptions.h"
#include "util/MainThread.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace Engine {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// First line of a file whose entries are escaped. It has no comma, so a reader of the plain format
// skips it as it skips any line without one.
constexpr std::string_view kEscapeMarker = "\\esc";

// Puts each byte into a band: punctuation and controls keep their code below 0x80, digits start at
// 0x100, letters at 0x200, other bytes at 0x300. So '_' (95) sorts before '9' (0x109), and 'a' and
// 'A' share 0x200. Only the two cases of a letter share a rank; SettingKeyLess separates them
// afterwards.
int PrimaryRank(unsigned char c) {
    if (c >= 'a' && c <= 'z') return 0x200 + (c - 'a');
    if (c >= 'A' && c <= 'Z') return 0x200 + (c - 'A');
    if (c >= '0' && c <= '9') return 0x100 + (c - '0');
    if (c < 0x80) return c;
    return 0x300 + c;
}

// The first call fixes the origin, later calls return the same point.
std::chrono::steady_clock::time_point StartTime() {
    static const auto start = std::chrono::steady_clock::now();
    return start;
}

double DefaultSecondsSinceStart() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - StartTime()).count();
}

// Returned by reference so that SetTimeSource can assign to it. As a function static it is built
// on first use, whatever the order of static initialisation.
LocalDataManager::TimeSource& CurrentTimeSource() {
    static LocalDataManager::TimeSource source = &DefaultSecondsSinceStart;
    return source;
}

// In a plain file a comma in the key would move the split, a line feed would end the entry early
// and a carriage return would be dropped on load.
bool KeyNeedsEscape(std::string_view key) { return key.find_first_of(",\n\r\\") != std::string_view::npos; }

// Commas are harmless in a value, because the loader splits at the first one: "a,b,c" gives key
// "a" and value "b,c".
bool ValueNeedsEscape(std::string_view value) { return value.find_first_of("\n\r\\") != std::string_view::npos; }

// With escapeComma for the key only, key "a,b" and value "c,d" become a\,b,c,d and
// FindUnescapedComma splits at index 4.
void AppendEscaped(std::string& out, std::string_view text, bool escapeComma) {
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case ',':
                if (escapeComma)
                    out += "\\,";
                else
                    out += ',';
                break;
            default: out += c; break;
        }
    }
}

// Decodes the escapes of an escaped file; an unknown escape or a trailing backslash stays as written.
std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The size test keeps text[i + 1] in range when a backslash ends the text.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[i + 1]) {
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case ',': out += ','; break;
            default:
                out += '\\';
                out += text[i + 1];
                break;
        }
        // Steps over the second character of the pair, so that an escaped backslash followed by n
        // gives a backslash and an n, not a line feed.
        ++i;
    }
    return out;
}

// The position of the first comma that is not escaped, or npos.
std::size_t FindUnescapedComma(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Skips the character after a backslash, whatever it is, so an escaped backslash before a
        // comma does not hide that comma.
        if (line[i] == '\\')
            ++i;
        else if (line[i] == ',')
            return i;
    }
    return std::string_view::npos;
}

}  // namespace

// The map treats two keys as one only when neither is less, which here means identical bytes:
// "Name" and "name" are separate entries. Any change must keep this a strict weak order, or
// lookups in the map break.
bool SettingKeyLess::operator()(std::string_view a, std::string_view b) const {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const int ra = PrimaryRank(static_cast<unsigned char>(a[i]));
        const int rb = PrimaryRank(static_cast<unsigned char>(b[i]));
        if (ra != rb) return ra < rb;
    }
    // Length decides before case does, so "A" comes before "ab" although lower case otherwise goes
    // first.
    if (a.size() != b.size()) return a.size() < b.size();
    // Equal but for the case of some letters: lower case first at the first difference.
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Lower case letters have the higher codes ('a' is 97, 'A' is 65), hence the greater-than.
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) > static_cast<unsigned char>(b[i]);
    }
    return false;
}

LocalDataManager::LocalDataManager() {
    // Starts the default clock now rather than at the first Tick that reads it.
    StartTime();
    Instance = this;
}

LocalDataManager::~LocalDataManager() {
    // An older manager destroyed after a newer one was made must not clear the newer one's
    // pointer.
    if (Instance == this) Instance = nullptr;
}

void LocalDataManager::Init() {
    // Must come before LoadSetting, which returns at once while the folder is empty.
    m_strLocalDataDir = Host::Application::persistentDataPath();
    LoadSetting();
}

void LocalDataManager::SetTimeSource(TimeSource source) {
    // An empty function brings the default clock back; calling an empty one in Tick would throw.
    CurrentTimeSource() = source ? std::move(source) : TimeSource(&DefaultSecondsSinceStart);
}

void LocalDataManager::LoadSetting() {
    QUOR_ASSERT_MAIN_THREAD("LocalDataManager::LoadSetting");
    // Without a folder the path would name the root of the file system.
    if (m_strLocalDataDir.empty()) return;
    const std::string path = m_strLocalDataDir + "/" + STR_SETTING_FILE;
    try {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return;
        std::optional<std::string> bytes = Host::ReadAllBytes(path, &ec);
        if (!bytes) throw Util::IOException("Could not read " + path + ": " + ec.message());
        const std::string text = std::move(*bytes);

        std::string_view rest(text);
        if (rest.starts_with(kBom)) rest.remove_prefix(kBom.size());
        std::string content;
        content.reserve(rest.size());
        for (char c : rest) {
            // Lets files with CRLF line ends load like those with LF. A carriage return inside an
            // escaped entry is stored as a backslash and an r, so it is not lost here.
            if (c != '\r') content += c;
        }

        std::string_view remaining(content);
        bool escaped = false;
        bool firstLine = true;
        while (!remaining.empty()) {
            const std::size_t end = remaining.find('\n');
            const std::string_view line = remaining.substr(0, end);
            // At the last line end is npos, and end + 1 would wrap to 0 and yield the same text
            // again without end.
            remaining = end == std::string_view::npos ? std::string_view() : remaining.substr(end + 1);
            if (firstLine) {
                firstLine = false;
                // The byte order mark is already removed, so the marker can match the whole line.
                // Further down the same text is just a line without a comma.
                if (line == kEscapeMarker) {
                    escaped = true;
                    continue;
                }
            }
            const std::size_t comma = escaped ? FindUnescapedComma(line) : line.find(',');
            if (comma == std::string_view::npos) continue;
            std::string key(line.substr(0, comma));
            std::string value(line.substr(comma + 1));
            if (escaped) {
                key = Unescape(key);
                value = Unescape(value);
            }
            // Keeps values set before the load, and the first of several lines with the same key.
            // Loading leaves m_bChange alone.
            if (m_mapData.find(key) != m_mapData.end()) continue;
            // Copies the key, since the next line moves the original into the map.
            LocalData data{key, std::move(value)};
            m_mapData.emplace(std::move(key), std::move(data));
        }
    } catch (const std::exception& e) {
        EngineLogger::LogWarning(e.what());
    }
}

void LocalDataManager::SaveSetting() {
    QUOR_ASSERT_MAIN_THREAD("LocalDataManager::SaveSetting");
    try {
        // Thrown rather than returned, so that the catch below logs it and m_bChange stays set.
        if (m_strLocalDataDir.empty()) throw Util::IOException("Setting.ltr not saved: the settings folder is not set");
        // One entry that needs escapes switches the whole file, because the marker applies to
        // every line after it.
        bool escape = false;
        for (const auto& [key, data] : m_mapData) {
            if (KeyNeedsEscape(data.strName) || ValueNeedsEscape(data.strValue)) {
                escape = true;
                break;
            }
        }
        std::string text(kBom);
        if (escape) {
            text += kEscapeMarker;
            text += '\n';
        }
        for (const auto& [key, data] : m_mapData) {
            if (escape) {
                AppendEscaped(text, data.strName, true);
                text += ',';
                AppendEscaped(text, data.strValue, false);
            } else {
                text += data.strName;
                text += ',';
                text += data.strValue;
            }
            text += '\n';
        }

        // Written beside the file and renamed over it, so that a crash mid-save keeps the old file whole.
        const std::string path = m_strLocalDataDir + "/" + STR_SETTING_FILE;
        std::string error;
        if (!Host::ReplaceFileDurably(path, text, error)) throw Util::IOException(error);
        // Reached only after the file was replaced; after a failure the flag stays set and a later
        // Tick tries again.
        m_bChange = false;
    } catch (const std::exception& e) {
        EngineLogger::LogWarning(e.what());
    }
}

// Creates or overwrites the entry and marks the store as changed even when the value is the same.
// The result is true also when the immediate save fails, since SaveSetting logs its errors.
bool LocalDataManager::AddLocalData(const std::string& strKey, const std::string& strValue, bool bRightNowSave) {
    QUOR_ASSERT_MAIN_THREAD("LocalDataManager::AddLocalData");
    LocalData& data = m_mapData[strKey];
    data.strName = strKey;
    data.strValue = strValue;
    m_bChange = true;
    if (bRightNowSave) SaveSetting();
    return true;
}

std::string LocalDataManager::GetLocalDataStr(std::string_view strKey) const {
    QUOR_ASSERT_MAIN_THREAD("LocalDataManager::GetLocalDataStr");
    // The transparent comparator lets find take the view without building a string.
    const auto it = m_mapData.find(strKey);
    return it == m_mapData.end() ? std::string() : it->second.strValue;
}

void LocalDataManager::Clear() {
    QUOR_ASSERT_MAIN_THREAD("LocalDataManager::Clear");
    m_mapData.clear();
    // Otherwise the next periodic save would overwrite the file with an empty store.
    m_bChange = false;
}

void LocalDataManager::Tick() {
    QUOR_ASSERT_MAIN_THREAD("LocalDataManager::Tick");
    if (!m_bChange) return;
    // Whole seconds give every tick within the due second a chance: 240.7 becomes 240 and saves,
    // 241.2 becomes 241 and waits. A successful save clears m_bChange, so later ticks in that
    // second do nothing unless a value is set again. Second 0 counts as a multiple too.
    const double seconds = std::trunc(CurrentTimeSource()());
    if (!std::isfinite(seconds)) return;
    if (std::fmod(seconds, static_cast<double>(DEFAULT_SYNC_TIME_INTERVAL)) == 0.0) SaveSetting();
}

}  // namespace Engine
