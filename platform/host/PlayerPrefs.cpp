/*
 * Keeps typed key and value settings in one process-wide store, backed by a text file of
 * tab-separated lines. Public calls that touch the store take its mutex first and then go through
 * Loaded, which reads the file on first use; Reload just marks the store as unread. Setters and
 * deletions change memory alone, and Save writes the whole store back. Numbers are held as text
 * and parsed on each read.
 */
#include "host/PlayerPrefs.h"

#include "host/Application.h"
#include "host/Debug.h"
#include "host/DurableFile.h"

#include <charconv>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace Host {
namespace {

constexpr const char* kHeader = "quor-prefs 1";

struct Value {
    char type;  // 'i', 'f' or 's'
    std::string text;
};

struct Store {
    std::mutex mutex;
    std::map<std::string, Value> values;
    std::string loadedFrom;  // the file the values came from; empty before the first load
    bool loaded = false;
};

Store& TheStore() {
    static Store store;
    return store;
}

// Tabs and line breaks separate fields and entries in the file, so they must not appear raw.
// Backslash is doubled so that Unescape can tell a written backslash from an escape.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

bool Unescape(const std::string& s, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        // A lone backslash at the end has nothing to stand for, so the text is refused, as is an
        // unknown escape letter.
        if (++i >= s.size()) return false;
        switch (s[i]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return false;
        }
    }
    return true;
}

// One "<type>\t<key>\t<value>" line; false when it is not one.
bool ParseLine(const std::string& line, std::string& key, Value& value) {
    const auto tab1 = line.find('\t');
    const auto tab2 = tab1 == std::string::npos ? std::string::npos : line.find('\t', tab1 + 1);
    // The first tab must follow exactly one type character. For type i, key coins and value 12 the
    // tabs are at 1 and 7, so the key is the 5 characters from position 2.
    if (tab1 != 1 || tab2 == std::string::npos) return false;
    const char type = line[0];
    if (type != 'i' && type != 'f' && type != 's') return false;
    value.type = type;
    return Unescape(line.substr(2, tab2 - 2), key) && Unescape(line.substr(tab2 + 1), value.text);
}

// Every good line of the file; a bad line (or a missing header) is logged and dropped, so the next
// save keeps what could be read.
std::map<std::string, Value> Parse(std::istream& in, const std::string& path) {
    std::map<std::string, Value> values;
    std::string line;
    int number = 1;
    if (std::getline(in, line) && line != kHeader) {
        Debug::LogWarning("PlayerPrefs: " + path + " has no header; reading its lines as entries");
        in.clear();
        in.seekg(0);
        number = 0;
    }
    while (std::getline(in, line)) {
        ++number;
        if (line.empty()) continue;
        std::string key;
        Value value;
        if (ParseLine(line, key, value))
            values[key] = std::move(value);
        else
            Debug::LogWarning("PlayerPrefs: dropping bad line " + std::to_string(number) + " of " + path);
    }
    return values;
}

// The caller must already hold the store's mutex; this cannot lock it itself, because std::mutex
// is not recursive. The path is compared on each call, so a changed data folder replaces the
// values in memory with those of the new file.
Store& Loaded() {
    Store& store = TheStore();
    const std::string path = PlayerPrefs::FilePath();
    if (store.loaded && store.loadedFrom == path) return store;
    store.values.clear();
    store.loaded = true;
    store.loadedFrom = path;
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened still counts as loaded, with no values, so it is not tried
    // again on each call.
    if (!in) return store;
    store.values = Parse(in, path);
    return store;
}

void Set(const std::string& key, char type, std::string text) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    Loaded().values[key] = Value{type, std::move(text)};
}

// A key stored under another type counts as absent, so GetFloat on a key set by SetInt gives the
// default. The pointer refers into the map and must be used while the lock is held.
const Value* Get(Store& store, const std::string& key, char type) {
    auto it = store.values.find(key);
    return it != store.values.end() && it->second.type == type ? &it->second : nullptr;
}

}  // namespace

std::string PlayerPrefs::FilePath() { return Application::persistentDataPath() + "/prefs.txt"; }

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    const Value* v = Get(Loaded(), key, 'i');
    int n = 0;
    if (!v) return defaultValue;
    const auto [end, ec] = std::from_chars(v->text.data(), v->text.data() + v->text.size(), n);
    // The whole text has to be a number in range: 12x or a value too large for an int gives the
    // default.
    return ec == std::errc() && end == v->text.data() + v->text.size() ? n : defaultValue;
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    const Value* v = Get(Loaded(), key, 'f');
    float f = 0.0f;
    if (!v) return defaultValue;
    const auto [end, ec] = std::from_chars(v->text.data(), v->text.data() + v->text.size(), f);
    return ec == std::errc() && end == v->text.data() + v->text.size() ? f : defaultValue;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    const Value* v = Get(Loaded(), key, 's');
    return v ? v->text : defaultValue;
}

void PlayerPrefs::SetInt(const std::string& key, int value) { Set(key, 'i', std::to_string(value)); }

void PlayerPrefs::SetFloat(const std::string& key, float value) {
    char buffer[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same float, so
    // 0.1f is stored as 0.1.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    Set(key, 'f', ec == std::errc() ? std::string(buffer, end) : "0");
}

void PlayerPrefs::SetString(const std::string& key, const std::string& value) { Set(key, 's', value); }

bool PlayerPrefs::HasKey(const std::string& key) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    return Loaded().values.count(key) != 0;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    Loaded().values.erase(key);
}

void PlayerPrefs::DeleteAll() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    Loaded().values.clear();
}

bool PlayerPrefs::Save() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    // Loading first matters when Save is the first call: otherwise the empty store would replace
    // the entries in the file.
    Loaded();
    std::ostringstream text;
    text << kHeader << '\n';
    for (const auto& [key, value] : store.values)
        text << value.type << '\t' << Escape(key) << '\t' << Escape(value.text) << '\n';
    std::string error;
    // On failure the values stay in memory, so a later Save can try again.
    if (ReplaceFileDurably(FilePath(), text.str(), error)) return true;
    Debug::LogWarning("PlayerPrefs: " + error);
    return false;
}

void PlayerPrefs::Reload() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    // Changes not yet saved are dropped here; the next access reads the file again.
    store.loaded = false;
    store.values.clear();
}

}  // namespace Host
