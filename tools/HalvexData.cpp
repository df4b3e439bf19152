/*
 * Reads the binary config tables and the terrain files into memory and answers requests for them
 * by name. Load turns each table into JSON text through a TableJson instance of its message type,
 * while terrain files are kept as read. Both end up in one map of strings, which Get searches.
 * Load has to succeed before the answers are complete, and the pointers Get returns belong to that
 * map.
 */
#include "tools/HalvexData.h"

#include "config/ConfigTableList.h"

#include <google/protobuf/util/json_util.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace HalvexTools {

namespace {

// Binary mode keeps the bytes exact, which the protobuf tables need. When the file cannot be
// opened, `out` is left alone.
bool ReadAll(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// One table as a JSON array of its rows, in file order, a repeated id kept once.
template <class Table>
bool TableJson(const std::filesystem::path& file, std::string& out) {
    std::string bytes;
    Table table;
    if (!ReadAll(file, bytes) || !table.ParseFromString(bytes)) return false;
    google::protobuf::util::JsonPrintOptions options;
    // Keeps the field names as the .proto spells them; the default would turn them into
    // lowerCamelCase.
    options.preserve_proto_field_names = true;
    // Without this, fields holding zero or an empty string would be missing from the rows.
    options.always_print_primitive_fields = true;
    std::set<int> seen;
    out = "[";
    for (const auto& entry : table.data()) {
        // The first row with an id wins; later ones are skipped before being converted.
        if (!seen.insert(entry.key()).second) continue;
        std::string row;
        if (!google::protobuf::util::MessageToJsonString(entry.value(), &row, options).ok()) return false;
        // A size above 1 means a row already follows the opening bracket, so a comma is due.
        if (out.size() > 1) out.push_back(',');
        out += row;
    }
    out.push_back(']');
    return true;
}

// The unsigned char parameter matters: std::tolower is undefined for negative char values.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

// Starts from an empty map and stops at the first file that fails. After false the map holds just
// part of the data, so the object should not be used for answers.
bool GameData::Load(const std::filesystem::path& configsDir, std::string* error) {
    files_.clear();
    struct View {
        const char* name;
        const char* table;
        bool (*load)(const std::filesystem::path&, std::string&);
    };
    // Each entry gives the name to answer to, the table's file stem and the converter for its
    // type. Names must be in lower case, because Get retries in lower case only.
    const View views[] = {
        {"modebase.json", "ConfigModeBase", &TableJson<Config::ConfigModeBase>},
        {"hero.json", "ConfigHero", &TableJson<Config::ConfigHero>},
        {"heroproduce.json", "ConfigHeroProduce", &TableJson<Config::ConfigHeroProduce>},
        {"skill.json", "ConfigSkill", &TableJson<Config::ConfigSkill>},
        {"state.json", "ConfigState", &TableJson<Config::ConfigState>},
        {"monster.json", "ConfigMonster", &TableJson<Config::ConfigMonster>},
        {"monstergroup.json", "ConfigMonsterGroup", &TableJson<Config::ConfigMonsterGroup>},
        {"monsterwave.json", "ConfigMonsterWave", &TableJson<Config::ConfigMonsterWave>},
        {"pvpboss.json", "ConfigPvpBoss", &TableJson<Config::ConfigPvpBoss>},
        {"pvemonsterhpsp.json", "ConfigPveMonsterHpSp", &TableJson<Config::ConfigPveMonsterHpSp>},
        {"pvpmonsterhpsp.json", "ConfigPvpMonsterHpSp", &TableJson<Config::ConfigPvpMonsterHpSp>},
        {"survivalmodephases.json", "ConfigSurvivalModePhases", &TableJson<Config::ConfigSurvivalModePhases>},
        {"survivalmodehpsp.json", "ConfigSurvivalModeHpSp", &TableJson<Config::ConfigSurvivalModeHpSp>},
        {"intensify.json", "ConfigIntensify", &TableJson<Config::ConfigIntensify>},
        {"global.json", "ConfigGlobal", &TableJson<Config::ConfigGlobal>},
    };
    for (const View& view : views) {
        // For example, ConfigHero.bin is stored under "hero.json".
        const auto file = configsDir / (std::string(view.table) + ".bin");
        if (!view.load(file, files_[view.name])) {
            if (error) *error = "cannot read table " + file.string();
            return false;
        }
    }
    // These keys keep their capitals, so a request has to spell them exactly.
    for (const char* terrain : {"PVPMap1.json", "PVEMap1.json"}) {
        const auto file = configsDir / "Terrain" / terrain;
        if (!ReadAll(file, files_[terrain])) {
            if (error) *error = "cannot read terrain " + file.string();
            return false;
        }
    }
    return true;
}

// Tries the name as given, then in lower case: "Hero.json" finds "hero.json", but "pvpmap1.json"
// finds nothing. The pointer stays valid until its entry is replaced or removed or Load runs
// again.
const char* GameData::Get(const char* name) const {
    if (!name) return nullptr;
    auto it = files_.find(name);
    if (it == files_.end()) it = files_.find(Lower(name));
    return it == files_.end() ? nullptr : it->second.c_str();
}

}  // namespace HalvexTools
