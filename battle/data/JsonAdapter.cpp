/*
 * Writes configuration tables as JSON text by walking protobuf rows through reflection, so no
 * table needs its own writer. A request goes from GetJsonContent through the name list to
 * TableJson, which writes the table's rows with AppendRow. AppendRow and AppendValue call each
 * other for nested messages. All the writers append to one caller-owned string, and no result is
 * kept between requests.
 */
#include "battle/data/JsonAdapter.h"

#include "app/VersionManager.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigGlobalUnit.pb.h"
#include "config/ConfigHeroProduceUnit.pb.h"
#include "config/ConfigHeroUnit.pb.h"
#include "config/ConfigIntensifyUnit.pb.h"
#include "config/ConfigModeBaseUnit.pb.h"
#include "config/ConfigMonsterGroupUnit.pb.h"
#include "config/ConfigMonsterUnit.pb.h"
#include "config/ConfigMonsterWaveUnit.pb.h"
#include "config/ConfigPveMonsterHpSpUnit.pb.h"
#include "config/ConfigPvpBossUnit.pb.h"
#include "config/ConfigPvpMonsterHpSpUnit.pb.h"
#include "config/ConfigSkillUnit.pb.h"
#include "config/ConfigStateUnit.pb.h"
#include "config/ConfigSurvivalModeHpSpUnit.pb.h"
#include "config/ConfigSurvivalModePhasesUnit.pb.h"
#include "engine/EngineLogger.h"

#include <google/protobuf/descriptor.h>

#include <charconv>
#include <cstdint>

namespace Quor {

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Uses to_chars because it ignores the locale: a decimal point stays a point, whatever the process
// has set.
template <class T>
void AppendNumber(std::string& out, T value) {
    // Large enough for every type used here: a 64-bit integer takes at most 20 characters and the
    // shortest form of a double 24.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the text ends at result.ptr.
    out.append(buffer, result.ptr);
}

// Appends one value of a field. An index of 0 or more picks an element of a repeated field, and a
// negative one reads a singular field. Protobuf treats a getter that does not fit the field's type
// or its repeated state as a fatal error, so each case must pair the matching two getters.
void AppendValue(std::string& out, const Message& row, const Reflection& reflection, const FieldDescriptor& field,
                 int index) {
    const bool repeated = index >= 0;
    switch (field.cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
            AppendNumber(out,
                         repeated ? reflection.GetRepeatedInt32(row, &field, index) : reflection.GetInt32(row, &field));
            break;
        case FieldDescriptor::CPPTYPE_INT64:
            AppendNumber(out,
                         repeated ? reflection.GetRepeatedInt64(row, &field, index) : reflection.GetInt64(row, &field));
            break;
        case FieldDescriptor::CPPTYPE_UINT32:
            AppendNumber(
                out, repeated ? reflection.GetRepeatedUInt32(row, &field, index) : reflection.GetUInt32(row, &field));
            break;
        case FieldDescriptor::CPPTYPE_UINT64:
            AppendNumber(
                out, repeated ? reflection.GetRepeatedUInt64(row, &field, index) : reflection.GetUInt64(row, &field));
            break;
        case FieldDescriptor::CPPTYPE_FLOAT:
            // Shortest text that reads back the same single-precision value.
            AppendNumber(out,
                         repeated ? reflection.GetRepeatedFloat(row, &field, index) : reflection.GetFloat(row, &field));
            break;
        case FieldDescriptor::CPPTYPE_DOUBLE:
            AppendNumber(
                out, repeated ? reflection.GetRepeatedDouble(row, &field, index) : reflection.GetDouble(row, &field));
            break;
        case FieldDescriptor::CPPTYPE_BOOL:
            out += (repeated ? reflection.GetRepeatedBool(row, &field, index) : reflection.GetBool(row, &field))
                       ? "true"
                       : "false";
            break;
        case FieldDescriptor::CPPTYPE_ENUM:
            // Enums go out as their number, not their name.
            AppendNumber(out, repeated ? reflection.GetRepeatedEnumValue(row, &field, index)
                                       : reflection.GetEnumValue(row, &field));
            break;
        case FieldDescriptor::CPPTYPE_STRING: {
            // The reference getters may return either the stored string or this scratch copy, so
            // it has to live until the text is appended.
            std::string scratch;
            const std::string& text = repeated ? reflection.GetRepeatedStringReference(row, &field, index, &scratch)
                                               : reflection.GetStringReference(row, &field, &scratch);
            JsonAdapter::AppendString(out, text);
            break;
        }
        case FieldDescriptor::CPPTYPE_MESSAGE:
            // Reading an unset singular message yields its default instance, so it is written as a
            // full object of default values rather than as null.
            JsonAdapter::AppendRow(
                out, repeated ? reflection.GetRepeatedMessage(row, &field, index) : reflection.GetMessage(row, &field));
            break;
    }
}

// Builds the array in the order of the table's key list. Every entry of the name list is an
// instance of this template, which gives them all the same signature.
template <class T>
std::optional<std::string> TableJson() {
    const auto* group = Engine::ConfigDataGroup<T>::Instance();
    const std::vector<int>* keys = group->Keys();
    // A table that is not loaded gives no answer at all, whereas a loaded one without keys still
    // gives "[]".
    if (!group->Configs()) return std::nullopt;
    std::string out = "[";
    bool first = true;
    if (keys) {
        for (int id : *keys) {
            const T* row = group->Get(id);
            if (!row) continue;
            // The comma depends on the rows written, not on the loop position, because keys
            // without a row are skipped. Keys 3, 5, 8 with no row for 5 give two objects and one
            // comma.
            if (!first) out += ',';
            first = false;
            JsonAdapter::AppendRow(out, *row);
        }
    }
    out += ']';
    return out;
}

struct View {
    const char* name;
    std::optional<std::string> (*answer)();
};

// The names must be in lower case: GetJsonContent lowers the requested name and then compares it
// exactly.
constexpr View kViews[] = {
    {"monster.json", &TableJson<Config::ConfigMonsterUnit>},
    {"skill.json", &TableJson<Config::ConfigSkillUnit>},
    {"survivalmodehpsp.json", &TableJson<Config::ConfigSurvivalModeHpSpUnit>},
    {"pvpboss.json", &TableJson<Config::ConfigPvpBossUnit>},
    {"intensify.json", &TableJson<Config::ConfigIntensifyUnit>},
    {"modebase.json", &TableJson<Config::ConfigModeBaseUnit>},
    {"state.json", &TableJson<Config::ConfigStateUnit>},
    {"pvemonsterhpsp.json", &TableJson<Config::ConfigPveMonsterHpSpUnit>},
    {"global.json", &TableJson<Config::ConfigGlobalUnit>},
    {"hero.json", &TableJson<Config::ConfigHeroUnit>},
    {"heroproduce.json", &TableJson<Config::ConfigHeroProduceUnit>},
    {"pvpmonsterhpsp.json", &TableJson<Config::ConfigPvpMonsterHpSpUnit>},
    {"survivalmodephases.json", &TableJson<Config::ConfigSurvivalModePhasesUnit>},
    {"monstergroup.json", &TableJson<Config::ConfigMonsterGroupUnit>},
    {"monsterwave.json", &TableJson<Config::ConfigMonsterWaveUnit>},
};

}  // namespace

// Works byte by byte. The bytes of a multi-byte UTF-8 character are all 0x80 or above, so they
// match no case and pass through unchanged.
void JsonAdapter::AppendString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    out += '"';
}

// Writes every declared field without asking whether it is set: an unset number appears as its
// default and an empty repeated field as [].
void JsonAdapter::AppendRow(std::string& out, const Message& row) {
    const auto* descriptor = row.GetDescriptor();
    const Reflection& reflection = *row.GetReflection();
    out += '{';
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FieldDescriptor& field = *descriptor->field(i);
        if (i > 0) out += ',';
        std::string name(field.name());
        // Member names start with a capital: a field "groupid" becomes "Groupid". Only the first
        // letter changes, and a name starting with anything but a to z stays as it is.
        if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
        AppendString(out, name);
        out += ':';
        if (field.is_repeated()) {
            out += '[';
            const int count = reflection.FieldSize(row, &field);
            for (int k = 0; k < count; ++k) {
                if (k > 0) out += ',';
                AppendValue(out, row, reflection, field, k);
            }
            out += ']';
        } else {
            // The -1 tells AppendValue to use the singular getters.
            AppendValue(out, row, reflection, field, -1);
        }
    }
    out += '}';
}

std::optional<std::string> JsonAdapter::GetJsonContent(std::string_view jsonName) {
    std::string lower(jsonName);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The terrain names are compared in lower case, but the file is opened with the name as the
    // caller spelled it, so that spelling has to suit the storage.
    if (lower == "pvpmap1.json" || lower == "pvemap1.json") return LoadMapConfig(jsonName);
    for (const View& view : kViews)
        if (lower == view.name) return view.answer();
    Engine::EngineLogger::LogErrorFormat("GetJsonContent is null:path:{0}", jsonName);
    return std::nullopt;
}

std::optional<std::string> JsonAdapter::LoadMapConfig(std::string_view mapName) {
    std::string path = "Configs/Terrain/";
    path.append(mapName);
    return Util::TSingleton<Engine::VersionManager>::Instance()->ReadFileAllBytes(path);
}

}  // namespace Quor
